// The receivers of the relayed and announced world messages: payloads as they
// arrive, decoded and applied to the tables of a client.
#include <gtest/gtest.h>

#include "fx/wall_marks.h"
#include "net/protocol.h"
#include "net/session_apply.h"
#include "sim/bullets.h"
#include "sim/grenades.h"
#include "sim/human.h"
#include "tests/sim/test_level.h"
#include "world/ground_weapon_table.h"

namespace {

// Payloads are built with the protocol's own encoders, handed with their length to the receivers,
// and judged by what changes in the global tables of humans, bullets, grenades, ground weapons and
// wall marks. The fixture resets the world before each test, so the first entry made is expected
// at index 0. Where a receiver also takes the own slot, the tests cover how it treats the local
// player and the others differently.
constexpr int MP5 = 1, M92F = 3;

class Receivers : public ::testing::Test {
protected:
    // The third human is placed and then emptied, which leaves a slot inside the table whose human
    // is not in the match.
    void SetUp() override {
        resetWorld(1);
        addFloor();
        own = placeHuman(0, 0, 0, 0, 0, MP5);
        other = placeHuman(5, 0, 5, 0, 1, MP5);
        gone = placeHuman(-5, 0, -5, 0, 1, MP5);
        humans[gone].state = Empty;
    }
    // Nonzero life marks a bullet slot in use; the whole table is scanned, so a stray bullet at a
    // later index is counted too.
    int liveBullets() const {
        int n = 0;
        for (const Bullet& b : bullets) n += b.life != 0;
        return n;
    }
    int liveGrenades() const {
        int n = 0;
        for (const Grenade& g : grenades) n += g.active != 0;
        return n;
    }
    int own = 0, other = 0, gone = 0;
    // Shared by all messages of a test: each encode overwrites the last payload, so a message must
    // be received before the next one is built.
    uint8_t out[64];
};

TEST_F(Receivers, ShotOfAnotherHumanShowsItsMuzzleAndTheOwnShotOnlyTheBullet) {
    // Both angles start at zero so that any later difference comes from the receiver alone.
    humans[own].armAngle = 0.0f;
    humans[other].armAngle = 0.0f;
    int32_t n = encodeShot(out, 0, 1.9f, 0, 0, 0, 9, 0, 0, 40, 30, (uint8_t)own, 101);
    receiveShot(out, n, own);
    EXPECT_EQ(humans[own].armAngle, 0.0f);  // its effects were played when it fired
    n = encodeShot(out, 5, 1.9f, 5, 0, 0, 9, 0, 1, 40, 30, (uint8_t)other, 102);
    receiveShot(out, n, own);
    EXPECT_GT(humans[other].armAngle, 0.0f);  // the recoil kick of fireEffects
    // Stops the test here if a bullet is missing, before the entries are compared one by one.
    ASSERT_EQ(liveBullets(), 2);
    EXPECT_EQ(bullets[0].id, 101);
    EXPECT_EQ(bullets[0].shooter, own);
    EXPECT_EQ(bullets[1].id, 102);
    EXPECT_EQ(bullets[1].shooter, other);
    EXPECT_EQ(bullets[1].team, 1);
}

// Messages that name a human: a slot outside the table or one that is not in
// the match changes nothing, whatever the message.
class NamesNobody : public Receivers, public ::testing::WithParamInterface<int> {};

// Parameter 0 picks the emptied slot, 1 picks 13 and 2 picks 255, the largest value a uint8_t slot
// can carry.
TEST_P(NamesNobody, WorldMessagesChangeNothing) {
    int slot = GetParam() == 0 ? gone : (GetParam() == 1 ? 13 : 255);
    // A weapon with identifier 4000 is laid down first, so the pick-up below names a real item and
    // can fail only because of its human. The snapshot is taken after this, just before the
    // messages under test.
    int32_t n = encodeWeaponDropped(out, 0, 0.05f, 0, 0, M92F, 7, 8, 0, 0, 0, 4000);
    receiveWeaponDropped(out, n);
    Human before[humanCount];
    for (int i = 0; i < humanCount; i++) before[i] = humans[i];

    n = encodeShot(out, 0, 1.9f, 0, 0, 0, 9, 0, 0, 40, 30, (uint8_t)slot, 1);
    receiveShot(out, n, own);
    n = encodeShotgunBlast(out, 0, 1.9f, 0, 0, 0, 77, (uint8_t)slot);
    receiveShotgunBlast(out, n, own);
    n = encodeGrenadeThrown(out, 0, 1.9f, 0, 0, 0, 0.8f, 100, 1, (uint8_t)slot, 2);
    receiveGrenadeThrown(out, n, own);
    n = encodeHitReport(out, 0, 1, 0, 50, 1, (uint8_t)slot, 1);
    receiveHitReport(out, n);
    n = encodeWeaponInHand(out, M92F, (uint8_t)slot);
    receiveWeaponInHand(out, n);
    n = encodeWeaponPickedUp(out, slot, 4000);
    receiveWeaponPickedUp(out, n, own);
    n = encodeDeath(out, (int16_t)slot, 90);
    // Death is the one message here whose receiver's answer is checked: -1 for a slot that names
    // nobody.
    EXPECT_EQ(applyDeath(out, n), -1);

    EXPECT_EQ(liveBullets(), 0);
    EXPECT_EQ(liveGrenades(), 0);
    EXPECT_EQ(groundWeapons[0].weapon, M92F);  // still lying there
    for (int i = 0; i < humanCount; i++) {
        EXPECT_EQ(humans[i].state, before[i].state) << i;
        EXPECT_EQ(humans[i].health, before[i].health) << i;
        EXPECT_EQ(humans[i].weapon[1], before[i].weapon[1]) << i;
        EXPECT_EQ(humans[i].armAngle, before[i].armAngle) << i;
    }
}

// The parameter indexes the names, so the values in the instantiation, this array and the slot
// choice in the test must change together. GoogleTest allows no spaces or punctuation in such
// names.
std::string slotCaseName(const ::testing::TestParamInfo<int>& i) {
    static const char* const names[] = {"EmptyHuman", "PastTheTable", "ByteMax"};
    return names[i.param];
}

INSTANTIATE_TEST_SUITE_P(Slots, NamesNobody, ::testing::Values(0, 1, 2), slotCaseName);

// The same human fires both blasts and only the seed differs: -5 must give no bullets, 5 gives
// six. This shows that the first was dropped for its seed and not for its shooter.
TEST_F(Receivers, ShotgunBlastWithANegativeSeedMakesNoPellets) {
    int32_t n = encodeShotgunBlast(out, 0, 1.9f, 0, 0, 0, -5, (uint8_t)other);
    receiveShotgunBlast(out, n, own);
    EXPECT_EQ(liveBullets(), 0);
    n = encodeShotgunBlast(out, 0, 1.9f, 0, 0, 0, 5, (uint8_t)other);
    receiveShotgunBlast(out, n, own);
    EXPECT_EQ(liveBullets(), 6);
}

// The own human gets the item's 11 and 22 rounds and enters Changing. The other human gets the
// weapon, keeps the magazine count it had, stays Ready and only has its arm lowered.
TEST_F(Receivers, PickUpByTheOwnHumanTakesTheRoundsAndByAnotherOnlyTheWeapon) {
    int32_t n = encodeWeaponDropped(out, 0, 0.05f, 0, 0, M92F, 11, 22, 0, 0, 0, 9001);
    receiveWeaponDropped(out, n);
    n = encodeWeaponDropped(out, 5, 0.05f, 5, 0, M92F, 13, 24, 0, 0, 0, 9002);
    receiveWeaponDropped(out, n);
    ASSERT_EQ(groundWeapons[0].identifier, 9001);
    ASSERT_EQ(groundWeapons[1].identifier, 9002);

    n = encodeWeaponPickedUp(out, own, 9001);
    receiveWeaponPickedUp(out, n, own);
    Human& me = humans[own];
    EXPECT_EQ(me.weapon[me.activeSlot], M92F);
    EXPECT_EQ(me.magazine[me.activeSlot], 11);
    EXPECT_EQ(me.reserve[me.activeSlot], 22);
    EXPECT_EQ(me.state, Changing);
    EXPECT_EQ(groundWeapons[0].weapon, 0);

    Human& them = humans[other];
    int magazineBefore = them.magazine[them.activeSlot];
    n = encodeWeaponPickedUp(out, other, 9002);
    receiveWeaponPickedUp(out, n, own);
    EXPECT_EQ(them.weapon[them.activeSlot], M92F);
    EXPECT_EQ(them.magazine[them.activeSlot], magazineBefore);
    EXPECT_EQ(them.state, Ready);
    EXPECT_FLOAT_EQ(them.armAngle, -0.34906578f);
    EXPECT_EQ(groundWeapons[1].weapon, 0);

    // The same id again: the item is gone, nothing changes.
    them.weapon[them.activeSlot] = MP5;
    // The buffer still holds the pick-up of 9002, so the same payload is delivered twice. The
    // weapon was set back to MP5 to make a second take visible.
    receiveWeaponPickedUp(out, n, own);
    EXPECT_EQ(them.weapon[them.activeSlot], MP5);
}

TEST_F(Receivers, DroppedWeaponOutsideTheTableIsNotPlaced) {
    // Zero is also what an empty ground slot holds, as the check after the loop relies on.
    for (int weapon : {0, 23, 200}) {
        int32_t n = encodeWeaponDropped(out, 0, 0.05f, 0, 0, (uint8_t)weapon, 1, 1, 0, 0, 0, 7);
        receiveWeaponDropped(out, n);
    }
    for (const GroundWeapon& g : groundWeapons) EXPECT_EQ(g.weapon, 0);
}

// Two bullets, 555 and 556, hit the same human for 35 and 10, so health falls by 45. The last
// argument of the report decides the bullet's fate: 1 ends it, 0 lets it fly on.
TEST_F(Receivers, HitReportHurtsShakesAndRetiresTheStoppedBullet) {
    int32_t n = encodeShot(out, 0, 1.9f, 0, 0, 0, 9, 0, 0, 40, 30, (uint8_t)own, 555);
    receiveShot(out, n, own);
    n = encodeShot(out, 0, 1.9f, 0, 0, 0, 9, 0, 0, 40, 30, (uint8_t)own, 556);
    receiveShot(out, n, own);
    int health = humans[other].health;
    n = encodeHitReport(out, 5, 1, 5, 35, 555, (uint8_t)other, 1);
    receiveHitReport(out, n);
    n = encodeHitReport(out, 5, 1, 5, 10, 556, (uint8_t)other, 0);
    receiveHitReport(out, n);
    EXPECT_EQ(humans[other].health, health - 45);
    EXPECT_EQ(humans[other].recoilSpread, 10);
    EXPECT_GE(humans[other].hitDirection, -179);
    EXPECT_LE(humans[other].hitDirection, 179);
    EXPECT_EQ(bullets[0].life, 0);   // stopped in the body
    EXPECT_NE(bullets[1].life, 0);   // went through
}

TEST_F(Receivers, GrenadeBurstExplodesOnlyTheGrenadeWithThatId) {
    int32_t n = encodeGrenadeThrown(out, 0, 1.9f, 0, 0, 0, 0.8f, 100, 1, (uint8_t)other, 31);
    receiveGrenadeThrown(out, n, own);
    EXPECT_FLOAT_EQ(humans[other].armAngle, 0.34906578f);
    ASSERT_EQ(liveGrenades(), 1);
    // The only live grenade has id 31; a burst for 32 must leave it alone, even though it is the
    // only candidate.
    n = encodeGrenadeBurst(out, 30, 0.5f, 30, 32);
    receiveGrenadeBurst(out, n);
    EXPECT_EQ(liveGrenades(), 1);
    n = encodeGrenadeBurst(out, 30, 0.5f, 30, 31);
    receiveGrenadeBurst(out, n);
    EXPECT_EQ(liveGrenades(), 0);
}

// None of 165, 160 and 0.55 is passed to the encoder, so the look of the splash is not chosen by
// the sender's arguments.
TEST_F(Receivers, WallMarkMadeLaysABloodSplash) {
    int32_t n = encodeWallMarkMade(out, 1, 1, 1, 0, 0, 1);
    receiveWallMarkMade(out, n);
    EXPECT_NE(wallMarks[0].life, 0);
    EXPECT_EQ(wallMarks[0].alpha, 165);
    EXPECT_EQ(wallMarks[0].delay, 160);
    EXPECT_FLOAT_EQ(wallMarks[0].size, 0.55f);
}

}  // namespace
