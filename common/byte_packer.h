#pragma once
// Little-endian integers and float32 bits in byte buffers: the one packer of
// the wire format, the replay file and the small files of our own. Every
// multi-byte value this program writes to a socket or a file goes through here.
#include <cstdint>
#include <cstring>

// The low `bytes` (1..4) bytes of v, lowest first.
inline void putLittle(uint8_t* out, int32_t bytes, uint32_t v) {
    for (int32_t i = 0; i < bytes; i++) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

// `bytes` (1..4) bytes, lowest first, widened without sign.
inline uint32_t getLittle(const uint8_t* in, int32_t bytes) {
    uint32_t v = 0;
    for (int32_t i = 0; i < bytes; i++) v |= static_cast<uint32_t>(in[i]) << (8 * i);
    return v;
}

inline void putU16(uint8_t* out, uint16_t v) { putLittle(out, 2, v); }
inline void putU32(uint8_t* out, uint32_t v) { putLittle(out, 4, v); }
inline uint16_t getU16(const uint8_t* in) { return static_cast<uint16_t>(getLittle(in, 2)); }
inline uint32_t getU32(const uint8_t* in) { return getLittle(in, 4); }

inline void putF32(uint8_t* out, float v) {
    uint32_t bits;
    memcpy(&bits, &v, 4);
    putU32(out, bits);
}
inline float getF32(const uint8_t* in) {
    uint32_t bits = getU32(in);
    float v;
    memcpy(&v, &bits, 4);
    return v;
}
