// The records of replay.dat, walked from their description list, and the
// record header where the file format puts its fields.
#include <gtest/gtest.h>

#include "replay/replay_file.h"
#include "tests/support/record_round_trip.h"

namespace {

TEST(ReplayRecords, EveryRecordReadsBackWhatWasWritten) {
    uint32_t seed = 100;
    int32_t walked = 0;
    visitReplayRecords([&](auto* none) {
        expectRecordRoundTrip<std::remove_pointer_t<decltype(none)>>(seed++);
        walked++;
    });
    EXPECT_EQ(walked, 6);
}

TEST(ReplayRecords, TheHeaderIsTimeLengthAndKindInSevenBytes) {
    const MessageLayout& header = RecordDescription<ReplayRecordHeader>::layout;
    EXPECT_EQ(header.length, 7);
    struct Place {
        const char* name;
        int32_t offset, width;
    };
    for (const Place& p : {Place{"time", 0, 4}, Place{"length", 4, 2}, Place{"kind", 6, 1}}) {
        const FieldLayout* f = findField(header, p.name);
        ASSERT_NE(f, nullptr) << p.name;
        EXPECT_EQ(f->offset, p.offset) << p.name;
        EXPECT_EQ(fieldWireSize(*f), p.width) << p.name;
    }
    uint8_t bytes[replayRecordHeader + 2];
    writeReplayRecord(bytes, 0x01020304u, 2, 17, "ab");
    const uint8_t expected[] = {0x04, 0x03, 0x02, 0x01, 0x02, 0x00, 17, 'a', 'b'};
    EXPECT_EQ(memcmp(bytes, expected, sizeof expected), 0);
}

// The snapshot rows' sizes follow from their fields: one byte for the slot
// and the small numbers, two for health, four for each float and identifier.
TEST(ReplayRecords, SnapshotRowsAreAsLongAsTheirFields) {
    EXPECT_EQ(RecordDescription<HumanSnapshot>::length, 44);
    EXPECT_EQ(RecordDescription<GroundWeaponSnapshot>::length, 37);
    EXPECT_EQ(RecordDescription<ArticleSnapshot>::length, 28);
    EXPECT_EQ(RecordDescription<CheckpointHeader>::length, 8);
    EXPECT_EQ(RecordDescription<TargetSnapshot>::length, 28);
}

}  // namespace
