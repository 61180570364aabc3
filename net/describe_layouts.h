// Describes the records of a description list field by field: include it
// with KORVANE_DESCRIPTION naming the list's header, after the records
// themselves (common/describe_records.h). For each record it makes
// RecordDescription<Record> (its kind, form, length and FieldLayout rows, from
// which encodeRecord and decodeRecord work) and RecordFieldIndex<Record> (a
// member's row, found at compile time, for stampField). Included once per
// list, so it has no include guard.

// The wire forms of the list as a FieldLayout's type and scale.
#define KORVANE_WIRE_U8 FieldU8, ScaleNone
#define KORVANE_WIRE_I8 FieldI8, ScaleNone
#define KORVANE_WIRE_U16 FieldU16, ScaleNone
#define KORVANE_WIRE_I16 FieldI16, ScaleNone
#define KORVANE_WIRE_U32 FieldU32, ScaleNone
#define KORVANE_WIRE_I32 FieldI32, ScaleNone
#define KORVANE_WIRE_F32 FieldFloat, ScaleNone
#define KORVANE_WIRE_Position FieldScaled, ScalePosition
#define KORVANE_WIRE_Angle FieldScaled, ScaleAngle
#define KORVANE_WIRE_Speed FieldScaled, ScaleSpeed
#define KORVANE_WIRE_Text FieldText, ScaleNone
#define KORVANE_WIRE_Bytes FieldBytes, ScaleNone

#define KORVANE_DESCRIBE(Type, code, label, formValue, bytes)     \
    template <>                                                   \
    struct RecordDescription<Type> {                              \
        using Record = Type;                                      \
        static constexpr uint8_t kind = code;                     \
        static constexpr const char* name = label;                \
        static constexpr MessageForm form = formValue;            \
        static constexpr int32_t declaredLength = bytes;          \
        static constexpr FieldLayout fields[] = {
#define KIND(Name, code, direction, form, length)
#define MESSAGE(Name, code, direction, form, length) KORVANE_DESCRIBE(Name##Message, Name, #Name, Form##form, length)
#define RECORD(Name) KORVANE_DESCRIBE(Name, 0, #Name, FormFixed, 0)
#define FIELD(type, member, wire, offset, low, high)                                        \
    FieldLayout{#member, KORVANE_WIRE_##wire, offset, 1, offsetof(Record, member), sizeof(Record::member), \
                low, high},
#define ROW(type, member, dims, wire, offset, low, high)                                       \
    FieldLayout{#member, KORVANE_WIRE_##wire, offset, sizeof(Record::member) / sizeof(type), \
                offsetof(Record, member), sizeof(Record::member), low, high},
#define END                                                                                \
    FieldLayout{} /* closes the rows, so that a record without fields has an array too */ \
    };                                                                                     \
    static constexpr int32_t fieldCount = static_cast<int32_t>(sizeof fields / sizeof fields[0]) - 1; \
    static constexpr int32_t length = declaredLength > 0 ? declaredLength : fieldsEnd(fields, fieldCount); \
    static constexpr MessageLayout layout = {kind, name, length, fields, fieldCount};     \
    };
#include KORVANE_DESCRIPTION
#include "common/message_list_done.h"
#undef KORVANE_DESCRIBE

#define KORVANE_INDEX(Type)                                 \
    template <>                                             \
    struct RecordFieldIndex<Type> {                         \
        using Record = Type;                                \
        template <typename Member>                          \
        static consteval int32_t of(Member member) {        \
            int32_t row = 0;
#define KIND(Name, code, direction, form, length)
#define MESSAGE(Name, code, direction, form, length) KORVANE_INDEX(Name##Message)
#define RECORD(Name) KORVANE_INDEX(Name)
#define FIELD(type, name, wire, offset, low, high)                             \
    if constexpr (std::is_same_v<Member, decltype(&Record::name)>)            \
        if (member == &Record::name) return row;                              \
    row++;
#define ROW(type, name, dims, wire, offset, low, high) FIELD(type, name, wire, offset, low, high)
#define END      \
    (void)row;   \
    return -1;   \
    }            \
    };
#include KORVANE_DESCRIPTION
#include "common/message_list_done.h"
#undef KORVANE_INDEX

#undef KORVANE_WIRE_U8
#undef KORVANE_WIRE_I8
#undef KORVANE_WIRE_U16
#undef KORVANE_WIRE_I16
#undef KORVANE_WIRE_U32
#undef KORVANE_WIRE_I32
#undef KORVANE_WIRE_F32
#undef KORVANE_WIRE_Position
#undef KORVANE_WIRE_Angle
#undef KORVANE_WIRE_Speed
#undef KORVANE_WIRE_Text
#undef KORVANE_WIRE_Bytes
