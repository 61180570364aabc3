// Firing, reloading, changing, dropping and picking up weapons; the pellets.
#include <gtest/gtest.h>

#include <cmath>

#include "net/transport.h"
#include "sim/bullets.h"
#include "sim/grenades.h"
#include "sim/ground_weapons.h"
#include "sim/humans.h"
#include "sim/pellets.h"
#include "sim/weapon_messages.h"
#include "sim/weapons.h"
#include "tests/sim/test_level.h"

namespace {

// Steps the simulation by hand and compares magazines, reserves, states, spread, ground weapons
// and bullets with exact expected values. Input bits are written straight into a human and
// updateHumans runs one tick at a time, while relayed events are fed in by calling the apply
// functions directly. The humans, bullet and ground weapon tables are globals, so a test that
// needs a second clean start must call resetWorld and then addFloor again. Several expectations
// count ticks or queued messages exactly, so a change in timing or in what is sent shows up here.
constexpr int MP5 = 1, PSG1 = 2, M92F = 3, AUG = 11;

class Weapons : public ::testing::Test {
protected:
    // resetWorld empties the block geometry, so the floor has to be added after it. Role 1 makes
    // this machine a client, and the queue is reset so that the outgoingCount checks count only
    // the test's own messages.
    void SetUp() override {
        resetWorld(1);
        addFloor();
        resetConnection(0);  // the client's queue to the host
    }
    // The reference points into the global humans table, so after another resetWorld it refers to
    // a blanked entry.
    Human& armed(int weapon) { return humans[placeHuman(0.0f, 0.0f, 0.0f, 0.0f, 0, weapon)]; }
    void tick(int n = 1) {
        for (int i = 0; i < n; i++) updateHumans();
    }
};

// Twenty ticks at an interval of 4 hold five shots, for example at ticks 0, 4, 8, 12 and 16, which
// takes the magazine from 30 to 25.
TEST_F(Weapons, HeldFireShootsEveryIntervalTicks) {
    Human& h = armed(MP5);  // fireInterval 4
    h.input = IN_FIRE;
    int shotTicks[8];
    int shots = 0;
    for (int t = 0; t < 20; t++) {
        int before = h.magazine[1];
        tick();
        // The bound keeps a weapon that fires too often from writing past shotTicks; the count
        // then stops at 8 and the assertion below fails.
        if (h.magazine[1] != before && shots < 8) shotTicks[shots++] = t;
    }
    ASSERT_EQ(shots, 5);
    for (int i = 1; i < shots; i++) EXPECT_EQ(shotTicks[i] - shotTicks[i - 1], 4);
    EXPECT_EQ(h.magazine[1], 25);
    EXPECT_EQ(outgoingCount(0), 5);  // one Shot to the host per round
}

TEST_F(Weapons, RefusesToFireEmptyOrOutsideReady) {
    Human& h = armed(MP5);
    h.input = IN_FIRE;
    h.magazine[1] = 0;
    tick();
    // A refused shot must not start the cooldown either.
    EXPECT_EQ(h.fireCooldown, 0);
    h.magazine[1] = 5;
    h.state = Changing;
    tick();
    EXPECT_EQ(h.magazine[1], 5);
}

struct ReloadCase {
    int weapon;
    int magazine, reserve;
    int wantMagazine, wantReserve;
};

class Reload : public Weapons, public ::testing::WithParamInterface<ReloadCase> {};

// The rounds left in the old magazine are not returned to the reserve; the new magazine is filled
// from the reserve alone, as far as it reaches.
TEST_P(Reload, DiscardsTheOldMagazine) {
    const ReloadCase& c = GetParam();
    Human& h = armed(c.weapon);
    h.magazine[1] = (uint8_t)c.magazine;
    h.reserve[1] = (uint8_t)c.reserve;
    h.input = IN_RELOAD;
    tick();
    h.input = 0;
    int ticks = 1;
    // The limit of 200 ends the loop if the reload never finishes, and the Ready check then fails
    // instead of the test hanging.
    while (h.state == Reloading && ticks < 200) {
        tick();
        ticks++;
    }
    EXPECT_EQ(h.state, Ready);
    // The count starts at 1 for the tick that took the reload input, hence the extra one.
    EXPECT_EQ(ticks, weaponTable[c.weapon].reloadTime + 1);
    EXPECT_EQ(h.magazine[1], c.wantMagazine);
    EXPECT_EQ(h.reserve[1], c.wantReserve);
}

// With 20 loaded and 45 in reserve, the 20 are lost and 45 - 30 leaves 15. A reserve of 7 gives a
// part-filled magazine of 7, and even a full magazine is thrown away for a new one.
INSTANTIATE_TEST_SUITE_P(Magazines, Reload,
                         ::testing::Values(ReloadCase{MP5, 20, 45, 30, 15},
                                           ReloadCase{MP5, 3, 7, 7, 0},
                                           ReloadCase{MP5, 30, 30, 30, 0}));

TEST_F(Weapons, GrenadeReloadCompletesAtOnce) {
    Human& h = armed(WeaponGrenade);
    h.magazine[1] = 1;
    h.reserve[1] = 2;
    h.input = IN_RELOAD;
    tick();
    EXPECT_EQ(h.state, Ready);
    EXPECT_EQ(h.magazine[1], 1);
    EXPECT_EQ(h.reserve[1], 1);  // the grenade that was in the magazine is lost
}

// Fire stays held throughout. The first throw refills the magazine from the reserve in the same
// tick, and the 35th tick after it throws the last grenade, which clears the slot.
TEST_F(Weapons, LastGrenadeLeavesAnEmptyHandAndTheNextComesAtOnce) {
    Human& h = armed(WeaponGrenade);
    h.magazine[1] = 1;
    h.reserve[1] = 1;
    h.input = IN_FIRE;
    tick();
    EXPECT_EQ(h.weapon[1], WeaponGrenade);
    EXPECT_EQ(h.magazine[1], 1);
    EXPECT_EQ(h.reserve[1], 0);
    EXPECT_EQ(h.fireCooldown, 35);
    tick(34);
    EXPECT_EQ(h.weapon[1], WeaponGrenade);  // ready again after 35 ticks
    tick();
    EXPECT_EQ(h.weapon[1], WeaponNone);
    EXPECT_EQ(h.magazine[1], 0);
}

TEST_F(Weapons, SniperRifleUnzoomedGoesWideAndZoomedKicksTheView) {
    Human& h = armed(PSG1);
    h.input = IN_FIRE;
    tick();
    EXPECT_EQ(h.recoilSpread, 19);  // set to 20 for the shot, then one point of decay
    for (uint32_t seed = 1; seed <= 30; seed++) {
        resetWorld(1);
        addFloor();
        // Must follow resetWorld, which seeds the generator with 12345 itself; zoomOn is likewise
        // set afterwards because the reset clears it.
        seedGameRand(seed);
        Human& z = armed(PSG1);
        zoomOn = 1;
        z.input = IN_FIRE;
        tick();
        // Pitch starts at 0, so after one shot it is the kick itself, converted from radians. It
        // varies with the seed, so 30 seeds are checked against the range of 2.4 to 3.6 degrees.
        float kickDegrees = z.pitch * 57.29578f;
        EXPECT_GE(kickDegrees, 2.4f - 1e-3f);
        EXPECT_LE(kickDegrees, 3.6f + 1e-3f);
        EXPECT_EQ(z.recoilSpread, 0);
    }
}

TEST_F(Weapons, RecoilWidensTheSpreadWithinTheWeaponsBounds) {
    Human& h = armed(AUG);  // recoil 7, spread 2..18; zoom off, so no view kick
    h.input = IN_FIRE;
    tick();
    EXPECT_EQ(h.recoilSpread, 0 + 7 - 1);
    EXPECT_EQ(h.pitch, 0.0f);
    tick(40);
    // Forty more ticks of held fire bring the spread to its upper bound, not beyond it.
    EXPECT_EQ(h.recoilSpread, 18);
}

TEST_F(Weapons, FireModeSwitchesEvenDuringAReload) {
    Human& h = armed(WeaponGlockSemi);
    h.magazine[1] = 2;
    h.input = IN_RELOAD;
    tick();
    ASSERT_EQ(h.state, Reloading);
    h.input = IN_SWITCH_MODE;
    tick();
    EXPECT_EQ(h.weapon[1], WeaponGlockFull);
    EXPECT_EQ(h.state, Reloading);
    // The input is still set, and the mode flips back: the switch acts on each tick the bit is
    // held, not just on the first press.
    tick();
    EXPECT_EQ(h.weapon[1], WeaponGlockSemi);
}

// The active slot changes on the very tick of the input, but the human stays in Changing for nine
// further ticks and is Ready on the tenth.
TEST_F(Weapons, ChangeTakesTenTicksAndSwapsTheSlot) {
    Human& h = armed(MP5);
    h.input = IN_CHANGE_WEAPON;
    tick();
    h.input = 0;
    EXPECT_EQ(h.activeSlot, 0);
    EXPECT_EQ(h.state, Changing);
    tick(9);
    EXPECT_EQ(h.state, Changing);
    tick();
    EXPECT_EQ(h.state, Ready);
}

TEST_F(Weapons, DroppedWeaponFliesFallsAndGoesToTheLowerSlot) {
    Human& h = armed(MP5);
    h.input = IN_DROP_WEAPON;
    tick();
    EXPECT_EQ(h.weapon[1], WeaponNone);
    EXPECT_EQ(h.magazine[1], 0);
    EXPECT_EQ(outgoingCount(0), 2);  // WeaponDropped and WeaponInHand
    // The relayed drop, as every machine applies it.
    applyWeaponDropped(WeaponDroppedMessage{.x = 0.5f, .y = 1.6f, .z = 0.0f, .yaw = 3.14f, .weapon = MP5, .magazine = 30, .reserve = 60, .moveYaw = 0.0f, .speed = 0.15f, .velY = 0.0f, .itemId = 777});
    ASSERT_EQ(groundWeapons[0].weapon, MP5);
    updateGroundWeapons();
    // Half of speed 0.15 is 0.075; the second half-step is 0.075 * 0.98 = 0.0735, so the first
    // update moves it 0.1485 along +z for moveYaw 0.
    EXPECT_NEAR(groundWeapons[0].z, 0.075f + 0.0735f, 1e-5f);  // two half-steps with drag between
    for (int i = 0; i < 60; i++) updateGroundWeapons();
    EXPECT_EQ(groundWeapons[0].falling, 0);
    EXPECT_LT(groundWeapons[0].y, 0.1f);
    EXPECT_GT(groundWeapons[0].y, 0.0f);

    // Two empty hands in reach on the host: the lower slot takes it.
    resetWorld(0);
    addFloor();
    int a = placeHuman(0.1f, 0.0f, 0.0f, 0.0f, 0, 0);
    int b = placeHuman(-0.1f, 0.0f, 0.0f, 0.0f, 1, 0);
    int armedSlot = placeHuman(0.0f, 0.0f, 0.1f, 0.0f, 0, M92F);
    applyWeaponDropped(WeaponDroppedMessage{.x = 0.0f, .y = 0.05f, .z = 0.0f, .yaw = 0.0f, .weapon = MP5, .magazine = 30, .reserve = 60, .moveYaw = 0.0f, .speed = 0.0f, .velY = 0.0f, .itemId = 778});
    humans[a].state = Reloading;  // not Ready: passed over
    updateGroundWeapons();
    // With a busy reloading and the third human's hand already full, b is the one left who can
    // take the weapon.
    EXPECT_EQ(humans[b].weapon[1], MP5);
    EXPECT_EQ(humans[armedSlot].weapon[1], M92F);
    EXPECT_EQ(groundWeapons[0].weapon, WeaponNone);
}

// The seed alone must fix the whole pattern, so that machines given the same seed get identical
// pellets. The tables are cleared between runs so that each pattern starts at bullet 0 and can be
// compared by index.
TEST_F(Weapons, SameSeedGivesTheSamePellets) {
    int shooter = placeHuman(0.0f, 0.0f, 0.0f, 0.0f, 1, 19);
    spawnPellets(vec3(0, 1.9f, 0), 0.5f, 0.1f, 4242, shooter);
    Bullet first[pelletsPerShot];
    for (int i = 0; i < pelletsPerShot; i++) first[i] = bullets[i];
    EXPECT_EQ(bullets[pelletsPerShot].life, 0);
    clearFxTables();
    spawnPellets(vec3(0, 1.9f, 0), 0.5f, 0.1f, 4242, shooter);
    for (int i = 0; i < pelletsPerShot; i++) {
        EXPECT_EQ(bullets[i].yaw, first[i].yaw);
        EXPECT_EQ(bullets[i].pitch, first[i].pitch);
        EXPECT_EQ(bullets[i].id, first[i].id);
        EXPECT_EQ(bullets[i].power, 24);
        EXPECT_EQ(bullets[i].team, 1);
        EXPECT_EQ(bullets[i].speed, i < 3 ? 9 : 8);
        float off = hypotf(bullets[i].yaw - 0.5f, bullets[i].pitch - 0.1f);
        // The combined yaw and pitch offset from the aim stays within 0.0488 radians, about 2.8
        // degrees.
        EXPECT_LE(off, 0.0488f);
    }
    clearFxTables();
    spawnPellets(vec3(0, 1.9f, 0), 0.5f, 0.1f, 4243, shooter);
    EXPECT_NE(bullets[5].yaw, first[5].yaw);
}

// Seeding with -3 leaves the state set by seed 7 in place, so the next value is still the first
// one of that sequence.
TEST_F(Weapons, PelletGeneratorIgnoresNegativeSeeds) {
    pelletSeed(7);
    int32_t a = pelletNext();
    pelletSeed(7);
    pelletSeed(-3);
    EXPECT_EQ(pelletNext(), a);
    for (int i = 0; i < 1000; i++) {
        int32_t v = pelletNext();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 65535);
    }
}

