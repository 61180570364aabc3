#pragma once
// A message kind's payload described once, field by field: its name, its type
// on the wire, its byte offset and its scale, and the member of the record a
// decoder fills. Encoding, decoding and the checks of every kind run from
// these descriptions (net/protocol.cpp holds them), so an offset is written in
// exactly one place.
#include <cstddef>
#include <cstdint>

enum FieldType : uint8_t {
    FieldU8,      // uint8_t
    FieldI8,      // int8_t, sent as its byte
    FieldU16,     // uint16_t, little-endian
    FieldI16,     // int16_t, little-endian
    FieldU32,     // uint32_t, little-endian
    FieldI32,     // int32_t, little-endian
    FieldFloat,   // float32 bits, little-endian; `count` of them in a row
    FieldScaled,  // a float record member sent as int16 through its FieldScale
    FieldText,    // char[count]: terminated inside the field when read
    FieldBytes,   // uint8_t[count], copied as they are
};

// The int16 scales of FieldScaled (net/protocol.h says how they round).
enum FieldScale : uint8_t {
    ScaleNone,
    ScalePosition,  // world units x 50
    ScaleAngle,     // radians x 100/pi
    ScaleSpeed,     // speed x 400
};

struct FieldLayout {
    const char* name;
    FieldType type;
    int16_t offset;     // in the payload
    FieldScale scale;
    int16_t count;      // elements of a FieldFloat row; bytes of FieldText and FieldBytes
    uint16_t member;    // offset of the member in the record
    uint16_t memberSize;
};

struct MessageLayout {
    uint8_t kind;        // a MessageKind
    const char* name;
    int32_t length;      // payload length as this program sends it
    const FieldLayout* fields;
    int32_t fieldCount;
};

// One row of a layout table: the record's member of the same name.
#define KORVANE_FIELD(Record, member, type, offset, scale, count) \
    FieldLayout { #member, type, offset, scale, count, offsetof(Record, member), sizeof(Record::member) }

constexpr int32_t fieldElementSize(FieldType type) {
    switch (type) {
        case FieldU8: case FieldI8: case FieldText: case FieldBytes: return 1;
        case FieldU16: case FieldI16: case FieldScaled: return 2;
        default: return 4;
    }
}
constexpr int32_t fieldWireSize(const FieldLayout& f) {
    bool rows = f.type == FieldFloat || f.type == FieldText || f.type == FieldBytes;
    return fieldElementSize(f.type) * (rows ? f.count : 1);
}
// The record member's size; a scaled field keeps a float.
constexpr int32_t fieldMemberSize(const FieldLayout& f) {
    return f.type == FieldScaled ? 4 : fieldWireSize(f);
}

// The bounds check of a layout: every field inside the payload, no two fields
// sharing a byte, every record member as large as the field says, every
// scaled field with a scale and no other.
constexpr bool layoutHolds(const MessageLayout& layout) {
    for (int32_t i = 0; i < layout.fieldCount; i++) {
        const FieldLayout& f = layout.fields[i];
        if (f.offset < 0 || f.offset + fieldWireSize(f) > layout.length) return false;
        if (f.memberSize != fieldMemberSize(f)) return false;
        if ((f.type == FieldScaled) != (f.scale != ScaleNone)) return false;
        for (int32_t j = 0; j < i; j++) {
            const FieldLayout& g = layout.fields[j];
            if (f.offset < g.offset + fieldWireSize(g) && g.offset < f.offset + fieldWireSize(f)) return false;
        }
    }
    return true;
}

// Writes the record's fields into out (room for layout.length bytes); every
// byte no field covers is 0. Returns layout.length.
int32_t encodeFields(const MessageLayout& layout, const void* record, uint8_t* out);
// Fills the record's fields from a payload of `length` bytes; bytes past the
// payload read as 0 and every text ends inside its field. Members no field
// names are left as they were.
void decodeFields(const MessageLayout& layout, const uint8_t* payload, int32_t length, void* record);

// The field of that name, or null.
const FieldLayout* findField(const MessageLayout& layout, const char* name);
// Stores an integer into an integer field of a payload at least as long as
// the field reaches, keeping the low bits the field holds; a scaled field
// takes its int16 code as it is.
void putFieldValue(uint8_t* payload, const FieldLayout& field, int32_t value);
