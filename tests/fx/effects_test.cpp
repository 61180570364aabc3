// Sprite effects and wall marks: fading, lifetimes, the pool limit, the draw order.
#include <gtest/gtest.h>

#include "fx/effects.h"
#include "fx/wall_marks.h"
#include "tests/sim/test_level.h"

namespace {

// Tests below address slots by index, such as effects[0] and wallMarks[0], so each one depends on
// SetUp bringing the world back to a known state first.
class Effects : public ::testing::Test {
protected:
    void SetUp() override { resetWorld(1); }
};

struct FadeCase {
    int alpha, fading, life;
    // Number of the updateEffects call after which life must read 0; after each earlier call it
    // must still be nonzero.
    int ticksAlive;
};

class EffectLife : public Effects, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(EffectLife, EndsWhenFadedOrItsLifeRunsOut) {
    const FadeCase& c = GetParam();
    spawnEffect(0, 0, 0, 0, 1, 0, c.alpha, 0, 0, 0, 0, 0, 0, 0, c.fading, c.life, TexSmoke);
    // Runs ticksAlive - 1 updates. With ticksAlive 1 the loop is empty and the single update after
    // it must already end the effect.
    for (int t = 1; t < c.ticksAlive; t++) {
        updateEffects();
        ASSERT_NE(effects[0].life, 0) << "gone after " << t;
    }
    updateEffects();
    EXPECT_EQ(effects[0].life, 0);
}

// With alpha 100 and fading -12, eight ticks leave 4 and the ninth would go below zero, so it ends
// at 9. Alpha 12 reaches exactly 0 on the first tick, and that ends it too. The second and fourth
// cases end by life while alpha is still 200 and about 252.
INSTANTIATE_TEST_SUITE_P(Cases, EffectLife,
                         ::testing::Values(FadeCase{100, -12, 255, 9},
                                           FadeCase{200, 0, 20, 20},
                                           FadeCase{12, -12, 255, 1},
                                           FadeCase{255, -1, 3, 3}));

TEST_F(Effects, MovesSpinsGrowsAndFallsEachTick) {
    // Note the argument order: spin before gravity.
    spawnEffect(1, 2, 3, 0, 1, 0, 200, 0.1f, 0.2f, 0.3f, 0.5f, -0.01f, 0.25f, 3, -2, 50, TexBlood);
    updateEffects();
    const Effect& e = effects[0];
    EXPECT_FLOAT_EQ(e.x, 1.1f);
    // Position moves by the old velocity and gravity is added afterwards: y is 2 + 0.2, not 2 +
    // 0.19.
    EXPECT_FLOAT_EQ(e.y, 2.2f);
    EXPECT_FLOAT_EQ(e.velY, 0.19f);
    EXPECT_FLOAT_EQ(e.angle, 0.5f);
    EXPECT_FLOAT_EQ(e.size, 1.25f);
    EXPECT_EQ(e.darkness, 3);
    EXPECT_EQ(e.alpha, 198);
    EXPECT_EQ(e.life, 49);
}

TEST_F(Effects, SixtySixthEffectIsRefused) {
    for (int i = 0; i < effectCount + 1; i++)
        spawnEffect((float)i, 0, 0, 0, 1, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 255, TexSmoke);
    // Each x equals its slot number, so a surplus request that overwrote a slot would show up as
    // effectCount in it.
    for (int i = 0; i < effectCount; i++) EXPECT_EQ(effects[i].x, (float)i);
    // A freed slot is taken again by the next request.
    effects[10].life = 0;
    spawnEffect(99, 0, 0, 0, 1, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 255, TexSmoke);
    EXPECT_EQ(effects[10].x, 99.0f);
}

TEST_F(Effects, DrawOrderIsFarthestFirstAndLeavesOutWhatIsBehind) {
    // The camera at the origin looks along +z.
    const float depths[] = {5.0f, -0.5f, 0.0f, 12.0f, 5.0f};
    for (float z : depths) spawnEffect(0, 0, z, 0, 1, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 255, TexSmoke);
    sortEffects();
    // Values are slot numbers. Slots 0 and 4 share depth 5 and keep their slot order, and -1 ends
    // the list because slot 1 lies behind the camera.
    const int want[] = {3, 0, 4, 2, -1};
    for (int i = 0; i < 5; i++) EXPECT_EQ(effectOrder[i], want[i]) << i;
    // Turned around, the one behind is the only one in front.
    cameraYaw = 3.14159265f;
    sortEffects();
    EXPECT_EQ(effectOrder[0], 1);
    EXPECT_EQ(effectOrder[1], 2);  // depth 0 counts as drawn
    EXPECT_EQ(effectOrder[2], -1);
}

TEST_F(Effects, WallMarkWaitsItsDelayThenFadesByOne) {
    addWallMark(vec3(0, 1, 0), nullptr, vec3(0, 0, 1), 0.0f, 0.5f, 0.0f, 160, -1, TexBlood, -1, 150);
    // The delay of 150 uses up 150 updates with alpha untouched. Update 151 gives 159, and 159
    // more bring it to 0, which also clears life.
    for (int i = 0; i < 150; i++) updateWallMarks();
    EXPECT_EQ(wallMarks[0].alpha, 160);
    updateWallMarks();
    EXPECT_EQ(wallMarks[0].alpha, 159);
    for (int i = 0; i < 159; i++) updateWallMarks();
    EXPECT_EQ(wallMarks[0].life, 0);
}

TEST_F(Effects, WallMarkAxesLieInTheFaceAndAreAQuarterTurnApart) {
    // The list includes straight up and straight down, where a cross product with the y axis would
    // vanish and give no usable axis.
    const Vec3 normals[] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0.6f, 0, 0.8f}};
    for (Vec3 n : normals) {
        // Emptying the pool puts each new mark into slot 0, which is the one read below.
        clearWallMarks();
        addWallMark(vec3(0, 0, 0), nullptr, n, 2.0f, 0.5f, 0.0f, 100, -1, TexBlood, -1, 1);
        const WallMark& m = wallMarks[0];
        EXPECT_NEAR(dot3(m.axis1, n), 0.0f, 1e-5f);
        EXPECT_NEAR(dot3(m.axis2, n), 0.0f, 1e-5f);
        EXPECT_NEAR(dot3(m.axis1, m.axis2), 0.0f, 1e-5f);
        EXPECT_NEAR(length3(m.axis1), 1.0f, 1e-5f);
    }
}

TEST_F(Effects, SixthWallMarkIsRefused) {
    for (int i = 0; i < wallMarkCount + 1; i++)
        addWallMark(vec3((float)i, 0, 0), nullptr, vec3(0, 0, 1), 0, 0.5f, 0, 100, -1, TexBlood, -1, 5);
    for (int i = 0; i < wallMarkCount; i++) EXPECT_EQ(wallMarks[i].x, (float)i);
}

}  // namespace
