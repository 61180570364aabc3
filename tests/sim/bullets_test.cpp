// Bullets in flight: steps, body zones, penetration, walls, team-mates and robots.
#include <gtest/gtest.h>

#include <cmath>

#include "fx/effects.h"
#include "fx/wall_marks.h"
#include "sim/bullets.h"
#include "tests/sim/test_level.h"

namespace {

constexpr int Robot = 10;

class Bullets : public ::testing::Test {
protected:
    void SetUp() override { resetWorld(0); }
    // A bullet of team 1 flying along +z whose next step lands at (x, y, z).
    int fireAt(float x, float y, float z, int speed, int penetration, int power = 50) {
        int b = spawnBullet(x, y, z - bulletStepLength, 0.0f, 0.0f, speed, 40, power, penetration, 1);
        bullets[b].shooter = 12;
        bullets[b].id = 4711;
        return b;
    }
    int bloodDrops() {
        int n = 0;
        for (const Effect& e : effects)
            if (e.life != 0 && e.texture == TexBlood && e.gravity != 0.0f) n++;
        return n;
    }
};

TEST_F(Bullets, SpeedNineMovesTwoAndAQuarterUnitsPerTick) {
    int b = spawnBullet(1.0f, 2.0f, 3.0f, 0.7f, 0.2f, 9, 40, 40, 0, 0);
    updateBullets();
    float moved = length3(sub3(vec3(bullets[b].x, bullets[b].y, bullets[b].z), vec3(1, 2, 3)));
    EXPECT_NEAR(moved, 2.25f, 1e-5f);
    EXPECT_EQ(bullets[b].life, 39);
    EXPECT_EQ(effects[0].life, 0);  // open space: nothing hit, nothing shown
}

struct ZoneCase {
    float dxz, dy;
    int recoilSpread;  // what the victim's aim is shaken to; 0 for a miss
};

class Zones : public Bullets, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(Zones, BodyZonesMeetAtTheirBounds) {
    int h = placeHuman(0, 0, 0, 0, 0, 0);
    fireAt(GetParam().dxz, GetParam().dy, 0.0f, 1, 0);
    updateBullets();
    EXPECT_EQ(humans[h].recoilSpread, GetParam().recoilSpread);
    EXPECT_EQ(humans[h].health < 120, GetParam().recoilSpread != 0);
    if (GetParam().recoilSpread != 0) {
        EXPECT_EQ(humans[h].lastAttacker, 12);
        // From behind: pi after quantising to 0.01 degree and truncating.
        EXPECT_EQ(humans[h].hitDirection, 179);
    }
}

INSTANTIATE_TEST_SUITE_P(Bounds, Zones,
                         ::testing::Values(ZoneCase{0.1f, 1.9f, 15},   // head
                                           ZoneCase{0.2f, 1.9f, 0},    // beside the head
                                           ZoneCase{0.0f, 2.04f, 0},   // above the head
                                           ZoneCase{0.1f, 1.75f, 15},
                                           ZoneCase{0.2f, 1.05f, 10},  // body from its lower bound
                                           ZoneCase{0.25f, 1.0f, 8},   // legs are wider
                                           ZoneCase{0.26f, 0.5f, 0},
                                           ZoneCase{0.0f, 0.0f, 8}));

struct PenetrationCase {
    int penetration;
    int hurt;  // of the three enemies in a row
};

class Penetration : public Bullets, public ::testing::WithParamInterface<PenetrationCase> {};

TEST_P(Penetration, PassesThroughAsManyBodiesAsItMay) {
    int row[3];
    for (int i = 0; i < 3; i++) row[i] = placeHuman(0, 0, 1.0f + (float)i, 0, 0, 0);
    int b = fireAt(0, 1.4f, 0.0f, 14, GetParam().penetration, 70);
    for (int t = 0; t < 3; t++) updateBullets();
    int hurt = 0;
    for (int h : row) hurt += humans[h].health < 120;
    EXPECT_EQ(hurt, GetParam().hurt);
    EXPECT_EQ(humans[row[0]].health < 120, true);
    EXPECT_EQ(bullets[b].life == 0, GetParam().hurt < 3 || GetParam().penetration == 2);
}

INSTANTIATE_TEST_SUITE_P(Counts, Penetration,
                         ::testing::Values(PenetrationCase{0, 1}, PenetrationCase{1, 2},
                                           PenetrationCase{2, 3}));

TEST_F(Bullets, TeamMatesArePassedThroughUnharmed) {
    int mate = placeHuman(0, 0, 1.0f, 0, 1, 0);
    int enemy = placeHuman(0, 0, 2.0f, 0, 0, 0);
    fireAt(0, 1.4f, 0.0f, 14, 0);
    updateBullets();
    EXPECT_EQ(humans[mate].health, 120);
    EXPECT_LT(humans[enemy].health, 120);
}

TEST_F(Bullets, RobotStopsEveryBulletAndDoesNotBleed) {
    int robot = spawnHuman(0, 0, 1.0f, 0, Robot, 0, -1, -1);
    addBox(-3, 0, 1.8f, 3, 3, 2.0f);  // a wall behind the robot that a splash would mark
    int behind = placeHuman(0, 0, 1.5f, 0, 0, 0);
    int b = fireAt(0, 1.4f, 0.0f, 14, 2, 100);
    updateBullets();
    EXPECT_LT(humans[robot].health, 2500);
    EXPECT_EQ(humans[behind].health, 120);
    EXPECT_EQ(bullets[b].life, 0);
    EXPECT_EQ(bloodDrops(), 0);
    EXPECT_EQ(wallMarks[0].life, 0);
}

TEST_F(Bullets, ThePersonBleedsAndSplashesTheWallBehind) {
    int h = placeHuman(0, 0, 1.0f, 0, 0, 0);
    addBox(-3, 0, 1.8f, 3, 3, 2.0f);
    fireAt(0, 1.4f, 0.0f, 14, 0, 100);  // power above 32: always looks for a wall
    updateBullets();
    EXPECT_LT(humans[h].health, 120);
    EXPECT_EQ(bloodDrops(), 7);  // trunc(100 x 0.07) for the body
    EXPECT_NE(wallMarks[0].life, 0);
    EXPECT_NEAR(wallMarks[0].z, 1.8f - 0.01f, 1e-3f);
}

struct WallCase {
    int penetration;
    int stopSample;  // which sample inside the one-unit wall stops it, 0 = passes
};

class WallPenetration : public Bullets, public ::testing::WithParamInterface<WallCase> {};

TEST_P(WallPenetration, EachSampleInsideTheWallCostsOnePenetration) {
    addBox(-3, 0, 1.0f, 3, 3, 2.0f);
    // Samples at 1.1, 1.35, 1.6, 1.85 lie in the wall.
    int b = spawnBullet(0, 1.4f, 0.85f, 0.0f, 0.0f, 9, 40, 100, GetParam().penetration, 1);
    updateBullets();
    const Bullet& bu = bullets[b];
    if (GetParam().stopSample == 0) {
        EXPECT_NE(bu.life, 0);
        EXPECT_NEAR(bu.z, 0.85f + 2.25f, 1e-4f);
        return;
    }
    EXPECT_EQ(bu.life, 0);
    EXPECT_EQ(bu.penetration, 0);
    EXPECT_NEAR(bu.z, 0.85f + 0.25f * (float)GetParam().stopSample, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Walls, WallPenetration,
                         ::testing::Values(WallCase{0, 1}, WallCase{2, 3}, WallCase{4, 0}));

TEST_F(Bullets, ThinWallBetweenSamplesOnlyTakesPower) {
    addBox(-3, 0, 1.1f, 3, 3, 1.25f);  // thinner than a step, between the samples 1.05 and 1.3
    int b = spawnBullet(0, 1.4f, 0.8f, 0.0f, 0.0f, 2, 40, 100, 0, 1);
    updateBullets();
    EXPECT_NE(bullets[b].life, 0);
    EXPECT_EQ(bullets[b].power, 55);
}

TEST_F(Bullets, ArticlesTakePowerAndBreakOnTheHost) {
    int a = placeArticle(0, 1.4f, 1.0f, 0, 0, 0);  // a can: health 6, reach 0.13
    int b = fireAt(0, 1.4f, 1.0f, 1, 0, 100);
    updateBullets();
    EXPECT_EQ(articles[a].health, articleBreakHealth);
    EXPECT_EQ(bullets[b].power, 70);
}

TEST_F(Bullets, ClientsLeaveBodiesToTheHost) {
    netRole = 1;
    int h = placeHuman(0, 0, 1.0f, 0, 0, 0);
    fireAt(0, 1.4f, 0.0f, 14, 0);
    updateBullets();
    EXPECT_EQ(humans[h].health, 120);
}

TEST_F(Bullets, FullPoolRefusesTheThirtyNinth) {
    for (int i = 0; i < bulletCount; i++) EXPECT_EQ(spawnBullet(0, 0, 0, 0, 0, 1, 40, 1, 0, 0), i);
    EXPECT_EQ(spawnBullet(0, 0, 0, 0, 0, 1, 40, 1, 0, 0), -1);
}

}  // namespace
