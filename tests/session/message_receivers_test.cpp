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

// Each test encodes a message into a byte buffer, hands the bytes and their length to the matching
// receive function, and then reads the global tables of humans, bullets, grenades, ground weapons
// or wall marks to see what changed. The fixture resets the world before each test, so an index
// such as bullets[0] means the first thing that test made. Several receivers also take the local
// player's human, because one message can act differently on that human and on others. Ids carried
// in the messages tie a later hit, burst or pick-up to the entry an earlier message created.
constexpr int MP5 = 1, M92F = 3;

// Sets up three slots: the local player, another human, and one that is placed and then emptied.
class Receivers : public ::testing::Test {
protected:
    void SetUp() override {
        resetWorld(1);
        addFloor();
        own = placeHuman(0, 0, 0, 0, 0, MP5);
        other = placeHuman(5, 0, 5, 0, 1, MP5);
        gone = placeHuman(-5, 0, -5, 0, 1, MP5);
        // Only the state is cleared, so the slot keeps the other values of a placed human. A
        // receiver that checks just the index range would find a plausible human here.
        humans[gone].state = Empty;
    }
    // Scans the whole table, with life 0 meaning a free entry, so a bullet counts wherever it was
    // stored.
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
    // Shared by all the messages of a test: each encode overwrites the one before, so a message
    // must be received before the next is encoded.
    uint8_t out[64];
};

