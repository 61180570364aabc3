#include <gtest/gtest.h>

#include "render/models.h"
#include "render/scene_rules.h"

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
