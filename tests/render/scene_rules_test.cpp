#include <gtest/gtest.h>

#include <cmath>

#include "common/game_state.h"
#include "common/input_state.h"
#include "common/settings_table.h"
#include "render/models.h"
#include "render/renderer.h"
#include "render/scene_rules.h"
#include "sim/cameras.h"
#include "sim/human.h"
#include "world/weapon_table.h"

namespace {

TEST(LegPoses, RunAndWalkCyclesUseTheInBetweenFrames) {
    const int expected[21] = {1, 56, 2, 51, 3, 52, 4, 53, 5, 54, 6, 55, 7, 50, 17, 47, 18, 48, 19, 49, 20};
    for (int f = 0; f <= 20; f++) EXPECT_EQ(legPoseModel(f), expected[f]) << "frame " << f;
    // Frames the table does not know stand still rather than index past it.
    EXPECT_EQ(legPoseModel(21), 1);
    EXPECT_EQ(legPoseModel(-1), 1);
    EXPECT_EQ(legPoseModel(255), 1);
}

TEST(LegPoses, EveryGeneratedSlotSitsBetweenTheTwoPosesItBlends) {
    // In the cycles the generated frame comes right after its first pose and
    // right before its second one.
    for (const InBetweenFrame& f : inBetweenFrames) {
        int at = -1;
        for (int frame = 1; frame <= 20; frame++)
            if (legPoseModel(frame) == f.target) at = frame;
        ASSERT_GT(at, 0) << "slot " << int(f.target);
        int first = at <= 12 ? 1 : 13, last = at <= 12 ? 12 : 20;
        int before = at == first ? last : at - 1;
        int after = at == last ? first : at + 1;
        EXPECT_EQ(legPoseModel(before), f.a) << "slot " << int(f.target);
        EXPECT_EQ(legPoseModel(after), f.b) << "slot " << int(f.target);
    }
}

TEST(SkyFog, SixColoursThenBlack) {
    EXPECT_EQ(skyFogColour(0), 0xFF0F0F0Fu);
    EXPECT_EQ(skyFogColour(1), 0xFF3C5A50u);
    EXPECT_EQ(skyFogColour(5), 0xFF5A3728u);
    EXPECT_EQ(skyFogColour(6), 0xFF000000u);
    EXPECT_EQ(skyFogColour(9), 0xFF000000u);
    EXPECT_EQ(skyFogColour(-1), 0xFF000000u);
}

}  // namespace

namespace {

constexpr float degree = 3.14159265f / 180.0f;

// The field-of-view setting is the horizontal angle at 4:3; the projection
// takes the vertical one it makes. Its default is the 65 degrees upright the
// scene always had, to the bit; a scope's angle is its own.
TEST(SceneFieldOfView, TheSettingsHorizontalAngleMakesTheVerticalOne) {
    float kept = fieldOfViewDegrees;
    int32_t keptZoom = zoomOn;
    zoomOn = 0;
    fieldOfViewDegrees = (float)settingDefaults[SetFieldOfView].number;
    EXPECT_EQ(sceneFieldOfView(), 65.0f * degree);
    for (float horizontal : {60.0f, 90.0f, 110.0f}) {
        fieldOfViewDegrees = horizontal;
        double expected = 2.0 * atan(tan(horizontal * 3.14159265358979 / 360.0) * 0.75);
        EXPECT_NEAR(sceneFieldOfView(), expected, 1e-6) << horizontal;
    }
    EXPECT_LT(sceneFieldOfView(), 110.0f * degree) << "narrower upright than across";
    int32_t scoped = -1;
    for (int32_t w = 1; w < weaponCount && scoped < 0; w++)
        if (weaponTable[w].scope == 1) scoped = w;
    ASSERT_GE(scoped, 0);
    Human keptHuman = humans[localSlot];
    humans[localSlot].weapon[handSlot(humans[localSlot])] = (int8_t)scoped;
    zoomOn = 1;
    int32_t keptView = firstPersonView;
    firstPersonView = 1;
    EXPECT_EQ(sceneFieldOfView(), 30.0f * degree);
    humans[localSlot] = keptHuman;
    firstPersonView = keptView;
    zoomOn = keptZoom;
    fieldOfViewDegrees = kept;
}

}  // namespace