TEST_F(Receivers, ShotOfAnotherHumanShowsItsMuzzleAndTheOwnShotOnlyTheBullet) {
    // Both arms start at 0, so a later difference can only come from the shot that was received.
    humans[own].armAngle = 0.0f;
    humans[other].armAngle = 0.0f;
    int32_t n = encodeMessage(out, ShotMessage{.x = 0, .y = 1.9f, .z = 0, .yaw = 0, .pitch = 0, .speed = 9, .penetration = 0, .team = 0, .life = 40, .power = 30, .shooter = (uint8_t)own, .bulletId = 101});
    receiveShot(out, n, own);
    EXPECT_EQ(humans[own].armAngle, 0.0f);  // its effects were played when it fired
    n = encodeMessage(out, ShotMessage{.x = 5, .y = 1.9f, .z = 5, .yaw = 0, .pitch = 0, .speed = 9, .penetration = 0, .team = 1, .life = 40, .power = 30, .shooter = (uint8_t)other, .bulletId = 102});
    receiveShot(out, n, own);
    EXPECT_GT(humans[other].armAngle, 0.0f);  // the recoil kick of fireEffects
    // Stops the test here if the count is wrong, since the checks below read the first two entries
    // as the two shots in order of arrival.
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

TEST_P(NamesNobody, WorldMessagesChangeNothing) {
    // The emptied slot's index is known only after SetUp, so the parameter is a case number
    // instead of a slot. Case 1 gives 13, and case 2 gives 255, the largest value a one-byte slot
    // field can carry.
    int slot = GetParam() == 0 ? gone : (GetParam() == 1 ? 13 : 255);
    // A real item must lie on the ground first. Otherwise the pick-up of item 4000 below would
    // change nothing merely because there was no such item.
    int32_t n = encodeMessage(out, WeaponDroppedMessage{.x = 0, .y = 0.05f, .z = 0, .yaw = 0, .weapon = M92F, .magazine = 7, .reserve = 8, .moveYaw = 0, .speed = 0, .velY = 0, .itemId = 4000});
    receiveWeaponDropped(out, n);
    // The copy is taken after the drop and before the first message that names the slot, so
    // differences found later come from those messages.
    Human before[humanCount];
    for (int i = 0; i < humanCount; i++) before[i] = humans[i];

    n = encodeMessage(out, ShotMessage{.x = 0, .y = 1.9f, .z = 0, .yaw = 0, .pitch = 0, .speed = 9, .penetration = 0, .team = 0, .life = 40, .power = 30, .shooter = (uint8_t)slot, .bulletId = 1});
    receiveShot(out, n, own);
    n = encodeMessage(out, ShotgunBlastMessage{.x = 0, .y = 1.9f, .z = 0, .yaw = 0, .pitch = 0, .seed = 77, .shooter = (uint8_t)slot});
    receiveShotgunBlast(out, n, own);
    n = encodeMessage(out, GrenadeThrownMessage{.x = 0, .y = 1.9f, .z = 0, .yaw = 0, .pitch = 0, .speed = 0.8f, .fuse = 100, .active = 1, .thrower = (uint8_t)slot, .grenadeId = 2});
    receiveGrenadeThrown(out, n, own);
    n = encodeMessage(out, HitReportMessage{.x = 0, .y = 1, .z = 0, .damage = 50, .bulletId = 1, .victim = (uint8_t)slot, .stops = 1});
    receiveHitReport(out, n);
    n = encodeMessage(out, WeaponInHandMessage{.weapon = M92F, .humanSlot = (uint8_t)slot});
    receiveWeaponInHand(out, n);
    // This message takes the slot as a plain int and the death below as int16_t, so 255 arrives
    // there as 255 and not as a negative number.
    n = encodeMessage(out, WeaponPickedUpMessage{.humanSlot = slot, .itemId = 4000});
    receiveWeaponPickedUp(out, n, own);
    n = encodeMessage(out, DeathMessage{.humanSlot = (int16_t)slot, .hitDirection = 90});
    EXPECT_EQ(applyDeath(out, n), -1);

    EXPECT_EQ(liveBullets(), 0);
    EXPECT_EQ(liveGrenades(), 0);
    EXPECT_EQ(groundWeapons[0].weapon, M92F);  // still lying there
    // The whole table is compared, not just the named slot, so a write that landed on some other
    // human would show too.
    for (int i = 0; i < humanCount; i++) {
        EXPECT_EQ(humans[i].state, before[i].state) << i;
        EXPECT_EQ(humans[i].health, before[i].health) << i;
        EXPECT_EQ(humans[i].weapon[1], before[i].weapon[1]) << i;
        EXPECT_EQ(humans[i].armAngle, before[i].armAngle) << i;
    }
}

// The parameter is the index into the names, so a new value in the list below needs a name at the
// same position here.
std::string slotCaseName(const ::testing::TestParamInfo<int>& i) {
    static const char* const names[] = {"EmptyHuman", "PastTheTable", "ByteMax"};
    return names[i.param];
}

INSTANTIATE_TEST_SUITE_P(Slots, NamesNobody, ::testing::Values(0, 1, 2), slotCaseName);

TEST_F(Receivers, ShotgunBlastWithANegativeSeedMakesNoPellets) {
    int32_t n = encodeMessage(out, ShotgunBlastMessage{.x = 0, .y = 1.9f, .z = 0, .yaw = 0, .pitch = 0, .seed = -5, .shooter = (uint8_t)other});
    receiveShotgunBlast(out, n, own);
    EXPECT_EQ(liveBullets(), 0);
    // The same blast with a positive seed is the control: it shows that the sign of the seed alone
    // kept the first one from making its six pellets.
    n = encodeMessage(out, ShotgunBlastMessage{.x = 0, .y = 1.9f, .z = 0, .yaw = 0, .pitch = 0, .seed = 5, .shooter = (uint8_t)other});
    receiveShotgunBlast(out, n, own);
    EXPECT_EQ(liveBullets(), 6);
}

TEST_F(Receivers, PickUpByTheOwnHumanTakesTheRoundsAndByAnotherOnlyTheWeapon) {
    // The two items carry different rounds, 11 and 22 here, 13 and 24 below, so taking them from
    // the wrong item would be noticed.
    int32_t n = encodeMessage(out, WeaponDroppedMessage{.x = 0, .y = 0.05f, .z = 0, .yaw = 0, .weapon = M92F, .magazine = 11, .reserve = 22, .moveYaw = 0, .speed = 0, .velY = 0, .itemId = 9001});
    receiveWeaponDropped(out, n);
    n = encodeMessage(out, WeaponDroppedMessage{.x = 5, .y = 0.05f, .z = 5, .yaw = 0, .weapon = M92F, .magazine = 13, .reserve = 24, .moveYaw = 0, .speed = 0, .velY = 0, .itemId = 9002});
    receiveWeaponDropped(out, n);
    ASSERT_EQ(groundWeapons[0].identifier, 9001);
    ASSERT_EQ(groundWeapons[1].identifier, 9002);

    n = encodeMessage(out, WeaponPickedUpMessage{.humanSlot = own, .itemId = 9001});
    receiveWeaponPickedUp(out, n, own);
    Human& me = humans[own];
    EXPECT_EQ(me.weapon[me.activeSlot], M92F);
    EXPECT_EQ(me.magazine[me.activeSlot], 11);
    EXPECT_EQ(me.reserve[me.activeSlot], 22);
    EXPECT_EQ(me.state, Changing);
    EXPECT_EQ(groundWeapons[0].weapon, 0);

    Human& them = humans[other];
    // The count must stay at this value: the 13 rounds of item 9002 are not copied to a human who
    // is not the local player.
    int magazineBefore = them.magazine[them.activeSlot];
    n = encodeMessage(out, WeaponPickedUpMessage{.humanSlot = other, .itemId = 9002});
    receiveWeaponPickedUp(out, n, own);
    EXPECT_EQ(them.weapon[them.activeSlot], M92F);
    EXPECT_EQ(them.magazine[them.activeSlot], magazineBefore);
    EXPECT_EQ(them.state, Ready);
    EXPECT_FLOAT_EQ(them.armAngle, -0.34906578f);
    EXPECT_EQ(groundWeapons[1].weapon, 0);

    // The same id again: the item is gone, nothing changes.
    them.weapon[them.activeSlot] = MP5;
    // The buffer still holds the pick-up of item 9002. The hand was set back to MP5, so taking the
    // item twice would show as M92F.
    receiveWeaponPickedUp(out, n, own);
    EXPECT_EQ(them.weapon[them.activeSlot], MP5);
}

TEST_F(Receivers, DroppedWeaponOutsideTheTableIsNotPlaced) {
    // 0 is the value of a free ground entry, while 23 and 200 are ids the receiver has to turn
    // away before they are used as weapons.
    for (int weapon : {0, 23, 200}) {
        int32_t n = encodeMessage(out, WeaponDroppedMessage{.x = 0, .y = 0.05f, .z = 0, .yaw = 0, .weapon = (uint8_t)weapon, .magazine = 1, .reserve = 1, .moveYaw = 0, .speed = 0, .velY = 0, .itemId = 7});
        receiveWeaponDropped(out, n);
    }
    for (const GroundWeapon& g : groundWeapons) EXPECT_EQ(g.weapon, 0);
}

TEST_F(Receivers, HitReportHurtsShakesAndRetiresTheStoppedBullet) {
    int32_t n = encodeMessage(out, ShotMessage{.x = 0, .y = 1.9f, .z = 0, .yaw = 0, .pitch = 0, .speed = 9, .penetration = 0, .team = 0, .life = 40, .power = 30, .shooter = (uint8_t)own, .bulletId = 555});
    receiveShot(out, n, own);
    n = encodeMessage(out, ShotMessage{.x = 0, .y = 1.9f, .z = 0, .yaw = 0, .pitch = 0, .speed = 9, .penetration = 0, .team = 0, .life = 40, .power = 30, .shooter = (uint8_t)own, .bulletId = 556});
    receiveShot(out, n, own);
    int health = humans[other].health;
    n = encodeMessage(out, HitReportMessage{.x = 5, .y = 1, .z = 5, .damage = 35, .bulletId = 555, .victim = (uint8_t)other, .stops = 1});
    receiveHitReport(out, n);
    n = encodeMessage(out, HitReportMessage{.x = 5, .y = 1, .z = 5, .damage = 10, .bulletId = 556, .victim = (uint8_t)other, .stops = 0});
    receiveHitReport(out, n);
    // 35 from the bullet that stops and 10 from the one that goes on, 45 together: passing through
    // a body still hurts it.
    EXPECT_EQ(humans[other].health, health - 45);
    EXPECT_EQ(humans[other].recoilSpread, 10);
    // Only the range is pinned here, not the exact direction.
    EXPECT_GE(humans[other].hitDirection, -179);
    EXPECT_LE(humans[other].hitDirection, 179);
    EXPECT_EQ(bullets[0].life, 0);   // stopped in the body
    EXPECT_NE(bullets[1].life, 0);   // went through
}

TEST_F(Receivers, GrenadeBurstExplodesOnlyTheGrenadeWithThatId) {
    int32_t n = encodeMessage(out, GrenadeThrownMessage{.x = 0, .y = 1.9f, .z = 0, .yaw = 0, .pitch = 0, .speed = 0.8f, .fuse = 100, .active = 1, .thrower = (uint8_t)other, .grenadeId = 31});
    receiveGrenadeThrown(out, n, own);
    EXPECT_FLOAT_EQ(humans[other].armAngle, 0.34906578f);
    ASSERT_EQ(liveGrenades(), 1);
    // The id is one off from the live grenade's 31. Both bursts name the same place, about 42
    // units from the throw, so the id alone decides which grenade goes.
    n = encodeMessage(out, GrenadeBurstMessage{.x = 30, .y = 0.5f, .z = 30, .grenadeId = 32});
    receiveGrenadeBurst(out, n);
    EXPECT_EQ(liveGrenades(), 1);
    n = encodeMessage(out, GrenadeBurstMessage{.x = 30, .y = 0.5f, .z = 30, .grenadeId = 31});
    receiveGrenadeBurst(out, n);
    EXPECT_EQ(liveGrenades(), 0);
}

TEST_F(Receivers, WallMarkMadeLaysABloodSplash) {
    int32_t n = encodeMessage(out, WallMarkMadeMessage{.x = 1, .y = 1, .z = 1, .dirX = 0, .dirY = 0, .dirZ = 1});
    receiveWallMarkMade(out, n);
    // No simulation step runs between the message and these checks, so the numbers are the values
    // a mark starts with.
    EXPECT_NE(wallMarks[0].life, 0);
    EXPECT_EQ(wallMarks[0].alpha, 165);
    EXPECT_EQ(wallMarks[0].delay, 160);
    EXPECT_FLOAT_EQ(wallMarks[0].size, 0.55f);
}

}  // namespace
