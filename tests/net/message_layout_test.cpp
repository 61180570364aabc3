// The message layout tables: one per fixed kind, and the host's stamps on a
// relayed message land on the bytes they always did.
#include <gtest/gtest.h>

#include <vector>

#include "net/message_layout.h"
#include "net/protocol.h"

namespace {

struct KindLength {
    uint8_t kind;
    int32_t length;
};

// Checks the table in both directions: every listed kind finds its layout, and the equal counts
// leave no room for a layout that is not listed here. A new fixed kind therefore needs a row in
// this table too.
TEST(MessageLayouts, EveryFixedKindHasOneLayoutOfItsLength) {
    const KindLength cases[] = {
        {JoinRequest, 58}, {Welcome, 8},        {Notice, 104},        {MissionStart, 4},
        {PlayerState, 16}, {FallDamage, 4},     {WeaponInHand, 2},    {WeaponDropped, 24},
        {WeaponPickedUp, 8}, {Shot, 32},        {HitReport, 16},      {GrenadeThrown, 32},
        {GrenadeBurst, 16}, {Death, 4},         {ArticleBroken, 4},   {PlayerLeft, 2},
        {MapCheck, 2},     {WeaponTableCheck, 4}, {SelfCheckFailed, 4}, {TeamWish, 4},
        {EnvIdQuery, 4},   {ShotgunBlast, 28},  {ModelExtents, 744},  {WallMarkMade, 24},
        {DebugQuery, 4},
    };
    EXPECT_EQ(messageLayoutCount, static_cast<int32_t>(std::size(cases)));
    for (const KindLength& c : cases) {
        const MessageLayout* l = messageLayout(c.kind);
        ASSERT_NE(l, nullptr) << int(c.kind);
        EXPECT_EQ(l->kind, c.kind);
        EXPECT_EQ(l->length, c.length) << l->name;
        EXPECT_TRUE(layoutHolds(*l)) << l->name;
    }
    // Texts of any length, rows of entries and empty payloads have no table.
    for (uint8_t kind : {Chat, TeamChat, SessionTable, Ping, Pong, KeepAlive, MissionEnd})
        EXPECT_EQ(messageLayout(kind), nullptr) << int(kind);
    // Rows of the session table have a layout of their own, outside the lookup by kind.
    EXPECT_EQ(sessionEntryLayout.length, sessionEntryLength);
}

struct Stamp {
    uint8_t kind;
    const char* field;
    // Byte position of the field within the payload, counted from 0 without the frame header.
    int32_t offset;
};

// Each stamp goes into a zeroed payload, and the whole payload is compared, so a write that spills
// into a neighbouring byte fails as well as one at a wrong offset.
TEST(MessageLayouts, TheHostsStampsLandOnTheirBytesAndNowhereElse) {
    const Stamp cases[] = {
        {PlayerState, "sessionIndex", 15}, {WeaponInHand, "humanSlot", 1}, {Shot, "team", 22},
        {Shot, "shooter", 25},             {ShotgunBlast, "shooter", 24},  {GrenadeThrown, "thrower", 26},
    };
    for (const Stamp& c : cases) {
        int32_t length = messageLayout(c.kind)->length;
        std::vector<uint8_t> payload(static_cast<size_t>(length), 0);
        setMessageField(payload.data(), c.kind, c.field, 0x1AB);  // a byte field keeps 0xAB
        std::vector<uint8_t> expected(static_cast<size_t>(length), 0);
        expected[static_cast<size_t>(c.offset)] = 0xAB;
        EXPECT_EQ(payload, expected) << c.field;
    }
}

// The filler 7 differs from the written 1, so any write would show. Chat has no layout at all,
// while Shot has one without that field.
TEST(MessageLayouts, UnknownFieldOrKindChangesNothing) {
    std::vector<uint8_t> payload(shotLength, 7);
    setMessageField(payload.data(), Shot, "no such field", 1);
    setMessageField(payload.data(), Chat, "team", 1);
    EXPECT_EQ(payload, std::vector<uint8_t>(shotLength, 7));
}

// The two calls differ only in the reloading flag, which travels inside the pitch code as a shift
// of -11.
TEST(MessageLayouts, AReloadingPitchIsElevenStepsLowerThanTheTableWrites) {
    uint8_t still[playerStateLength], reloading[playerStateLength];
    encodePlayerState(still, 0, 0, 0, 0, 0.5f, 0, false, 0, 0, 3);
    encodePlayerState(reloading, 0, 0, 0, 0, 0.5f, 0, true, 0, 0, 3);
    int16_t code = encodeAngle(0.5f);
    // The pitch is in bytes 8 and 9, low byte first. The joined bytes are never negative, so the
    // signed code is cast to uint16_t to compare equal.
    EXPECT_EQ(still[8] | (still[9] << 8), static_cast<uint16_t>(code));
    EXPECT_EQ(reloading[8] | (reloading[9] << 8), static_cast<uint16_t>(code - 11));
    EXPECT_EQ(reloading[14], 6);  // interpolation steps
}

}  // namespace
