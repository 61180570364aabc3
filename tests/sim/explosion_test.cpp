// Grenade explosions: damage at the two body points, walls, reach and the dying.
#include <gtest/gtest.h>

#include "sim/grenades.h"
#include "sim/health.h"
#include "sim/humans.h"
#include "tests/sim/test_level.h"

namespace {

class Explosion : public ::testing::Test {
protected:
    void SetUp() override { resetWorld(0); }
    // A grenade of thrower 7 exploding at p.
    void explodeAt(Vec3 p) {
        int g = spawnGrenade(p.x, p.y, p.z, 0, 0, 0, 100, 1);
        ASSERT_GE(g, 0);
        grenades[g].thrower = 7;
        explodeGrenade(g);
        EXPECT_EQ(grenades[g].active, 0);
    }
    // A robot, so that no single blast is lethal-looking in the numbers.
    Human& target() { return humans[spawnHuman(0, 0, 0, 0, 10, 0, -1, -1)]; }
};

struct BlastCase {
    Vec3 at;
    int loss;
};

class BlastDamage : public Explosion, public ::testing::WithParamInterface<BlastCase> {};

TEST_P(BlastDamage, TakesTheSumOfTheTwoBodyPoints) {
    Human& h = target();
    int before = h.health;
    explodeAt(GetParam().at);
    EXPECT_EQ(before - h.health, GetParam().loss);
}

INSTANTIATE_TEST_SUITE_P(
    Points, BlastDamage,
    ::testing::Values(BlastCase{{0, 1.8f, 0}, 171},     // at the head point: 105 + 66
                      BlastCase{{0, 0.2f, 0}, 167},     // at the feet point: 85 + 82
                      BlastCase{{7.5f, 0.2f, 0}, 0},    // exactly at the reach of the feet point
                      BlastCase{{7.4f, 0.2f, 0}, 1},    // 0.1 inside it; the head is out of reach
                      BlastCase{{0, 9.3f, 0}, 0},       // exactly at the reach of the head point
                      BlastCase{{0, 9.2f, 0}, 1}));

TEST_F(Explosion, WallSparesOnlyThePointItHides) {
    // A thin slab at height 0.9..1.1 between a blast below and one above.
    addBox(-3, 0.9f, -3, 3, 1.1f, 3);
    Human& h = target();
    int before = h.health;
    explodeAt(vec3(0, 0.2f, 0));  // feet point only: 85
    EXPECT_EQ(before - h.health, 85);
    before = h.health;
    explodeAt(vec3(0, 1.8f, 0));  // head point only: 105
    EXPECT_EQ(before - h.health, 105);
}

TEST_F(Explosion, PushesAwayAndRecordsTheThrowerAndDirection) {
    Human& h = target();
    explodeAt(vec3(3.0f, 1.0f, 0.0f));
    EXPECT_LT(h.velX, 0.0f);
    EXPECT_EQ(h.lastAttacker, 7);
    EXPECT_NEAR(h.hitDirection, 90, 1);  // toward +x in the yaw convention
}

TEST_F(Explosion, DyingBodyIsHurtAgainButDiesOnce) {
    Human& h = humans[placeHuman(0, 0, 0, 0, 0, 0)];
    h.state = Dying;
    h.stateTimer = 0;
    for (int i = 0; i < 5; i++) updateHumans();
    int before = h.health;
    explodeAt(vec3(0, 1.8f, 0));
    EXPECT_LT(h.health, before);
    EXPECT_EQ(h.state, Dying);
    for (int i = 0; i < 10; i++) updateHumans();
    EXPECT_EQ(h.state, Dying);
    updateHumans();
    EXPECT_EQ(h.state, Dead);
    // The dead are left alone.
    before = h.health;
    explodeAt(vec3(0, 1.8f, 0));
    EXPECT_EQ(h.health, before);
}

TEST_F(Explosion, HitDirectionNeverHoldsMinus180) {
    for (int i = -2000; i <= 2000; i++) {
        int d = hitDirectionOf((float)i * 0.00628318f);
        ASSERT_GE(d, -179) << i;
        ASSERT_LE(d, 180) << i;
    }
}

TEST_F(Explosion, HostBreaksArticlesInReach) {
    int a = placeArticle(2.0f, 0.0f, 0.0f, 0.0f, 0, 0);  // a can: health 6
    int far = placeArticle(20.0f, 0.0f, 0.0f, 0.0f, 1, 0);
    explodeAt(vec3(0, 0, 0));
    EXPECT_EQ(articles[a].health, articleBreakHealth);
    EXPECT_EQ(articles[far].health, articleTypes[1].health);
}

}  // namespace
