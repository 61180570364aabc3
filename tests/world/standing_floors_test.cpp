/*
 * Checks which heights at a given x and z a human can stand on. The tests build small levels from
 * boxes and ramps, then ask for solid spans, the vertical stretches filled by blocks, or for
 * floors, the span tops that are level enough and have room for a body. The last test does the
 * same on real missions and compares the floors with where the seated humans were placed. The
 * blocks are global, so the fixture clears them before and after each test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "common/game_state.h"
#include "sim/human.h"
#include "sim/mission_start.h"
#include "tests/support/block_box.h"
#include "tests/support/run_directory.h"
#include "world/block_geometry.h"
#include "world/briefing.h"
#include "world/mission_table.h"
#include "world/seat_table.h"
#include "world/standing_floors.h"

namespace {

// Boxes in world units.
void addBoxW(float x0, float y0, float z0, float x1, float y1, float z1) {
    // Blocks are kept in file units, ten to a world unit. The geometry is rebuilt after each box
    // because the queries work on the built form and would otherwise miss the new block.
    blocks[blockCount++] = boxBlock(x0 * 10, y0 * 10, z0 * 10, x1 * 10, y1 * 10, z1 * 10);
    buildBlockGeometry();
}

// A box whose top rises from yLow at x0 to yHigh at x1.
void addRampW(float x0, float y0, float z0, float x1, float yLow, float yHigh, float z1) {
    Block b = boxBlock(x0 * 10, y0 * 10, z0 * 10, x1 * 10, yHigh * 10, z1 * 10);
    // The box is made at full height first, then the two top corners on the low side are pulled
    // down.
    b.cornerY[0] = b.cornerY[3] = yLow * 10;  // corners 0 and 3 lie at x0
    blocks[blockCount++] = b;
    buildBlockGeometry();
}

class StandingFloors : public ::testing::Test {
protected:
    // Each test begins with a slab 40 units wide whose top is at y 0. Clearing first lets a test
    // call this again inside a loop.
    void SetUp() override {
        clearBlockGeometry();
        addBoxW(-20, -1, -20, 20, 0, 20);
    }
    void TearDown() override { clearBlockGeometry(); }
    int floors(float x, float z, StandingFloor* out) { return standingFloorsAt(x, z, out, maxStandingFloors); }
};

TEST_F(StandingFloors, SolidSpansMergeWhereNoBodyFitsBetween) {
    addBoxW(6, 1.5f, 0, 10, 2, 4);   // a shelf over the ground
    addBoxW(6, 2, 0, 10, 2.5f, 4);   // and a box standing on it: one solid
    addBoxW(6, 4, 0, 10, 4.2f, 4);   // a slab higher up
    SolidSpan s[8];
    // The two touching boxes become one span from 1.5 to 2.5. The gaps of 1.5 below and above it
    // stay gaps, though too low for a body, so three spans remain.
    ASSERT_EQ(solidSpansAt(8, 2, s, 8), 3);
    EXPECT_NEAR(s[0].bottom, -1.0f, 1e-4f);
    EXPECT_NEAR(s[0].top, 0.0f, 1e-4f);
    EXPECT_NEAR(s[1].bottom, 1.5f, 1e-4f);
    EXPECT_NEAR(s[1].top, 2.5f, 1e-4f);
    EXPECT_NEAR(s[1].topNormalY, 1.0f, 1e-4f);
    EXPECT_NEAR(s[2].top, 4.2f, 1e-4f);
    // A smaller capacity cuts the list and the return value, so the caller's array is not overrun.
    EXPECT_EQ(solidSpansAt(8, 2, s, 2), 2);  // the count asked for at most
    EXPECT_EQ(solidSpansAt(30, 2, s, 8), 0);
    // Of the three only the slab's top has room for a body: 1.5 lies between the others.
    StandingFloor f[maxStandingFloors];
    ASSERT_EQ(planeFloorsAt(8, 2, f, maxStandingFloors), 1);
    EXPECT_NEAR(f[0].y, 4.2f, 1e-4f);
}

TEST_F(StandingFloors, OpenGroundHasOneFloorAtItsTop) {
    StandingFloor f[maxStandingFloors];
    ASSERT_EQ(floors(3, 4, f), 1);
    EXPECT_NEAR(f[0].y, 0.0f, 1e-4f);
    EXPECT_NEAR(f[0].normalY, 1.0f, 1e-4f);
    // With nothing overhead the headroom is a huge number, so it can be compared with a body's
    // height without a special case.
    EXPECT_GT(f[0].headroom, 1e8f);
    EXPECT_EQ(floors(25, 0, f), 0) << "beyond the level there is nothing to stand on";
}

TEST_F(StandingFloors, StoreysAreListedLowestFirstWhenABodyFitsBetween) {
    addBoxW(0, 2.5f, 0, 4, 3, 4);  // a platform with 2.5 of room under it
    addBoxW(6, 1.5f, 0, 10, 2, 4);  // a shelf too low to stand under
    StandingFloor f[maxStandingFloors];
    ASSERT_EQ(floors(2, 2, f), 2);
    EXPECT_NEAR(f[0].y, 0.0f, 1e-4f);
    EXPECT_NEAR(f[0].headroom, 2.5f, 1e-3f);
    EXPECT_NEAR(f[1].y, 3.0f, 1e-4f);
    // The room of 1.5 under the shelf rules out the ground there, while the 2.5 under the platform
    // is enough for both floors to count.
    ASSERT_EQ(floors(8, 2, f), 1);
    EXPECT_NEAR(f[0].y, 2.0f, 1e-4f) << "only the shelf's top is a floor";
}

TEST_F(StandingFloors, OverlappingSolidsGiveTheTopOfTheHigher) {
    addBoxW(0, -0.5f, 0, 4, 1, 4);
    addBoxW(1, 0.5f, 1, 3, 1.3f, 3);
    StandingFloor f[maxStandingFloors];
    // At (2, 2) the boxes overlap between 0.5 and 1, so they act as one solid up to 1.3. At (0.5,
    // 0.5) only the first is present and its top at 1.0 counts.
    ASSERT_EQ(floors(2, 2, f), 1);
    EXPECT_NEAR(f[0].y, 1.3f, 1e-4f);
    ASSERT_EQ(floors(0.5f, 0.5f, f), 1);
    EXPECT_NEAR(f[0].y, 1.0f, 1e-4f);
}

TEST_F(StandingFloors, RampsBelowFiftyDegreesAreFloorsSteeperOnesAreNot) {
    struct Case { float rise; bool standable; };
    // Over 2 units a rise of 2 is 45 degrees and one of 2.5 about 51, so these two lie on either
    // side of the limit.
    const Case cases[] = {{1.0f, true}, {2.0f, true}, {2.5f, false}, {4.0f, false}};  // over 2 units
    for (const Case& c : cases) {
        SetUp();
        // The ramp starts at -0.5, inside the ground slab. No gap is left beneath it, so a ramp
        // that is too steep gives no floor at all.
        addRampW(0, -0.5f, 0, 2, 0.0f, c.rise, 4);
        StandingFloor f[maxStandingFloors];
        int n = floors(1, 2, f);
        float slope = atanf(c.rise / 2.0f) * 57.29578f;
        if (c.standable) {
            ASSERT_EQ(n, 1) << slope << " degrees";
            // x 1 is halfway along the ramp, so the surface there is at half the rise.
            EXPECT_NEAR(f[0].y, c.rise / 2, 1e-3f);
            EXPECT_NEAR(f[0].normalY, cosf(atanf(c.rise / 2.0f)), 1e-3f);
        } else {
            EXPECT_EQ(n, 0) << slope << " degrees slides a human off";
        }
    }
}

TEST_F(StandingFloors, AFloorInsideAWallOrUnderALowBeamIsNone) {
    addBoxW(0, 0, 0, 1, 3, 1);        // a pillar: its top at 3 is the only floor
    addBoxW(4, 1.0f, -2, 5, 1.2f, 2);  // a beam through the body's height
    StandingFloor f[maxStandingFloors];
    ASSERT_EQ(floors(0.5f, 0.5f, f), 1);
    EXPECT_NEAR(f[0].y, 3.0f, 1e-4f);
    ASSERT_EQ(floors(4.5f, 0, f), 1);
    EXPECT_NEAR(f[0].y, 1.2f, 1e-4f) << "the beam's top, not the ground under it";
    EXPECT_TRUE(floorNear(4.5f, 1.2f, 0, 0.05f));
    // 0.6 lies between ground and beam top, more than 0.05 from either.
    EXPECT_FALSE(floorNear(4.5f, 0.6f, 0, 0.05f));
}

TEST(StandingFloorsEmpty, NoLevelNoFloors) {
    clearBlockGeometry();
    StandingFloor f[maxStandingFloors];
    EXPECT_EQ(standingFloorsAt(0, 0, f, maxStandingFloors), 0);
    // A position that is not a number must give no floors as well.
    EXPECT_EQ(planeFloorsAt(NAN, 0, f, maxStandingFloors), 0);
    float b[6];
    EXPECT_FALSE(levelBounds(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]));
}

// The parameter is the mission's index in the table. The real data files are needed, hence the run
// directory.
class StandingFloorsOfMissions : public InRunDirectory<::testing::TestWithParam<int>> {};

// Every seat's human stands on one of the floors found under it.
TEST_P(StandingFloorsOfMissions, EverySeatIsOnAFoundFloor) {
    currentMission = GetParam();
    loadBriefing();
    startMission();
    // A file that failed to open would have set running to 0, and the seats would then prove
    // nothing.
    ASSERT_EQ(running, 1);
    for (int i = 0; i < seatCount; i++) {
        int slot = getSeat(i);
        if (slot < 0) continue;
        const Human& h = humans[slot];
        StandingFloor f[maxStandingFloors];
        int n = standingFloorsAt(h.x, h.z, f, maxStandingFloors);
        bool on = false;
        // One matching floor is enough, since a seat may be on any storey. Humans start slightly
        // above their point, so the heights need not be equal.
        for (int k = 0; k < n; k++) on = on || fabsf(f[k].y - h.y) < 0.1f;
        EXPECT_TRUE(on) << "seat " << slot << " at " << h.x << " " << h.y << " " << h.z;
    }
}

INSTANTIATE_TEST_SUITE_P(AllRows, StandingFloorsOfMissions, ::testing::Range(0, missionCount));

}  // namespace
