// The host's bounds of a human against what the movement and weapon rules
// can do: a human moved by the real movement rules (running, stair hops,
// jumping off a ledge, a fall through an opening out of the level) and
// reported every sixth tick as the wire carries it is never refused; the
// reports no keys can make are. A weapon's shots are held to its rate with
// a second's bunching, its rounds and its magazine.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/units.h"
#include "fx/sent_messages.h"
#include "sim/humans.h"
#include "sim/movement_bounds.h"
#include "sim/weapon_bounds.h"
#include "tests/sim/test_level.h"
#include "world/weapon_table.h"

namespace {

// A coordinate as the host decodes it from a PlayerState.
float onTheWire(float v) { return (float)(int16_t)(int32_t)(v * 50.0f) * 0.02f; }

class ClaimBounds : public ::testing::Test {
protected:
    int slot = -1;
    void SetUp() override {
        resetWorld(1);
        // Floor with an opening at x 10..14; stairs of 0.3 up along +z from
        // z = 4; a ledge 3 high at x -10..-6.
        addBox(-40, -2, -40, 10, 0, 40);
        addBox(14, -2, -40, 40, 0, 40);
        for (int i = 0; i < 6; i++) addBox(-2, 0, 4.0f + 0.6f * (float)i, 2, 0.3f * (float)(i + 1), 4.6f + 0.6f * (float)i);
        addBox(-10, 0, -3, -6, 3, 3);
        slot = placeHuman(0, 0, 0, 0, 0, 9);
        localSlot = slot;
        takeMovementBounds(slot);
    }
    // Ticks with the keys held, judging a report every sixth tick; returns
    // the refusals.
    int play(uint16_t keys, int ticks, float yaw) {
        int refused = 0;
        for (int t = 0; t < ticks; t++) {
            humans[slot].yaw = yaw;
            humans[slot].input = keys;
            updateHumans();
            if (t % ticksPerReport == ticksPerReport - 1) {
                const Human& h = humans[slot];
                float figure;
                MoveVerdict v = judgeReport(slot, onTheWire(h.x), onTheWire(h.y), onTheWire(h.z), &figure);
                if (v != MoveAllowed) {
                    ADD_FAILURE() << "refused " << (int)v << " at " << h.x << " " << h.y << " " << h.z << " (" << figure
                                  << ")";
                    refused++;
                }
            }
        }
        return refused;
    }
};

TEST_F(ClaimBounds, EveryMoveTheKeysMakeIsAccepted) {
    EXPECT_EQ(play(IN_FORWARD, 30, 0.0f), 0) << "running";
    EXPECT_EQ(play(IN_FORWARD | IN_JUMP, 90, 0.0f), 0) << "hopping up the stairs";
    EXPECT_EQ(play(IN_BACK | IN_STRAFE_LEFT, 60, 0.0f), 0);
    EXPECT_EQ(play(IN_WALK, 30, 1.5707964f), 0);
    // Up onto the ledge by its side is not possible; drop off it from the top.
    humans[slot].x = -8.0f;
    humans[slot].y = 3.0f;
    humans[slot].z = 0.0f;
    takeMovementBounds(slot);
    EXPECT_EQ(play(IN_FORWARD | IN_JUMP, 60, 1.5707964f), 0) << "jumping off the ledge";
    // Into the opening and out of the level.
    humans[slot].x = 9.0f;
    humans[slot].y = 0.0f;
    humans[slot].z = -20.0f;
    takeMovementBounds(slot);
    EXPECT_EQ(play(IN_FORWARD, 150, 1.5707964f), 0) << "falling out of the level";
    EXPECT_LT(humans[slot].y, -10.0f);
}

TEST_F(ClaimBounds, ACrowdPushingTheBodyIsAccepted) {
    // Two others standing right on top of it push it away while it runs.
    for (float dx : {0.05f, -0.08f}) {
        int other = placeHuman(dx, 0, 0.05f, 0, 0, 9);
        humans[other].controller = -1;
    }
    EXPECT_EQ(play(IN_STRAFE_RIGHT, 12, 0.0f), 0);
    EXPECT_EQ(play(IN_FORWARD | IN_STRAFE_LEFT, 30, 3.0f), 0);
}

struct BadReport {
    const char* name;
    float dx, dy, dz;
    MoveVerdict verdict;
};

class ReportsNoKeysMake : public ClaimBounds, public ::testing::WithParamInterface<BadReport> {};

TEST_P(ReportsNoKeysMake, AreRefusedAndTheLastGoodOneStands) {
    const BadReport& k = GetParam();
    float figure;
    EXPECT_EQ(judgeReport(slot, k.dx, k.dy, k.dz, &figure), k.verdict);
    EXPECT_FLOAT_EQ(movementBounds[slot].x, 0.0f);
    EXPECT_FLOAT_EQ(movementBounds[slot].y, 0.0f);
    EXPECT_EQ(judgeReport(slot, 0.5f, 0.0f, 0.0f, &figure), MoveAllowed) << "the next honest report";
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportsNoKeysMake,
                         ::testing::Values(BadReport{"FarInOneReport", 5.0f, 0, 0, MoveTooFar},
                                           BadReport{"HighAboveTheGround", 0, 4.0f, 0, MoveTooHigh},
                                           BadReport{"UnderTheFloor", 0, -3.5f, 0, MoveUnderFloor}),
                         [](const ::testing::TestParamInfo<BadReport>& i) { return std::string(i.param.name); });

// Reports from one place to the next below the floor of the first: a body
// comes down only through an opening, the column it is in open from its
// waist up past that floor.
struct Fall {
    const char* name;
    float fromX, fromY, toX, toY;  // at z 12 beside a platform at x 20..24.01, or at z 0 by the opening
    MoveVerdict verdict;
};

class FallsBelowTheFloor : public ClaimBounds, public ::testing::WithParamInterface<Fall> {};

TEST_P(FallsBelowTheFloor, ThroughAnOpeningOnly) {
    const Fall& k = GetParam();
    addBox(20, 0, 8, 24.01f, 1.5f, 16);
    float z = k.fromX > 15.0f ? 12.0f : 0.0f;
    humans[slot].x = k.fromX;
    humans[slot].y = k.fromY;
    humans[slot].z = z;
    takeMovementBounds(slot);
    float figure;
    EXPECT_EQ(judgeReport(slot, k.toX, k.toY, z, &figure), k.verdict);
}

// Off the platform, a straight line from the last report to the next cuts
// through its edge, and the wire's cut of a body falling close beside its
// side puts it just inside; the floor next to the opening is no opening.
INSTANTIATE_TEST_SUITE_P(Cases, FallsBelowTheFloor,
                         ::testing::Values(Fall{"PastThePlatformsEdge", 23.8f, 1.5f, 24.1f, 0.0f, MoveAllowed},
                                           Fall{"JustInsideThePlatformsSide", 23.9f, 1.5f, 24.0f, 0.0f, MoveAllowed},
                                           Fall{"DownTheOpening", 9.9f, 0.0f, 10.3f, -3.5f, MoveAllowed},
                                           Fall{"UnderTheFloorBesideTheOpening", 9.5f, 0.0f, 9.6f, -3.5f,
                                                MoveUnderFloor}),
                         [](const ::testing::TestParamInfo<Fall>& i) { return std::string(i.param.name); });

TEST_F(ClaimBounds, ABodyInsideABlockIsRefused) {
    // Beside the ledge, then one report into it.
    humans[slot].x = -5.0f;
    takeMovementBounds(slot);
    float figure;
    EXPECT_EQ(judgeReport(slot, -6.4f, 0.0f, 0.0f, &figure), MoveInBlock);
    EXPECT_EQ(judgeReport(slot, -5.2f, 0.0f, 0.0f, &figure), MoveAllowed);
}

// A counter 1.2 high at z -12..-8 in a room 3.0 high over x 18..30: too
// little room above it for a body to climb onto.
void addCounterUnderALowCeiling() {
    addBox(18, 3, -12, 30, 3.4f, 0);
    addBox(18, 0, -12, 30, 1.2f, -8);
}

TEST_F(ClaimBounds, ABodyClingingToACounterUnderALowCeilingIsAccepted) {
    // One that jumps against the counter is lifted by the ledge every few
    // ticks while its head in the ceiling puts the other ticks back, and
    // hangs there as long as it presses on.
    addCounterUnderALowCeiling();
    humans[slot].x = 24.0f;
    humans[slot].z = -7.0f;
    takeMovementBounds(slot);
    int hung = 0;
    for (int r = 0; r < 20; r++) {
        EXPECT_EQ(play(IN_FORWARD | IN_JUMP, ticksPerReport, kPi), 0) << "report " << r;
        if (humans[slot].y > 0.6f) hung++;
    }
    EXPECT_GT(hung, hoverReports + 4) << "the body never hung beside the counter";
    // Let go, it falls and stands on the floor.
    EXPECT_EQ(play(0, 30, kPi), 0);
    EXPECT_LT(humans[slot].y, 0.05f);
}

TEST_F(ClaimBounds, StandingInTheCornerBetweenTwoBlocksIsAccepted) {
    // A platform and a lower block meeting at one corner (20, -30), each on
    // the floor. A body standing in the notch between them reports its feet
    // on their side planes, where every column the floor is looked for in
    // passes through one of them.
    addBox(16, 0, -30, 20, 2.2f, -26);
    addBox(20, 0, -34, 24, 1.1f, -30);
    humans[slot].x = 20.0f;
    humans[slot].y = 0.04f;
    humans[slot].z = -30.0f;
    takeMovementBounds(slot);
    float figure;
    for (int r = 0; r < hoverReports + 4; r++) EXPECT_EQ(judgeReport(slot, 20.0f, 0.04f, -30.0f, &figure), MoveAllowed) << r;
}

struct Hover {
    const char* name;
    float x, y, z;  // where the reports start; each goes 0.1 along x
    float toAndFro;  // and every other one this much along z
};

class StayingUpInTheAir : public ClaimBounds, public ::testing::WithParamInterface<Hover> {};

TEST_P(StayingUpInTheAir, IsRefused) {
    const Hover& k = GetParam();
    addCounterUnderALowCeiling();
    humans[slot].x = k.x;
    humans[slot].z = k.z;
    takeMovementBounds(slot);
    float figure;
    MoveVerdict v = MoveAllowed;
    int reports = 0;
    int most = k.toAndFro != 0.0f ? 2 * hoverReports + 2 : hoverReports + 2;
    for (; reports < most && v == MoveAllowed; reports++)
        v = judgeReport(slot, k.x + 0.1f * (float)reports, k.y, k.z + (reports % 2 ? k.toAndFro : 0.0f), &figure);
    EXPECT_EQ(v, MoveHovering);
    EXPECT_EQ(reports, k.toAndFro != 0.0f ? 2 * hoverReports + 1 : hoverReports + 1);
}

// Beside a wall, or beside the counter far below its top, no ledge holds a
// body up; to and fro over the edge of the first stair, only the reports
// over the higher step are passed over.
INSTANTIATE_TEST_SUITE_P(Cases, StayingUpInTheAir,
                         ::testing::Values(Hover{"OverTheFloor", 0, 1.2f, 0, 0}, Hover{"BesideAWall", -5.8f, 1.2f, 0, 0},
                                           Hover{"BesideTheCounterBelowItsTop", 20, 0.6f, -7.75f, 0},
                                           Hover{"ToAndFroOverAStairsEdge", -1, 1.2f, 3.5f, 1.2f}),
                         [](const ::testing::TestParamInfo<Hover>& i) { return std::string(i.param.name); });

TEST_F(ClaimBounds, ShotsKeepTheWeaponsRateRoundsAndMagazine) {
    const int m4 = 9;
    humans[slot].weapon[1] = (int8_t)m4;
    humans[slot].magazine[1] = 30;
    humans[slot].reserve[1] = 60;
    takeWeaponBounds(slot);
    int interval = fireIntervalMs(m4);
    // A second's shots at once, as a stalled link delivers them: then no more.
    uint32_t t = 1000;
    int accepted = 0;
    while (spendRound(slot, 1, t) == ShotAllowed) accepted++;
    EXPECT_EQ(accepted, bucketSize(m4));
    EXPECT_EQ(spendRound(slot, 1, t), ShotTooFast);
    // At the weapon's rate it goes on, up to the magazine.
    for (; accepted < weaponTable[m4].magazineSize; accepted++) {
        t += (uint32_t)interval;
        ASSERT_EQ(spendRound(slot, 1, t), ShotAllowed) << "shot " << accepted;
    }
    t += (uint32_t)interval;
    EXPECT_EQ(spendRound(slot, 1, t), ShotNoReload);
    // After a reload's pause, less the bunching, the next magazine.
    t += (uint32_t)(weaponTable[m4].reloadTime * 30 - bunchingMs);
    for (int i = 0; i < 60; i++) {
        t += (uint32_t)(weaponTable[m4].reloadTime * 30);
        ASSERT_EQ(spendRound(slot, 1, t), i < 60 ? ShotAllowed : ShotNoRounds) << "round " << i;
    }
    t += 10000;
    EXPECT_EQ(spendRound(slot, 1, t), ShotNoRounds) << "90 rounds were all it had";
}

// What the human's own weapon rules send, with the tick it was sent.
struct Sent {
    int kind;  // 0 shot, 1 blast, 2 grenade, 3 weapon in hand
    int tick;
    int power, penetration, speed, weapon;
};
std::vector<Sent> sent;
int sendingTick = 0;

TEST_F(ClaimBounds, EveryShotTheWeaponRulesFireIsAcceptedOverASlowLink) {
    const SentMessages before = sentMessages;
    sent.clear();
    sentMessages.shot = [](const ShotMessage& m) { sent.push_back({0, sendingTick, m.power, m.penetration, m.speed, 0}); };
    sentMessages.shotgunBlast = [](const ShotgunBlastMessage&) { sent.push_back({1, sendingTick, 0, 0, 0, 0}); };
    sentMessages.grenadeThrown = [](const GrenadeThrownMessage&) { sent.push_back({2, sendingTick, 0, 0, 0, 0}); };
    sentMessages.weaponInHand = [](const WeaponInHandMessage& m) { sent.push_back({3, sendingTick, 0, 0, 0, m.weapon}); };
    sentMessages.weaponDropped = [](const WeaponDroppedMessage&) {};
    // The pistol of two fire modes and a rifle; then the shotgun and grenades.
    const int loadouts[3][2] = {{WeaponGlockSemi, 9}, {WeaponShotgun, 1}, {WeaponGrenade, 6}};
    for (const auto& loadout : loadouts) {
        clearHumans();
        slot = spawnHuman(0, 0, 0, 0, 9, 0, loadout[0], loadout[1]);
        humans[slot].controller = slot;
        localSlot = slot;
        takeWeaponBounds(slot);
        sent.clear();
        // Fire held and tapped, part reloads, changes, the fire-mode key.
        const uint16_t script[] = {IN_FIRE, IN_FIRE, IN_RELOAD, IN_FIRE, IN_CHANGE_WEAPON, IN_FIRE, IN_SWITCH_MODE,
                                   IN_FIRE, IN_RELOAD, IN_CHANGE_WEAPON, IN_FIRE, IN_FIRE, IN_FIRE, IN_RELOAD, IN_FIRE};
        for (sendingTick = 0; sendingTick < 3000; sendingTick++) {
            uint16_t keys = script[(sendingTick / 70) % (sizeof script / sizeof script[0])];
            // Tapping: a single-shot weapon fires on the key going down.
            if (keys == IN_FIRE && sendingTick % 2) keys = 0;
            if (keys != IN_FIRE && sendingTick % 70 != 0) keys = 0;
            humans[slot].input = keys;
            updateHumans();
        }
        // The slow link: 75 +- 15 ms, a 400 ms stall every five seconds,
        // bytes in order; the host reads them at its next tick.
        uint32_t arrived = 0;
        int accepted = 0, shots = 0;
        WeaponBound& b = weaponBounds[slot];
        for (size_t i = 0; i < sent.size(); i++) {
            uint32_t at = (uint32_t)sent[i].tick * 30u + 75u + (uint32_t)((i * 7919u) % 31u) - 15u;
            if (sent[i].tick % 167 < 14) at += 400u - (uint32_t)(sent[i].tick % 167) * 30u;
            at = (at + 29u) / 30u * 30u;
            if (at < arrived) at = arrived;
            arrived = at;
            const Sent& m = sent[i];
            if (m.kind == 3) {
                int s = heldSlotOf(slot, m.weapon);
                if (m.weapon != WeaponNone) {
                    ASSERT_GE(s, 0) << "a weapon it holds";
                }
                if (s >= 0) b.inHand = (int8_t)s;
                continue;
            }
            int s = m.kind == 0 ? slotFiring(slot, m.power, m.penetration, m.speed)
                                : heldSlotOf(slot, m.kind == 1 ? WeaponShotgun : WeaponGrenade);
            ASSERT_GE(s, 0) << "message " << i;
            shots++;
            ShotVerdict v = spendRound(slot, s, 100000u + at);
            EXPECT_EQ(v, ShotAllowed) << "message " << i << " sent at tick " << m.tick << " with "
                                      << weaponNames[b.slot[s].weapon];
            accepted += v == ShotAllowed;
        }
        EXPECT_GT(shots, 20) << weaponNames[loadout[0]];
        EXPECT_EQ(accepted, shots);
    }
    sentMessages = before;
}

}  // namespace