struct BadRelay {
    int weapon, slot;
};

class RelayChecks : public Weapons, public ::testing::WithParamInterface<BadRelay> {};

TEST_P(RelayChecks, OutOfRangeValuesChangeNothing) {
    const BadRelay& c = GetParam();
    Human& h = armed(MP5);
    // The casts wrap negative values as a byte field would carry them, so -1 arrives as 255.
    applyWeaponInHand(WeaponInHandMessage{.weapon = (uint8_t)c.weapon, .humanSlot = (uint8_t)c.slot});
    applyWeaponDropped(WeaponDroppedMessage{.x = 0, .y = 1, .z = 0, .yaw = 0, .weapon = (uint8_t)c.weapon, .magazine = 1, .reserve = 1, .moveYaw = 0, .speed = 0, .velY = 0, .itemId = 9});
    EXPECT_EQ(h.weapon[1], MP5);
    // A drop names no human, so a bad slot does not matter here: weapon 3 still lands on the
    // ground.
    EXPECT_EQ(groundWeapons[0].weapon, validWeapon(c.weapon) ? c.weapon : WeaponNone);
    // The messages below are bad only through their slot; with a valid slot they could rightly
    // take effect, so those cases end here.
    if (validHumanSlot(c.slot)) return;
    applyShot(ShotMessage{.x = 0, .y = 1.9f, .z = 0, .yaw = 0, .pitch = 0, .speed = 9, .penetration = 0, .team = 1, .life = 40, .power = 40, .shooter = (uint8_t)c.slot, .bulletId = 5}, -1);
    applyGrenadeThrown(GrenadeThrownMessage{.x = 0, .y = 1.9f, .z = 0, .yaw = 0, .pitch = 0, .speed = 0.8f, .fuse = 100, .active = 1, .thrower = (uint8_t)c.slot, .grenadeId = 6}, -1);
    // This slot is passed without a cast, so -1 arrives as a real negative. For weapon 3 the item
    // id matches the drop above, and the weapon must still stay on the ground.
    applyWeaponPickedUp(WeaponPickedUpMessage{.humanSlot = c.slot, .itemId = 9}, -1);
    applyHitReport(HitReportMessage{.x = 0, .y = 1, .z = 0, .damage = 50, .bulletId = 5, .victim = (uint8_t)c.slot, .stops = 1});
    EXPECT_EQ(bullets[0].life, 0);
    EXPECT_EQ(grenades[0].active, 0);
    EXPECT_EQ(h.health, 120);
    EXPECT_EQ(groundWeapons[0].weapon, validWeapon(c.weapon) ? c.weapon : WeaponNone);
}

