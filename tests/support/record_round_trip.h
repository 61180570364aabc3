#pragma once
// The round trip of one described record: bytes of its length read into the
// record and written back give the same bytes, apart from what the wire
// format itself does to them. Used for the messages and for the replay's
// records alike, walked from their description lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "net/message_layout.h"

// What a field's bytes come back as: a text keeps its last byte for the
// terminator, a scaled int16 may come back one step nearer zero (the product
// is rounded to float32 before it is truncated), everything else exactly.
inline void expectFieldCameBack(const FieldLayout& f, const uint8_t* sent, const uint8_t* back, const char* record) {
    const uint8_t* s = sent + f.offset;
    const uint8_t* b = back + f.offset;
    int32_t width = fieldWireSize(f);
    if (f.type == FieldScaled) {
        int16_t a = static_cast<int16_t>(s[0] | s[1] << 8);
        int16_t c = static_cast<int16_t>(b[0] | b[1] << 8);
        int32_t towardZero = a > 0 ? a - 1 : a + 1;
        EXPECT_TRUE(c == a || c == towardZero) << record << "." << f.name << ": " << a << " came back as " << c;
        return;
    }
    int32_t exact = f.type == FieldText ? width - 1 : width;
    EXPECT_EQ(std::vector<uint8_t>(s, s + exact), std::vector<uint8_t>(b, b + exact)) << record << "." << f.name;
    if (f.type == FieldText) {
        EXPECT_EQ(b[width - 1], 0) << record << "." << f.name << " ends inside its field";
    }
}

template <typename Record>
void expectRecordRoundTrip(uint32_t seed) {
    using Description = RecordDescription<Record>;
    const int32_t length = Description::length;
    std::mt19937 random(seed);
    std::vector<uint8_t> sent(static_cast<size_t>(length));
    for (uint8_t& b : sent) b = static_cast<uint8_t>(random());

    Record record = decodeRecord<Record>(sent.data(), length);
    std::vector<uint8_t> back(static_cast<size_t>(length) + 8, 0xA5);
    ASSERT_EQ(encodeRecord(back.data(), record), length) << Description::name;
    for (size_t i = static_cast<size_t>(length); i < back.size(); i++)
        ASSERT_EQ(back[i], 0xA5) << Description::name << " wrote past its length";

    std::vector<bool> covered(static_cast<size_t>(length), false);
    for (int32_t i = 0; i < Description::fieldCount; i++) {
        const FieldLayout& f = Description::fields[i];
        expectFieldCameBack(f, sent.data(), back.data(), Description::name);
        for (int32_t k = 0; k < fieldWireSize(f); k++) covered[static_cast<size_t>(f.offset + k)] = true;
    }
    // A byte no field describes means nothing and goes out as 0.
    for (int32_t k = 0; k < length; k++) {
        if (!covered[static_cast<size_t>(k)]) {
            EXPECT_EQ(back[static_cast<size_t>(k)], 0) << Description::name << " byte " << k;
        }
    }

    // Each field's bytes land in its own member and in no other (the bytes
    // between members are the compiler's and not compared).
    std::vector<bool> memberByte(sizeof(Record), false);
    for (int32_t i = 0; i < Description::fieldCount; i++)
        for (int32_t k = 0; k < Description::fields[i].memberSize; k++)
            memberByte[static_cast<size_t>(Description::fields[i].member + k)] = true;
    for (int32_t i = 0; i < Description::fieldCount; i++) {
        const FieldLayout& f = Description::fields[i];
        std::vector<uint8_t> changed = sent;
        for (int32_t k = 0; k < fieldWireSize(f); k++) changed[static_cast<size_t>(f.offset + k)] ^= 0x5A;
        Record other = decodeRecord<Record>(changed.data(), length);
        const uint8_t* a = reinterpret_cast<const uint8_t*>(&record);
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&other);
        bool inside = false;
        for (size_t k = 0; k < sizeof(Record); k++) {
            bool member = k >= f.member && k < static_cast<size_t>(f.member + f.memberSize);
            if (member) {
                inside |= a[k] != b[k];
            } else if (memberByte[k]) {
                EXPECT_EQ(a[k], b[k]) << Description::name << "." << f.name << " changed record byte " << k;
            }
        }
        EXPECT_TRUE(inside) << Description::name << "." << f.name << " reads none of its bytes";
    }
}
