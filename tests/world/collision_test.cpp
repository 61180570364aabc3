#include <gtest/gtest.h>

#include <cmath>

#include "common/random.h"
#include "level_files.h"
#include "world/block_geometry.h"
#include "world/collision.h"

namespace {

// One box from (0, 0, 0) to (1, 1, 1) world units: faces 0 +y, 1 -y, 2 -z,
// 3 +x, 4 +z, 5 -x.
class CollisionTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        loadBlocks({boxBlock(0, 0, 0, 10, 10, 10)});
    }
};

TEST_F(CollisionTest, PointsOnFacePlanesAreNotInside) {
    struct Case {
        const char* what;
        Vec3 p;
        bool inside;
    } cases[] = {
        {"interior", {0.5f, 0.5f, 0.5f}, true},
        {"near a corner", {0.01f, 0.99f, 0.01f}, true},
        {"on the top plane", {0.3f, 1.0f, 0.4f}, false},
        {"on the +x plane", {1.0f, 0.2f, 0.7f}, false},
        {"at the centre of a face", {0.5f, 0.0f, 0.5f}, false},
        {"above", {0.5f, 1.2f, 0.5f}, false},
        {"beside", {-0.1f, 0.5f, 0.5f}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pointInBlocks(c.p), c.inside) << c.what;
        EXPECT_EQ(findBlockAt(c.p, 0, nullptr), c.inside ? 0 : -1) << c.what;
    }
}

