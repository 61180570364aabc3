// Payload layouts, scales and checksums of the message protocol.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "net/protocol.h"
#include "net/session_table.h"

namespace {

// A value in game units and the 16-bit code it must become. The code is written out by hand, so
// the expectation does not lean on the scale under test.
struct ScaleCase {
    float value;
    int16_t encoded;
};

class PositionScale : public ::testing::TestWithParam<ScaleCase> {};

// One position step is 0.02. In double precision 0.02f / 0.02 is about 0.99999998, which would
// truncate to 0; rounded to float32 first it is 1. Dropping that rounding would put exact
// multiples one step too low.
TEST_P(PositionScale, RoundsToFloat32BeforeTruncatingAndWraps) {
    EXPECT_EQ(encodePosition(GetParam().value), GetParam().encoded) << GetParam().value;
}

// Truncation goes towards zero, so 0.019 and -0.019 both give 0. Past the 16-bit range the code
// wraps instead of clamping: 655.36 is step 32768 and becomes -32768, and 700 is step 35000, less
// 65536 is -30536. A huge value and NaN must both give 0.
INSTANTIATE_TEST_SUITE_P(Edges, PositionScale,
                         ::testing::Values(ScaleCase{0.02f, 1}, ScaleCase{0.019f, 0},
                                           ScaleCase{-0.019f, 0}, ScaleCase{655.34f, 32767},
                                           ScaleCase{-655.34f, -32767}, ScaleCase{655.36f, -32768},
                                           ScaleCase{655.38f, -32767}, ScaleCase{-655.38f, 32767},
                                           ScaleCase{700.0f, -30536}, ScaleCase{1e30f, 0},
                                           ScaleCase{NAN, 0}));

// An angle step is about a hundredth of pi. The step used for decoding is slightly short, so pi
// does not survive the round trip.
TEST(Scales, AngleOfPiAndTheDecodedUnits) {
    EXPECT_EQ(encodeAngle(3.1415927f), 100);
    EXPECT_EQ(encodeAngle(-3.1415927f), -100);
    uint32_t bits;
    float pi = decodeAngle(100);
    memcpy(&bits, &pi, 4);
    // The float nearest to pi has the bits 0x40490FDB; the decoded value lies four float steps
    // below it. Both ends must agree on this exact value, so a more accurate constant would fail
    // here.
    EXPECT_EQ(bits, 0x40490FD7u);
    EXPECT_EQ(pi, 3.1415918f);
    EXPECT_EQ(pi, 100 * 0.0314159169793129f);
    EXPECT_EQ(decodePosition(1), 0.019999999552965164f);
    EXPECT_EQ(decodePosition(-32767), -32767 * 0.02f);
    // A speed step is 0.0025: 0.3 / 0.0025 = 120.
    EXPECT_EQ(encodeSpeed(0.3f), 120);
    EXPECT_EQ(decodeSpeed(120), 120 * 0.0025f);
}

// Copies the bytes into a vector, so that one EXPECT_EQ compares length and content and prints
// both sides when they differ.
std::vector<uint8_t> bytesOf(const uint8_t* p, int32_t n) { return std::vector<uint8_t>(p, p + n); }

TEST(Layout, JoinRequestByteByByte) {
    uint8_t out[maxTextLength];
    // The filler makes a byte the encoder forgets to write show up as 0xCC where a zero is
    // expected.
    memset(out, 0xCC, sizeof out);
    const uint8_t id[3] = {0x0A, 0x1B, 0xFF};
    ASSERT_EQ(encodeMessage(out, joinRequestMessage("Alice", 0xBEEF, id)), 58);
    std::vector<uint8_t> expected(58, 0);
    memcpy(expected.data(), "1.8", 3);
    memcpy(expected.data() + 31, "Alice", 5);
    // Numbers go out low byte first. The version takes bytes 0 to 30 and the name 31 to 51, so the
    // checksum starts at 52.
    expected[52] = 0xEF;
    expected[53] = 0xBE;
    expected[54] = 0x0A;
    expected[55] = 0x1B;
    expected[56] = 0xFF;
    expected[57] = 0x7F;  // 0x0A + 0x1B + 0xFF + addend 0x5B, mod 256
    EXPECT_EQ(bytesOf(out, 58), expected);

    JoinRequestMessage m = decodeMessage<JoinRequestMessage>(out, 58);
    EXPECT_STREQ(m.version, "1.8");
    EXPECT_STREQ(m.name, "Alice");
    EXPECT_EQ(m.weaponChecksum, 0xBEEF);
    // The receiver can verify the identity bytes by computing the check byte again from what it
    // decoded.
    EXPECT_EQ(m.checkByte, identityCheckByte(m.envId));
}

TEST(Layout, JoinRequestTextsStayInsideTheirFields) {
    uint8_t out[64];
    memset(out, 'x', sizeof out);  // no terminator anywhere
    JoinRequestMessage m = decodeMessage<JoinRequestMessage>(out, 58);
    // The version field is 31 bytes and the name field 21; the last byte of each is given up for
    // the terminator even when the sender filled it.
    EXPECT_EQ(strlen(m.version), 30u);
    EXPECT_EQ(strlen(m.name), 20u);
    // A name longer than its field is cut on the way out too.
    const uint8_t id[3] = {1, 2, 3};
    encodeMessage(out, joinRequestMessage("a-name-much-longer-than-twenty", 0, id));
    // Byte 51 is the last of the name and held an 'x' before. The checksum follows directly, so a
    // name running over its field would also turn the zero checksum below into something else.
    EXPECT_EQ(out[51], 0);
    EXPECT_EQ(decodeMessage<JoinRequestMessage>(out, 58).weaponChecksum, 0);
}

TEST(Layout, PlayerStateByteByByte) {
    uint8_t out[16];
    PlayerStateMessage state{.x = 1.0f, .y = -0.5f, .z = 655.34f, .yaw = 3.1415927f, .pitch = 0.5f,
                             .bodyYaw = -1.0f, .animKind = 3, .animStep = -2, .steps = 0, .sessionIndex = 7};
    // With the reloading flag set, pitch 0.5 is step 15 less 11, so 4 is sent, and the steps byte
    // is 6 although the struct says 0.
    ASSERT_EQ(encodePlayerState(out, state, true), 16);
    const std::vector<uint8_t> expected = {0x32, 0x00, 0xE7, 0xFF, 0xFF, 0x7F, 0x64, 0x00,
                                           0x04, 0x00, 0xE1, 0xFF, 0x03, 0xFE, 0x06, 0x07};
    EXPECT_EQ(bytesOf(out, 16), expected);
    PlayerStateMessage m = decodeMessage<PlayerStateMessage>(out, 16);
    EXPECT_EQ(m.x, 50 * 0.02f);
    EXPECT_EQ(m.z, 32767 * 0.02f);
    EXPECT_EQ(m.yaw, 3.1415918f);
    // Decoding does not undo the reloading offset: the receiver sees the lowered pitch.
    EXPECT_EQ(m.pitch, decodeAngle(4));
    EXPECT_EQ(m.animStep, -2);
    EXPECT_EQ(m.steps, 6);
    EXPECT_EQ(m.sessionIndex, 7);
}

TEST(Layout, ShotByteByByte) {
    uint8_t out[32];
    ShotMessage shot{.x = 1.0f, .y = 2.5f, .z = -3.0f, .yaw = 0.25f, .pitch = -0.125f, .speed = 12,
                     .penetration = 2, .team = 1, .life = 40, .power = 30, .shooter = 5, .bulletId = 0x12345678};
    ASSERT_EQ(encodeMessage(out, shot), 32);
    // Unlike the player state, a shot carries its position and angles as unscaled float32. Six
    // single bytes follow at 20 to 25, then two zero bytes that bring bulletId to offset 28.
    const std::vector<uint8_t> expected = {
        0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x20, 0x40, 0x00, 0x00, 0x40, 0xC0,
        0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x00, 0xBE, 12,   2,    1,    40,
        30,   5,    0x00, 0x00, 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(bytesOf(out, 32), expected);
}

TEST(Layout, HitReportByteByByte) {
    uint8_t out[16];
    HitReportMessage hit{.x = 0.02f, .y = 0.019f, .z = -655.34f, .damage = -5, .bulletId = -2, .victim = 11,
                         .stops = 1};
    ASSERT_EQ(encodeMessage(out, hit), 16);
    // The position is scaled here: 0.02 is 1, 0.019 truncates to 0 and -655.34 is -32767, sent as
    // 01 80. Two zero bytes fill the message up to 16.
    const std::vector<uint8_t> expected = {0x01, 0x00, 0x00, 0x00, 0x01, 0x80, 0xFB, 0xFF,
                                           0xFE, 0xFF, 0xFF, 0xFF, 0x0B, 0x01, 0x00, 0x00};
    EXPECT_EQ(bytesOf(out, 16), expected);
}

TEST(Layout, WeaponDroppedByteByByte) {
    uint8_t out[24];
    WeaponDroppedMessage drop{.x = 10.0f, .y = 0.0f, .z = -1.0f, .yaw = 1.5f, .weapon = 4, .magazine = 12,
                              .reserve = 24, .moveYaw = -0.5f, .speed = 0.3f, .velY = 0.25f, .itemId = 0x0A0B0C0D};
    ASSERT_EQ(encodeMessage(out, drop), 24);
    // Three scales meet in one message: x 10 is 500 position steps (F4 01), yaw 1.5 is 47 angle
    // steps (2F 00), and speed 0.3 is 120 speed steps (78 00).
    const std::vector<uint8_t> expected = {0xF4, 0x01, 0x00, 0x00, 0xCE, 0xFF, 0x2F, 0x00,
                                           0x04, 0x0C, 0x18, 0x00, 0xF1, 0xFF, 0x78, 0x00,
                                           0x64, 0x00, 0x00, 0x00, 0x0D, 0x0C, 0x0B, 0x0A};
    EXPECT_EQ(bytesOf(out, 24), expected);
    WeaponDroppedMessage m = decodeMessage<WeaponDroppedMessage>(out, 24);
    EXPECT_EQ(m.speed, 120 * 0.0025f);
    EXPECT_EQ(m.velY, 100 * 0.0025f);
    EXPECT_EQ(m.moveYaw, decodeAngle(-15));
    EXPECT_EQ(m.itemId, 0x0A0B0C0D);
}

// A table with one player in entry 0 and the other entries free. Each test gets a fresh one, so it
// may overwrite it.
class SessionEntries : public ::testing::Test {
protected:
    SessionEntry table[sessionCount];
    void SetUp() override {
        for (SessionEntry& e : table) {
            memset(&e, 0, sizeof e);
            strcpy(e.name, "<none>");
            memset(e.name + 6, 0, sizeof e.name - 6);
            e.ping = -1;
            e.listColour = 0x3CFFFFFF;
            e.humanSlot = 12;
        }
        memset(table[0].name, 0, sizeof table[0].name);
        strcpy(table[0].name, "Bob");
        table[0].ping = 120;
        table[0].active = 1;
        table[0].listColour = 0xFFFF3C3C;
        table[0].score = -1;
        table[0].kills = 3;
        table[0].deaths = 2;
        table[0].humanSlot = 5;
    }
};

TEST_F(SessionEntries, SessionTableByteByByte) {
    uint8_t out[sessionTableLength];
    ASSERT_EQ(encodeSessionTable(out, table), 528);
    std::vector<uint8_t> first(44, 0);
    memcpy(first.data(), "Bob", 3);
    // From byte 24 on: ping, active and colour in four bytes each, then score, kills, deaths and
    // humanSlot in two each, which ends the entry at 44.
    const uint8_t tail[] = {120, 0, 0, 0, 1, 0, 0, 0, 0x3C, 0x3C, 0xFF, 0xFF,
                            0xFF, 0xFF, 3, 0, 2, 0, 5, 0};
    memcpy(first.data() + 24, tail, sizeof tail);
    EXPECT_EQ(bytesOf(out, 44), first);
    std::vector<uint8_t> last(44, 0);
    memcpy(last.data(), "<none>", 6);
    const uint8_t freeTail[] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x3C,
                                0, 0, 0, 0, 0, 0, 12, 0};
    memcpy(last.data() + 24, freeTail, sizeof freeTail);
    EXPECT_EQ(bytesOf(out + 11 * 44, 44), last);
}

TEST_F(SessionEntries, PingOfTwoOverwritesOnlyTheFirstTwo) {
    SessionEntry sent[sessionCount];
    memcpy(sent, table, sizeof sent);
    strcpy(sent[1].name, "Carol");
    sent[1].kills = 9;
    // This change lies beyond the two entries sent, so it must not reach the receiver.
    strcpy(sent[2].name, "Dave");
    uint8_t out[sessionTableLength];
    ASSERT_EQ(encodePing(out, sent, 2), 88);
    SessionEntry mine[sessionCount];
    memcpy(mine, table, sizeof mine);
    EXPECT_EQ(decodeSessionEntries(out, 88, mine), 2);
    EXPECT_STREQ(mine[1].name, "Carol");
    EXPECT_EQ(mine[1].kills, 9);
    EXPECT_STREQ(mine[2].name, "<none>");
}

TEST_F(SessionEntries, CutEntryKeepsItsOtherFieldsAndNamesStayTerminated) {
    uint8_t junk[sessionTableLength + 100];
    memset(junk, 'z', sizeof junk);
    // 26 bytes: the name, the unused bytes and half of ping of entry 0 only.
    EXPECT_EQ(decodeSessionEntries(junk, 26, table), 1);
    EXPECT_EQ(strlen(table[0].name), 20u);
    EXPECT_EQ(table[0].active, 1);
    EXPECT_EQ(table[0].humanSlot, 5);
    // Only the low half of ping arrived, so 120 becomes 0x7A7A and the upper half stays zero.
    EXPECT_EQ(table[0].ping & 0xFFFF0000, 0) << "the upper ping bytes are kept";
    // Longer than the table: only 12 entries are written.
    EXPECT_EQ(decodeSessionEntries(junk, sizeof junk, table), 12);
    EXPECT_EQ(strlen(table[11].name), 20u);
}

TEST(Decoders, ShortPayloadsReadMissingBytesAsZero) {
    uint8_t out[32];
    encodeMessage(out, ShotMessage{.x = 1.0f, .y = 2.0f, .z = 3.0f, .yaw = 0.5f, .pitch = 0.25f, .speed = 9,
                                   .penetration = 9, .team = 9, .life = 9, .power = 9, .shooter = 9, .bulletId = -1});
    // The buffer holds a whole shot, but only the 12 bytes of x, y and z are announced. The
    // decoder must go by the length and not pick up the nines behind it.
    ShotMessage shot = decodeMessage<ShotMessage>(out, 12);
    EXPECT_EQ(shot.z, 3.0f);
    EXPECT_EQ(shot.yaw, 0.0f);
    EXPECT_EQ(shot.shooter, 0);
    EXPECT_EQ(shot.bulletId, 0);
    // A null payload and a negative length both count as empty, whatever the other argument says.
    EXPECT_EQ(decodeMessage<WelcomeMessage>(nullptr, 8).maxPlayers, 0);
    EXPECT_EQ(decodeMessage<DeathMessage>(out, -5).humanSlot, 0);
    ChatMessage chat = decodeMessage<ChatMessage>(reinterpret_cast<const uint8_t*>("abc"), 2);
    EXPECT_STREQ(chat.text, "ab");
}

TEST(Decoders, ChatAndNoticeTextsAreCutToTheirFields) {
    std::vector<uint8_t> longText(3000, 'q');
    ChatMessage chat = decodeMessage<ChatMessage>(longText.data(), 3000);
    EXPECT_EQ(strlen(chat.text), static_cast<size_t>(maxTextLength - 1));
    uint8_t out[maxTextLength];
    // Nine characters and the terminator, which is sent too.
    EXPECT_EQ(encodeChat(out, "Bob:hello"), 10);
    EXPECT_EQ(out[9], 0);
    std::vector<char> big(200, 'n');
    big.back() = 0;
    EXPECT_EQ(encodeMessage(out, noticeMessage(big.data(), 0xFF00FF00)), 104);
    NoticeMessage notice = decodeMessage<NoticeMessage>(out, 104);
    // The text field is 100 bytes with its terminator, and the colour behind it must come through
    // unharmed.
    EXPECT_EQ(strlen(notice.text), 99u);
    EXPECT_EQ(notice.colour, 0xFF00FF00u);
}

TEST(Checksums, PlainChecksumAddsEvenAndSubtractsOddBytes) {
    const uint8_t a[] = {1, 2, 3, 4, 5};
    // 1 - 2 + 3 - 4 + 5 = 3. The second case goes below zero: 0 - 255 wraps to 0xFF01 in 16 bits.
    EXPECT_EQ(computeWeaponChecksum(a, 5), 3);
    const uint8_t b[] = {0, 255};
    EXPECT_EQ(computeWeaponChecksum(b, 2), 0xFF01);
}

TEST(Checksums, SeededChecksumDependsOnSeedAndOnByteOrder) {
    uint8_t table[1334];
    for (int32_t i = 0; i < 1334; i++) table[i] = static_cast<uint8_t>(i * 13 + 7);
    uint16_t base = computeSeededWeaponChecksum(table, 1334, 1234);
    EXPECT_EQ(base, computeSeededWeaponChecksum(table, 1334, 1234));
    int32_t differentSeeds = 0;
    for (uint16_t seed = 0; seed < 16; seed++)
        differentSeeds += computeSeededWeaponChecksum(table, 1334, seed) != base;
    // Different seeds may happen to give the same sum, so a few of the 16 are allowed to match.
    EXPECT_GE(differentSeeds, 12);
    // Swapping two bytes of the same parity leaves the plain checksum as it
    // was; the seeded one weighs them differently.
    uint8_t swapped[1334];
    memcpy(swapped, table, sizeof swapped);
    int32_t seen = 0;
    for (int32_t at = 100; at < 1300; at += 97) {
        // Starts from the unswapped table each round, so every swap is judged alone.
        memcpy(swapped, table, sizeof swapped);
        std::swap(swapped[at], swapped[at + 2]);
        EXPECT_EQ(computeWeaponChecksum(swapped, 1334), computeWeaponChecksum(table, 1334));
        seen += computeSeededWeaponChecksum(swapped, 1334, 1234) != base;
    }
    EXPECT_GE(seen, 9) << "of 13 swaps the plain checksum cannot see";
    EXPECT_EQ(ownSeededWeaponChecksum(42), ownSeededWeaponChecksum(42));
}

}  // namespace
