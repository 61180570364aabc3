// Feeds a byte stream to the frame reassembly in pieces of varying size and
// checks every frame against a direct parse of the same stream.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "net/transport_frames.h"

static MessageQueue queue;
static FrameReader reader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint32_t pieces = data[0] | 1u;  // drives the piece sizes
    const uint8_t* stream = data + 1;
    size_t length = size - 1;
    clearQueue(queue);
    clearFrameReader(reader);

    size_t read = 0;     // bytes handed to the reader
    size_t checked = 0;  // start of the next frame in the direct parse
    static uint8_t payload[maxPayload];
    while (read < length) {
        int32_t wanted = frameBytesWanted(reader);
        if (wanted < 0) {
            // Oversized: the direct parse must see the same announcement.
            uint32_t announced = stream[checked] | (stream[checked + 1] << 8);
            if (announced <= maxPayload) __builtin_trap();
            return 0;
        }
        if (wanted == 0) __builtin_trap();  // frames are taken at once below
        pieces = pieces * 1103515245u + 12345u;
        size_t n = 1 + (pieces >> 16) % static_cast<uint32_t>(wanted);
        if (n > length - read) n = length - read;
        memcpy(reader.buffer + reader.receiveCount, stream + read, n);
        read += n;
        int32_t result = frameBytesArrived(reader, static_cast<int32_t>(n));
        if (result < 0) continue;  // reported by frameBytesWanted next round
        if (result == 1) {
            if (!handOverFrame(reader, queue)) __builtin_trap();
            int32_t got = -1;
            uint8_t kind = 0;
            if (!popMessage(queue, payload, &got, &kind)) __builtin_trap();
            uint32_t expected = stream[checked] | (stream[checked + 1] << 8);
            if (static_cast<uint32_t>(got) != expected || kind != stream[checked + 2]) __builtin_trap();
            if (memcmp(payload, stream + checked + 3, expected) != 0) __builtin_trap();
            checked += expected + 3;
            if (checked != read) __builtin_trap();
        }
    }
    return 0;
}
