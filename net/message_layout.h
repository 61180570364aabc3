#pragma once
// A record's bytes described field by field: its name, its type on the wire,
// its byte offset, its scale and its range, and the member of the record it
// fills. Encoding, decoding and the checks of every kind run from these
// descriptions, which come from one list (common/message_list.h, through
// net/describe_layouts.h), so an offset is written in exactly one place.
#include <cstddef>
#include <cstdint>
#include <type_traits>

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
    FieldScale scale;
    int16_t offset;     // in the payload
    int16_t count;      // elements of a FieldFloat row; bytes of FieldText and FieldBytes
    uint16_t member;    // offset of the member in the record
    uint16_t memberSize;
    // The sane values of each element (of each byte of a text or a row of
    // bytes). Described for the checks that want them; decoding ignores them.
    double low, high;
};

struct MessageLayout {
    uint8_t kind;        // a MessageKind, 0 for a record that is no kind
    const char* name;
    int32_t length;      // payload length as this program sends it
    const FieldLayout* fields;
    int32_t fieldCount;
};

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

// Where the furthest of the fields ends: the length of a record described
// without one.
constexpr int32_t fieldsEnd(const FieldLayout* fields, int32_t count) {
    int32_t end = 0;
    for (int32_t i = 0; i < count; i++)
        if (fields[i].offset + fieldWireSize(fields[i]) > end) end = fields[i].offset + fieldWireSize(fields[i]);
    return end;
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
        if (!(f.low <= f.high)) return false;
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
// True when every number field of the record lies within its range (a
// float that is not a number lies in none); texts and rows of bytes pass.
bool fieldsWithinRange(const MessageLayout& layout, const void* record);
// Stores an integer into an integer field of a payload at least as long as
// the field reaches, keeping the low bits the field holds; a scaled field
// takes its int16 code as it is.
void putFieldValue(uint8_t* payload, const FieldLayout& field, int32_t value);

// ---- described records ------------------------------------------------------
// net/describe_layouts.h makes these for every record of a description list.

template <typename Record>
struct RecordDescription;  // kind, name, form, length, fields, fieldCount, layout
template <typename Record>
struct RecordFieldIndex;   // of(&Record::member): the member's row, -1 for none

template <typename Record>
int32_t encodeRecord(uint8_t* out, const Record& record) {
    return encodeFields(RecordDescription<Record>::layout, &record, out);
}

template <typename Record>
Record decodeRecord(const uint8_t* payload, int32_t length) {
    Record record{};
    decodeFields(RecordDescription<Record>::layout, payload, length, &record);
    return record;
}

template <typename Record, typename Type>
Record recordOfMember(Type Record::*);
template <auto member>
using MemberRecord = decltype(recordOfMember(member));

// A member its record's description has a row for.
template <auto member>
concept DescribedMember = requires { RecordFieldIndex<MemberRecord<member>>::of(member); } &&
                          (RecordFieldIndex<MemberRecord<member>>::of(member) >= 0);

// The layout row of a member, chosen at compile time: a member no row
// describes does not compile.
template <auto member>
    requires DescribedMember<member>
constexpr const FieldLayout& describedField() {
    return RecordDescription<MemberRecord<member>>::fields[RecordFieldIndex<MemberRecord<member>>::of(member)];
}

// A described member that holds one number: an integer or a scaled float.
template <auto member>
concept StampableMember = DescribedMember<member> && describedField<member>().type != FieldFloat &&
                          describedField<member>().type != FieldText &&
                          describedField<member>().type != FieldBytes;

// Stores an integer into the bytes of that member's field of a payload of its
// record's kind (the host stamps the sender into what it relays), keeping the
// low bits the field holds; a scaled field takes its int16 code as it is.
template <auto member>
    requires StampableMember<member>
void stampField(uint8_t* payload, int32_t value) {
    putFieldValue(payload, describedField<member>(), value);
}
