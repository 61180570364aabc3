// Encoding and decoding a payload from its layout.
#include "net/message_layout.h"

#include <cstring>

#include "common/byte_packer.h"
#include "net/protocol.h"

namespace {

int16_t encodeScaled(FieldScale scale, float value) {
    switch (scale) {
        case ScalePosition: return encodePosition(value);
        case ScaleAngle: return encodeAngle(value);
        case ScaleSpeed: return encodeSpeed(value);
        // Not reached from a layout that passes layoutHolds, which demands a scale for every
        // scaled field.
        default: return 0;
    }
}

float decodeScaled(FieldScale scale, int16_t value) {
    switch (scale) {
        case ScalePosition: return decodePosition(value);
        case ScaleAngle: return decodeAngle(value);
        case ScaleSpeed: return decodeSpeed(value);
        default: return 0.0f;
    }
}

// The record member as its wire value: integers and float bits widened to 32 bits.
uint32_t memberValue(const FieldLayout& f, const uint8_t* member) {
    switch (f.type) {
        case FieldU8: return member[0];
        // The sign is carried through all 32 bits, so -1 becomes 0xFFFFFFFF; the one-byte element
        // size given to putLittle then picks the part that is sent.
        case FieldI8: return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(member[0])));
        case FieldU16: case FieldI16: {
            uint16_t v;
            memcpy(&v, member, 2);
            return v;
        }
        default: {
            uint32_t v;
            memcpy(&v, member, 4);
            return v;
        }
    }
}

// A member's bytes as the type it has.
template <typename T>
double numberAt(const uint8_t* member) {
    T v;
    // Copied rather than read through a cast pointer, since member is only a byte address. A
    // double holds every 32-bit integer and every float exactly, so the range check loses nothing.
    memcpy(&v, member, sizeof v);
    return v;
}

// The record member's element e as a number, for the range check.
double memberNumber(const FieldLayout& f, const uint8_t* member, int32_t e) {
    switch (f.type) {
        case FieldU8: return numberAt<uint8_t>(member);
        case FieldI8: return numberAt<int8_t>(member);
        case FieldU16: return numberAt<uint16_t>(member);
        case FieldI16: return numberAt<int16_t>(member);
        case FieldU32: return numberAt<uint32_t>(member);
        case FieldI32: return numberAt<int32_t>(member);
        // Takes both float rows and scaled fields. A scaled member is therefore checked as the
        // float the record keeps, before any scaling, and e is 0 for everything but a row.
        default: return numberAt<float>(member + 4 * e);
    }
}

}  // namespace

int32_t encodeFields(const MessageLayout& layout, const void* record, uint8_t* out) {
    // Clearing first gives the gaps between fields a fixed value, so nothing left in the caller's
    // buffer gets sent.
    memset(out, 0, static_cast<size_t>(layout.length));
    const uint8_t* base = static_cast<const uint8_t*>(record);
    for (int32_t i = 0; i < layout.fieldCount; i++) {
        const FieldLayout& f = layout.fields[i];
        const uint8_t* member = base + f.member;
        uint8_t* at = out + f.offset;
        switch (f.type) {
            case FieldText:
            case FieldBytes:
                // All count bytes go out, including those after a text's NUL; decodeFields puts
                // the terminator in on the reading side.
                memcpy(at, member, static_cast<size_t>(f.count));
                break;
            case FieldScaled: {
                float v;
                memcpy(&v, member, 4);
                // The cast to uint16_t keeps a negative code from widening with its sign: -1 is
                // passed on as 0xFFFF, not 0xFFFFFFFF.
                putLittle(at, 2, static_cast<uint16_t>(encodeScaled(f.scale, v)));
                break;
            }
            case FieldFloat:
                for (int32_t e = 0; e < f.count; e++) putLittle(at + 4 * e, 4, memberValue(f, member + 4 * e));
                break;
            default:
                putLittle(at, fieldElementSize(f.type), memberValue(f, member));
                break;
        }
    }
    return layout.length;
}

