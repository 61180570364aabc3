// The automatic player's decisions on small fixtures: no level, a handful of
// humans placed by hand.
#include <gtest/gtest.h>

#include <string>

#include "common/game_state.h"
#include "common/input_state.h"
#include "common/random.h"
#include "sim/auto_player.h"
#include "sim/bullets.h"
#include "sim/human.h"
#include "world/block_geometry.h"
#include "world/ground_weapon_table.h"
#include "world/weapon_table.h"

namespace {

const int rifle = 21;  // an automatic weapon of character 0

class AutoPlayer : public ::testing::Test {
protected:
    int self = -1;
    void SetUp() override {
        seedGameRand(12345);
        clearHumans();
        clearBullets();
        clearGroundWeapons();
        blockCount = 0;
        autoMode = AutoIdle;
        autoTarget = 0;
        autoKeys = 0;
        self = spawnHuman(0, 0, 0, 0, 0, 0, rifle, rifle);
        humans[self].pitch = 0;
        localSlot = self;
    }
    int place(float x, float z, int team) {
        int h = spawnHuman(x, 0, z, 0, 0, team, rifle, rifle);
        humans[h].pitch = 0;
        return h;
    }
    // Ticks until the player attacks somebody; the mode is put back to idle
    // after every other decision so that each tick searches again.
    int firstAttackTarget(int ticks) {
        for (int t = 0; t < ticks; t++) {
            autoMode = AutoIdle;
            runAutomaticPlayer();
            if (autoMode == AutoAttack) return autoTarget;
        }
        return -1;
    }
};

TEST_F(AutoPlayer, AttacksAnEnemyInFrontOfIt) {
    int enemy = place(0, 10, 1);
    EXPECT_EQ(firstAttackTarget(3000), enemy);
}

struct NoAttackCase {
    const char* name;
    float x, z;
    int team;
    HumanState state;
};

class AutoPlayerNoAttack : public AutoPlayer, public ::testing::WithParamInterface<NoAttackCase> {};

TEST_P(AutoPlayerNoAttack, NeverTargetsHumansOutOfViewOrOnItsSide) {
    const NoAttackCase& k = GetParam();
    int other = place(k.x, k.z, k.team);
    humans[other].state = k.state;
    EXPECT_EQ(firstAttackTarget(3000), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutoPlayerNoAttack,
    ::testing::Values(NoAttackCase{"TeamMateInFront", 0, 10, 0, Ready},
                      NoAttackCase{"EnemyBehind", 0, -10, 1, Ready},
                      NoAttackCase{"EnemyFarOutside50Degrees", 10, 5, 1, Ready},
                      NoAttackCase{"EnemyTooFar", 0, 39, 1, Ready},
                      NoAttackCase{"EnemyDead", 0, 10, 1, Dead}),
    [](const ::testing::TestParamInfo<NoAttackCase>& i) { return std::string(i.param.name); });

TEST_F(AutoPlayer, WithBothHandsEmptyItFetchesInsteadOfAttacking) {
    place(0, 10, 1);
    humans[self].weapon[0] = humans[self].weapon[1] = 0;
    runAutomaticPlayer();
    EXPECT_EQ(autoMode, AutoFetch);
    EXPECT_EQ(firstAttackTarget(2000), -1);
}

TEST_F(AutoPlayer, FetchWalksToAWeaponLyingAhead) {
    humans[self].weapon[0] = humans[self].weapon[1] = 0;
    int g = placeGroundWeapon(0, 0, 8, 0, rifle, 30, 60, 0, 0, 0);
    ASSERT_GE(g, 0);
    autoMode = AutoFetch;
    autoTarget = -1;
    int forward = 0;
    for (int t = 0; t < 400; t++) {
        runAutomaticPlayer();
        ASSERT_EQ(autoMode, AutoFetch);
        if (autoTarget == g && (humans[self].input & IN_FORWARD)) forward++;
    }
    EXPECT_GT(forward, 0);
}

TEST_F(AutoPlayer, FetchStillSteersInTheTickItsWeaponIsGoneThenForgetsIt) {
    humans[self].weapon[0] = humans[self].weapon[1] = 0;
    int g = placeGroundWeapon(0, 0, 8, 0, rifle, 30, 60, 0, 0, 0);
    ASSERT_GE(g, 0);
    // The same tick twice from the same seed: with the weapon still there and
    // with it picked up by somebody else. The draws must not differ.
    int nextDraw[2];
    for (int gone = 0; gone < 2; gone++) {
        seedGameRand(777);
        groundWeapons[g].weapon = gone ? 0 : rifle;
        humans[self].yaw = 0;
        autoMode = AutoFetch;
        autoTarget = g;
        runAutomaticPlayer();
        EXPECT_TRUE(humans[self].input & IN_FORWARD) << (gone ? "gone" : "there");
        EXPECT_EQ(autoMode, AutoFetch);
        if (gone) { EXPECT_EQ(autoTarget, -1); }
        nextDraw[gone] = gameRand();
    }
    EXPECT_EQ(nextDraw[0], nextDraw[1]) << "the tick drew a different count of random numbers";
}

TEST_F(AutoPlayer, EmptyMagazineWithReserveReloadsEveryTick) {
    int s = humans[self].activeSlot;
    humans[self].magazine[s] = 0;
    humans[self].reserve[s] = 30;
    for (int t = 0; t < 50; t++) {
        if (autoMode == AutoFetch) autoMode = AutoIdle;
        runAutomaticPlayer();
        EXPECT_TRUE(humans[self].input & IN_RELOAD) << "tick " << t;
        EXPECT_FALSE(humans[self].input & IN_DROP_WEAPON);
    }
}

TEST_F(AutoPlayer, WeaponWithoutAnyRoundsIsDropped) {
    int s = humans[self].activeSlot;
    humans[self].magazine[s] = 0;
    humans[self].reserve[s] = 0;
    runAutomaticPlayer();
    EXPECT_TRUE(humans[self].input & IN_DROP_WEAPON);
    EXPECT_FALSE(humans[self].input & IN_RELOAD);
}

TEST_F(AutoPlayer, EmptyHandWithAWeaponInTheOtherSlotChanges) {
    int s = humans[self].activeSlot;
    humans[self].weapon[s] = 0;
    runAutomaticPlayer();
    EXPECT_TRUE(humans[self].input & IN_CHANGE_WEAPON);
    EXPECT_NE(autoMode, AutoFetch);
}

TEST_F(AutoPlayer, WhileAttackingItIgnoresBulletsAndOtherEnemies) {
    int enemy = place(0, 10, 1);
    int other = place(1, 10, 1);
    autoMode = AutoAttack;
    autoTarget = enemy;
    // An enemy bullet right at its eyes in every slot the alert looks at.
    for (int b = 0; b < 12; b++) {
        int i = spawnBullet(0, 1.9f, 0.5f, 0, 0, 1, 40, 10, 0, 1);
        ASSERT_GE(i, 0);
    }
    for (int t = 0; t < 300 && autoMode == AutoAttack; t++) {
        runAutomaticPlayer();
        EXPECT_NE(autoMode, AutoAlert);
        if (autoMode == AutoAttack) { EXPECT_EQ(autoTarget, enemy); }
    }
    (void)other;
}

TEST_F(AutoPlayer, EnemyBulletCloseByTurnsItTowardItsOrigin) {
    // Nobody to attack: the alert is the only thing that can change the mode.
    // Facing +x, so it has to turn left to face +z where the bullet came from.
    humans[self].yaw = 1.5707964f;
    for (int b = 0; b < 12; b++) spawnBullet(0, 1.9f, 1.0f, 3.1415927f, 0, 1, 40, 10, 0, 1);
    bool alerted = false;
    for (int t = 0; t < 200 && !alerted; t++) {
        autoMode = AutoIdle;
        runAutomaticPlayer();
        alerted = autoMode == AutoAlert;
    }
    ASSERT_TRUE(alerted);
    // The bullet flies toward -z, so it came from +z: yaw 0 (or 360) degrees.
    EXPECT_TRUE(autoTarget == 360 || autoTarget == 359 || autoTarget == 0) << autoTarget;
    EXPECT_TRUE(humans[self].input & IN_TURN_LEFT);
    EXPECT_FALSE(humans[self].input & IN_TURN_RIGHT);
}

}  // namespace
