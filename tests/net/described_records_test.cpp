// Every record the message list describes, walked from the list itself: a
// kind added to it is covered here without a line of this file changing.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "net/protocol.h"
#include "tests/support/record_round_trip.h"

namespace {

TEST(DescribedRecords, EveryKindReadsBackWhatWasWritten) {
    uint32_t seed = 1;
    int32_t walked = 0;
    visitDescribedRecords([&](auto* none) {
        using Record = std::remove_pointer_t<decltype(none)>;
        using Description = RecordDescription<Record>;
        walked++;
        if constexpr (Description::form == FormText) {
            // A text of any length: its bytes and its NUL, cut to the field.
            static uint8_t out[maxTextLength + 8];
            static Record sent, back;
            fillTextField(sent.text, "(Bob:go left)");
            ASSERT_EQ(encodeMessage(out, sent), 14) << Description::name;
            back = decodeMessage<Record>(out, 14);
            EXPECT_STREQ(back.text, "(Bob:go left)") << Description::name;
        } else {
            expectRecordRoundTrip<Record>(seed++);
            if (Description::kind != 0) {
                // The kind's own length, and the layout the fixed kinds are looked up by.
                EXPECT_EQ(messageLength(Description::kind), Description::length) << Description::name;
                ASSERT_NE(messageLayout(Description::kind), nullptr) << Description::name;
                EXPECT_EQ(messageLayout(Description::kind)->fields, Description::fields) << Description::name;
            }
        }
    });
    EXPECT_EQ(walked, messageLayoutCount + 3);  // and Chat, TeamChat and SessionEntry
}

TEST(DescribedRecords, EveryKindHasOneCodeAndTheKindsWithoutARecordSendRowsOrNothing) {
    std::set<int32_t> codes;
    std::set<std::string> names;
    for (int32_t k = 0; k < 256; k++) {
        MessageKindFacts facts = messageKindFacts(static_cast<uint8_t>(k));
        if (facts.length < 0) continue;
        codes.insert(k);
        if (facts.form == FormRows) {
            EXPECT_EQ(facts.length, 12 * sessionEntryLength) << k;
        }
        if (facts.form == FormEmpty) {
            EXPECT_EQ(facts.length, 0) << k;
        }
        EXPECT_EQ(knownMessageKind(static_cast<uint8_t>(k)), true);
    }
    // Codes 9, 31 and 34 to 39 are not used; 40 is the last of the game's own
    // table, and 50 and 51 are the server browser's question and answer.
    const std::set<int32_t> expected = {1,  2,  3,  4,  5,  6,  7,  8,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                                        19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 32, 33, 40, 50, 51};
    EXPECT_EQ(codes, expected);
    EXPECT_FALSE(knownMessageKind(9));
    EXPECT_FALSE(knownMessageKind(200));
}

}  // namespace