void decodeFields(const MessageLayout& layout, const uint8_t* payload, int32_t length, void* record) {
    // A payload of the layout's size: missing bytes read as 0.
    uint8_t bytes[maxFixedPayload];
    int32_t size = layout.length < static_cast<int32_t>(sizeof bytes) ? layout.length : static_cast<int32_t>(sizeof bytes);
    memset(bytes, 0, static_cast<size_t>(size));
    // Works on a zeroed copy so that the field loop needs no checks against length. With a layout
    // of 8 bytes and a payload of 5, bytes 5 to 7 stay 0; with a payload of 12, the last 4 are
    // ignored. A null payload decodes as all zeros.
    if (payload && length > 0) memcpy(bytes, payload, static_cast<size_t>(length < size ? length : size));
    uint8_t* base = static_cast<uint8_t*>(record);
    for (int32_t i = 0; i < layout.fieldCount; i++) {
        const FieldLayout& f = layout.fields[i];
        if (f.offset + fieldWireSize(f) > size) continue;  // layoutHolds keeps this from happening
        uint8_t* member = base + f.member;
        const uint8_t* at = bytes + f.offset;
        switch (f.type) {
            case FieldText:
                memcpy(member, at, static_cast<size_t>(f.count));
                // The last byte is overwritten whatever was received, so a text field of 20 bytes
                // yields at most 19 characters.
                member[f.count - 1] = 0;
                break;
            case FieldBytes:
                memcpy(member, at, static_cast<size_t>(f.count));
                break;
            case FieldScaled: {
                // Going through int16_t brings the sign back: the wire value 0xFFFF becomes -1,
                // which ScalePosition decodes to about -0.02.
                float v = decodeScaled(f.scale, static_cast<int16_t>(getLittle(at, 2)));
                memcpy(member, &v, 4);
                break;
            }
            case FieldFloat:
                for (int32_t e = 0; e < f.count; e++) {
                    uint32_t v = getLittle(at + 4 * e, 4);
                    memcpy(member + 4 * e, &v, 4);
                }
                break;
            default: {
                int32_t n = fieldElementSize(f.type);
                uint32_t v = getLittle(at, n);
                if (n == 1) member[0] = static_cast<uint8_t>(v);
                else if (n == 2) {
                    // Narrowed to the member's own width before the copy, so the right two bytes
                    // are stored whatever the machine's byte order. Signed members receive the
                    // same bits, and 0xFFFF reads back as -1 in an int16_t.
                    uint16_t s = static_cast<uint16_t>(v);
                    memcpy(member, &s, 2);
                } else {
                    memcpy(member, &v, 4);
                }
                break;
            }
        }
    }
}

// The result points into the layout's own field array and stays usable as long as that array does.
const FieldLayout* findField(const MessageLayout& layout, const char* name) {
    for (int32_t i = 0; i < layout.fieldCount; i++)
        if (strcmp(layout.fields[i].name, name) == 0) return &layout.fields[i];
    return nullptr;
}

bool fieldsWithinRange(const MessageLayout& layout, const void* record) {
    const uint8_t* base = static_cast<const uint8_t*>(record);
    for (int32_t i = 0; i < layout.fieldCount; i++) {
        const FieldLayout& f = layout.fields[i];
        if (f.type == FieldText || f.type == FieldBytes) continue;
        int32_t elements = f.type == FieldFloat ? f.count : 1;
        for (int32_t e = 0; e < elements; e++) {
            double v = memberNumber(f, base + f.member, e);
            // Written as a negation because every comparison with a NaN is false: v < low || v >
            // high would let one through.
            if (!(v >= f.low && v <= f.high)) return false;
        }
    }
    return true;
}

void putFieldValue(uint8_t* payload, const FieldLayout& field, int32_t value) {
    switch (field.type) {
        case FieldU8: case FieldI8: case FieldU16: case FieldI16: case FieldU32: case FieldI32:
        case FieldScaled:
            // The value is not checked against the field's range: 300 put into a FieldU8 is stored
            // as 44. For a scaled field the caller must encode first, as encodePlayerState does
            // with encodeAngle for the pitch.
            putLittle(payload + field.offset, fieldElementSize(field.type), static_cast<uint32_t>(value));
            break;
        default:
            break;  // texts and rows are not set this way
    }
}
