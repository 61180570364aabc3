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

TEST(MessageLayouts, EveryFixedKindHasOneLayoutOfItsLength) {
    const KindLength cases[] = {
        {JoinRequest, 58}, {Welcome, 8},        {Notice, 104},        {MissionStart, 4},
        {PlayerState, 16}, {FallDamage, 4},     {WeaponInHand, 2},    {WeaponDropped, 24},
        {WeaponPickedUp, 8}, {Shot, 32},        {HitReport, 16},      {GrenadeThrown, 32},
        {GrenadeBurst, 16}, {Death, 4},         {ArticleBroken, 4},   {PlayerLeft, 2},
        {MapCheck, 2},     {WeaponTableCheck, 4}, {SelfCheckFailed, 4}, {TeamWish, 4},
        {EnvIdQuery, 4},   {ShotgunBlast, 28},  {ModelExtents, 744},  {WallMarkMade, 24},
        {DebugQuery, 4},   {ServerInfoRequest, 4}, {ServerInfo, 44},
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
    EXPECT_EQ(sessionEntryLayout.length, sessionEntryLength);
}

struct Stamp {
    uint8_t kind;
    void (*stamp)(uint8_t* payload, int32_t value);
    int32_t offset;
};

TEST(MessageLayouts, TheHostsStampsLandOnTheirBytesAndNowhereElse) {
    const Stamp cases[] = {
        {PlayerState, stampField<&PlayerStateMessage::sessionIndex>, 15},
        {WeaponInHand, stampField<&WeaponInHandMessage::humanSlot>, 1},
        {Shot, stampField<&ShotMessage::team>, 22},
        {Shot, stampField<&ShotMessage::shooter>, 25},
        {ShotgunBlast, stampField<&ShotgunBlastMessage::shooter>, 24},
        {GrenadeThrown, stampField<&GrenadeThrownMessage::thrower>, 26},
    };
    for (const Stamp& c : cases) {
        int32_t length = messageLayout(c.kind)->length;
        std::vector<uint8_t> payload(static_cast<size_t>(length), 0);
        c.stamp(payload.data(), 0x1AB);  // a byte field keeps 0xAB
        std::vector<uint8_t> expected(static_cast<size_t>(length), 0);
        expected[static_cast<size_t>(c.offset)] = 0xAB;
        EXPECT_EQ(payload, expected) << int(c.kind) << " at " << c.offset;
    }
}

// A stamp names its member, so a member the description leaves out, or one
// that holds no integer, cannot be stamped: it does not compile. What is
// left to a name at run time is the lookup, and an unknown name finds nothing.
template <auto member>
concept Stampable = requires(uint8_t* payload) { stampField<member>(payload, 1); };
struct NotDescribed {
    uint8_t team;
};
static_assert(Stampable<&ShotMessage::shooter>);
static_assert(Stampable<&PlayerStateMessage::pitch>);  // a scaled field takes its code
static_assert(!Stampable<&NotDescribed::team>);
static_assert(!Stampable<&NoticeMessage::text>);
static_assert(!Stampable<&ShotMessage::yaw>);  // a float32 is no integer

TEST(MessageLayouts, UnknownFieldOrKindChangesNothing) {
    std::vector<uint8_t> payload(messageLength(Shot), 7);
    EXPECT_EQ(findField(*messageLayout(Shot), "no such field"), nullptr);
    EXPECT_EQ(messageLayout(Chat), nullptr);
    ASSERT_NE(findField(*messageLayout(Shot), "team"), nullptr);
    EXPECT_EQ(findField(*messageLayout(Shot), "team")->offset, 22);
    EXPECT_EQ(payload, std::vector<uint8_t>(messageLength(Shot), 7));
}

TEST(MessageLayouts, AReloadingPitchIsElevenStepsLowerThanTheTableWrites) {
    uint8_t still[16], reloading[16];
    PlayerStateMessage state{.x = 0, .y = 0, .z = 0, .yaw = 0, .pitch = 0.5f, .bodyYaw = 0, .animKind = 0,
                             .animStep = 0, .steps = 0, .sessionIndex = 3};
    encodePlayerState(still, state, false);
    encodePlayerState(reloading, state, true);
    int16_t code = encodeAngle(0.5f);
    EXPECT_EQ(still[8] | (still[9] << 8), static_cast<uint16_t>(code));
    EXPECT_EQ(reloading[8] | (reloading[9] << 8), static_cast<uint16_t>(code - 11));
    EXPECT_EQ(reloading[14], 6);  // interpolation steps
}

}  // namespace