TEST_F(CollisionTest, NoBlocksAnswersNoEverywhere) {
    loadBlocks({});
    Vec3 hit{7, 7, 7};
    float x = 0.5f, y = 0.5f, z = 0.5f;
    EXPECT_FALSE(pointInBlocks(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(findBlockAt(Vec3{0.5f, 0.5f, 0.5f}, 3, nullptr), -1);
    EXPECT_FALSE(segmentBlocked(Vec3{-5, 0.5f, 0.5f}, Vec3{5, 0.5f, 0.5f}));
    EXPECT_EQ(segmentNearestHit(Vec3{-5, 0.5f, 0.5f}, Vec3{5, 0.5f, 0.5f}, &hit), -1);
    EXPECT_EQ(hit.x, 7);
    EXPECT_FALSE(slideAgainstBlocks(Vec3{0.5f, 0.5f, 0.5f}, x, y, z, 2, 2, 2, 0, 0));
    EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(y, 0.5f);
    EXPECT_EQ(z, 0.5f);
}

TEST_F(CollisionTest, SegmentEnteringThroughFace2HitsItOnItsPlane) {
    Vec3 hit{};
    Vec3 a{0.4f, 0.6f, -0.5f}, b{0.45f, 0.5f, 0.5f};
    EXPECT_EQ(segmentNearestHit(a, b, &hit), 2);
    EXPECT_NEAR(hit.z, 0.0f, 1e-6);
    EXPECT_GT(hit.x, 0.4f);
    EXPECT_LT(hit.x, 0.45f);
    EXPECT_TRUE(segmentBlocked(a, b));
}

TEST_F(CollisionTest, SegmentEndingOnThePlaneCountsTheFace) {
    Vec3 hit{};
    EXPECT_EQ(segmentNearestHit(Vec3{0.5f, 0.5f, -1}, Vec3{0.5f, 0.5f, 0}, &hit), 2);
    EXPECT_EQ(hit.z, 0.0f);
    // Ending a hair short of the plane enters nothing.
    EXPECT_EQ(segmentNearestHit(Vec3{0.5f, 0.5f, -1}, Vec3{0.5f, 0.5f, -0.01f}), -1);
}

TEST_F(CollisionTest, SegmentStartingInsideAndLeavingReportsNothing) {
    Vec3 a{0.5f, 0.5f, 0.5f}, b{0.5f, 0.5f, 3};
    EXPECT_EQ(segmentNearestHit(a, b), -1);
    EXPECT_FALSE(segmentBlocked(a, b));
    // Grazing along a face is no entry either.
    EXPECT_FALSE(segmentBlocked(Vec3{-1, 1.0f, 0.5f}, Vec3{2, 1.0f, 0.5f}));
}

TEST_F(CollisionTest, SegmentAcrossTwoBlocksHitsTheNearerOne) {
    loadBlocks({boxBlock(30, 0, 0, 40, 10, 10), boxBlock(0, 0, 0, 10, 10, 10)});
    Vec3 hit{};
    // From +x toward -x: block 0 (x 3..4) is nearer than block 1 (x 0..1).
    EXPECT_EQ(segmentNearestHit(Vec3{6, 0.5f, 0.5f}, Vec3{-2, 0.5f, 0.5f}, &hit), faceIdOf(0, 3));
    EXPECT_NEAR(hit.x, 4.0f, 1e-5);
    EXPECT_EQ(segmentNearestHit(Vec3{-2, 0.5f, 0.5f}, Vec3{6, 0.5f, 0.5f}, &hit), faceIdOf(1, 5));
    EXPECT_NEAR(hit.x, 0.0f, 1e-5);
}

TEST_F(CollisionTest, OverlappingBlocksAnswerWithTheHigherIndex) {
    loadBlocks({boxBlock(0, 0, 0, 10, 10, 10), boxBlock(5, 0, 0, 15, 10, 10), boxBlock(40, 0, 0, 50, 10, 10)});
    EXPECT_EQ(findBlockAt(Vec3{0.7f, 0.5f, 0.5f}, 1, nullptr), 1);
    EXPECT_EQ(findBlockAt(Vec3{0.2f, 0.5f, 0.5f}, 1, nullptr), 0);
}

TEST_F(CollisionTest, EntryFaceIsTheFaceSeenLastFromOutside) {
    struct Case {
        Vec3 outside;
        int face;
    } cases[] = {
        {{1.5f, 0.5f, 0.5f}, 3}, {{-0.5f, 0.5f, 0.5f}, 5}, {{0.5f, 1.5f, 0.5f}, 0},
        {{0.5f, 0.5f, -0.5f}, 2}, {{0.5f, 0.5f, 1.5f}, 4},
    };
    int slot = 40;
    for (const Case& c : cases) {
        EXPECT_EQ(findBlockAt(c.outside, slot, nullptr), -1);
        int entry = -1;
        EXPECT_EQ(findBlockAt(Vec3{0.5f, 0.5f, 0.5f}, slot, &entry), 0);
        EXPECT_EQ(entry, c.face);
        // Another probe slot keeps its own memory.
        EXPECT_EQ(findBlockAt(Vec3{0.5f, 0.5f, 0.5f}, slot + 1, &entry), 0);
        EXPECT_EQ(entry, 0);
    }
    // Probe slots outside the table are answered without memory.
    int entry = -1;
    EXPECT_EQ(findBlockAt(Vec3{0.5f, 0.5f, 0.5f}, probeSlotCount, &entry), 0);
    EXPECT_EQ(entry, 0);
    EXPECT_EQ(findBlockAt(Vec3{0.5f, 0.5f, 0.5f}, -1, &entry), 0);
}

// Enters the block from outside, as a body probe would over two ticks.
static bool slideInto(int slot, Vec3 from, Vec3 to, float& x, float& y, float& z, int mode) {
    findBlockAt(from, slot, nullptr);
    x = to.x;
    y = to.y;
    z = to.z;
    return slideAgainstBlocks(to, x, y, z, from.x, from.y, from.z, slot, mode);
}

TEST_F(CollisionTest, SlideStraightIntoAFaceStaysAtThePreviousPosition) {
    float x, y, z;
    ASSERT_TRUE(slideInto(50, Vec3{1.1f, 0.5f, 0.5f}, Vec3{0.9f, 0.5f, 0.5f}, x, y, z, 0));
    EXPECT_NEAR(x, 1.1f, 1e-6);
    EXPECT_NEAR(y, 0.5f, 1e-6);
    EXPECT_NEAR(z, 0.5f, 1e-6);
}

TEST_F(CollisionTest, GrazingSlideMovesAlongTheFace) {
    float x, y, z;
    ASSERT_TRUE(slideInto(51, Vec3{1.05f, 0.5f, 0.3f}, Vec3{0.95f, 0.5f, 0.6f}, x, y, z, 0));
    EXPECT_FALSE(pointInBlocks(x, y, z));
    EXPECT_GE(x, 1.0f);
    EXPECT_GT(z, 0.45f);  // kept most of its motion along the face
}

TEST_F(CollisionTest, ASlideOutThroughTheRememberedFaceGoesNoFartherThanTheMove) {
    // A side probe that swings into the block (it reaches out from the body
    // in the direction of the move) while the body itself moves away from
    // the face the probe last saw: the move leads out through that face, at
    // 10, 45 and 80 degrees from its normal. The slide may not carry the
    // body beyond its own move (it once went up to tens of times as far).
    int slot = 55;
    for (float degrees : {10.0f, 45.0f, 80.0f}) {
        findBlockAt(Vec3{1.5f, 0.5f, 0.5f}, slot, nullptr);  // in front of the +x face
        float a = degrees * 0.017453293f, step = 0.1f;
        const float ox = 1.6f, oy = 0.5f, oz = 0.5f;
        float x = ox + step * cosf(a), y = oy, z = oz + step * sinf(a);
        ASSERT_TRUE(slideAgainstBlocks(Vec3{0.9f, 0.5f, 0.5f}, x, y, z, ox, oy, oz, slot, 0));
        float moved = sqrtf((x - ox) * (x - ox) + (y - oy) * (y - oy) + (z - oz) * (z - oz));
        EXPECT_LE(moved, step * 1.0001f) << degrees << " degrees";
        EXPECT_FALSE(pointInBlocks(x, y, z));
        slot++;
    }
}

TEST_F(CollisionTest, VerticalModesTreatTheMovedHeight) {
    // A diagonal move into the +x face slides back out to x 1.1015, changing
    // the height by 0.0387 along the way.
    struct Case {
        int mode;
        float fromY, toY, expectY;
    } cases[] = {
        {0, 0.5f, 0.4f, 0.4613f},  // the slid height
        {1, 0.5f, 0.4f, 0.4f},     // ended above the moved height: lowered to it
        {1, 0.4f, 0.5f, 0.4387f},  // ended below it: kept
        {2, 0.5f, 0.4f, 0.4f},     // the moved height in every case
        {2, 0.4f, 0.5f, 0.5f},
    };
    int slot = 60;
    for (const Case& c : cases) {
        float x, y, z;
        ASSERT_TRUE(slideInto(slot++, Vec3{1.1f, c.fromY, 0.5f}, Vec3{0.9f, c.toY, 0.5f}, x, y, z, c.mode));
        EXPECT_NEAR(y, c.expectY, 2e-4) << "mode " << c.mode;
        EXPECT_NEAR(x, 1.10154f, 2e-4) << "mode " << c.mode;
    }
}

TEST_F(CollisionTest, ModeTwoKeepsTheMovedHeightWhenPutBack) {
    // A second block holds the slid position, so the body goes back to where
    // it was; mode 2 still takes the moved height.
    loadBlocks({boxBlock(0, 0, 0, 10, 10, 10), boxBlock(10, 0, 0, 13, 10, 10)});
    const float expectY[3] = {0.5f, 0.4f, 0.4f};
    for (int mode = 0; mode < 3; mode++) {
        float x, y, z;
        ASSERT_TRUE(slideInto(70 + mode, Vec3{1.1f, 0.5f, 0.5f}, Vec3{0.9f, 0.4f, 0.5f}, x, y, z, mode));
        EXPECT_EQ(x, 1.1f) << mode;
        EXPECT_EQ(z, 0.5f) << mode;
        EXPECT_NEAR(y, expectY[mode], 1e-6) << mode;
    }
}

// The band masks only skip work: every answer must equal a test of every
// block's faces without them.
TEST_F(CollisionTest, BandMasksNeverHideABlock) {
    std::vector<Block> list;
    seedGameRand(7);
    for (int i = 0; i < 40; i++) {
        float x = (float)(gameRand() % 400 - 200), z = (float)(gameRand() % 400 - 200);
        float y = (float)(gameRand() % 40 - 20);
        list.push_back(boxBlock(x, y, z, x + 5 + gameRand() % 60, y + 5 + gameRand() % 30, z + 5 + gameRand() % 60));
    }
    loadBlocks(list);
    int insideCount = 0;
    for (int i = 0; i < 3000; i++) {
        Vec3 p{(gameRand() % 5000 - 2500) * 0.01f, (gameRand() % 800 - 400) * 0.01f,
               (gameRand() % 5000 - 2500) * 0.01f};
        bool brute = false, nearFace = false;
        for (const Block& b : list) {
            float lo[3] = {b.cornerX[0] * 0.1f, b.cornerY[4] * 0.1f, b.cornerZ[0] * 0.1f};
            float hi[3] = {b.cornerX[1] * 0.1f, b.cornerY[0] * 0.1f, b.cornerZ[2] * 0.1f};
            float v[3] = {p.x, p.y, p.z};
            bool in = true;
            for (int k = 0; k < 3; k++) {
                in &= v[k] > lo[k] && v[k] < hi[k];
                nearFace |= fabsf(v[k] - lo[k]) < 1e-3f || fabsf(v[k] - hi[k]) < 1e-3f;
            }
            brute |= in;
        }
        if (nearFace) continue;  // within rounding of a plane
        insideCount += brute;
        EXPECT_EQ(pointInBlocks(p), brute) << p.x << " " << p.y << " " << p.z;
        Vec3 q{p.x + 0.3f, p.y - 0.7f, p.z + 0.2f};
        EXPECT_EQ(segmentBlocked(p, q), segmentNearestHit(p, q) >= 0);
    }
    EXPECT_GT(insideCount, 50);  // the sample does reach into blocks
}

}  // namespace