INSTANTIATE_TEST_SUITE_P(Values, RelayChecks,
                         ::testing::Values(BadRelay{23, 0}, BadRelay{-1, 0}, BadRelay{3, 13},
                                           BadRelay{3, -1}, BadRelay{200, 255}));

// The pick-up message carries only a slot and an item id, so the 12 and 34 rounds must come from
// the matching ground entry, which is emptied. An id that matches nothing leaves the hand empty.
TEST_F(Weapons, PickUpOnTheOwnClientTakesTheRoundsAndChanges) {
    Human& h = armed(0);
    applyWeaponDropped(WeaponDroppedMessage{.x = 0, .y = 0.05f, .z = 0, .yaw = 0, .weapon = MP5, .magazine = 12, .reserve = 34, .moveYaw = 0, .speed = 0, .velY = 0, .itemId = 555});
    applyWeaponPickedUp(WeaponPickedUpMessage{.humanSlot = 0, .itemId = 999}, 0);  // unknown id
    EXPECT_EQ(h.weapon[1], WeaponNone);
    applyWeaponPickedUp(WeaponPickedUpMessage{.humanSlot = 0, .itemId = 555}, 0);
    EXPECT_EQ(h.weapon[1], MP5);
    EXPECT_EQ(h.magazine[1], 12);
    EXPECT_EQ(h.reserve[1], 34);
    EXPECT_EQ(h.state, Changing);
    EXPECT_EQ(groundWeapons[0].weapon, WeaponNone);
}

}  // namespace
