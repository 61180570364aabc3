/*
 * Builds small levels out of boxes and slopes, turns them into the walk graph and checks which
 * routes the path search finds and whether their edges are walked, jumped or dropped. The graph is
 * one global that route() rebuilds from the geometry present at that moment, so a test adds its
 * blocks first and asks afterwards. Node indices from an earlier route mean nothing once the graph
 * is built again. The last tests cover a level without geometry and the real missions, where the
 * seats of opposing teams must reach each other.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "bot/walk_graph.h"
#include "common/game_state.h"
#include "sim/human.h"
#include "sim/mission_start.h"
#include "tests/sim/test_level.h"
#include "tests/support/run_directory.h"
#include "world/briefing.h"
#include "world/mission_table.h"
#include "world/seat_table.h"

namespace {

// A box whose top rises from yLow at x0 to yHigh at x1 (world units).
void addSlope(float x0, float y0, float z0, float x1, float yLow, float yHigh, float z1) {
    // Both rings list their corners in the same order, so each top corner stands over the bottom
    // corner of the same index. The two corners at x0 take yLow and the two at x1 take yHigh.
    const float top[4][3] = {{x0, yLow, z0}, {x1, yHigh, z0}, {x1, yHigh, z1}, {x0, yLow, z1}};
    const float bottom[4][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}};
    addBlockCorners(top, bottom);
}

// The result of one search: nodes is 0 when there is no way, and jumps and drops count edges of
// those kinds. The path holds indices into walkGraph.nodes and is good only until the next
// buildWalkGraph().
struct Route {
    int nodes;
    int jumps, drops;
    bool throughX(float lo, float hi, float z) const;
    int32_t path[maxWalkPath];
};

// Looks for a path edge that crosses the plane at z with both of its ends between lo and hi in x.
bool Route::throughX(float lo, float hi, float z) const {
    for (int i = 0; i + 1 < nodes; i++) {
        const WalkNode& a = walkGraph.nodes[path[i]];
        const WalkNode& b = walkGraph.nodes[path[i + 1]];
        // The product is negative when the ends lie on opposite sides: for z 5, ends at 4.8 and
        // 5.2 give -0.2 * 0.2 = -0.04. A node exactly on the plane gives 0 and counts too.
        if ((a.z - z) * (b.z - z) <= 0.0f && a.x >= lo && a.x <= hi) return true;
    }
    return false;
}

// The route from the floor at a to the floor at b, on the graph of the level built so far.
Route route(float ax, float ay, float az, float bx, float by, float bz) {
    buildWalkGraph();
    Route r{};
    int from = walkNodeAt(ax, ay, az), to = walkNodeAt(bx, by, bz);
    EXPECT_GE(from, 0) << "no spot at the start";
    EXPECT_GE(to, 0) << "no spot at the goal";
    // EXPECT_GE does not stop the function, so it returns here before a negative index reaches the
    // node array. The zeroed route then reads as no path.
    if (from < 0 || to < 0) return r;
    // Without this a goal on a platform could be matched to the ground below it: for a ledge of
    // 0.6 the height would be 0.6 off, beyond the 0.35 allowed.
    EXPECT_LT(fabsf(walkGraph.nodes[to].y - by), 0.35f) << "the goal's spot is on another floor";
    r.nodes = findWalkPath(from, to, r.path, maxWalkPath);
    // A path of n nodes has n - 1 edges, so an empty path or a single node counts none.
    for (int i = 0; i + 1 < r.nodes; i++) {
        const WalkEdge* e = walkEdgeBetween(r.path[i], r.path[i + 1]);
        EXPECT_NE(e, nullptr);
        if (!e) continue;
        r.jumps += e->kind == WalkJump;
        r.drops += e->kind == WalkDrop;
    }
    return r;
}

class WalkGraphLevels : public ::testing::Test {
protected:
    void SetUp() override {
        resetWorld(1);
        addFloor();  // 80 x 80, top at 0
    }
    void TearDown() override { clearBlockGeometry(); }
    // A platform of height h over x 4..10, z -3..3, walled all round at the
    // ground so that its sides are the only way up.
    void platform(float h) { addBox(4, -1, -3, 10, h, 3); }
};

TEST_F(WalkGraphLevels, StepsOfAStepHeightAreWalkedHigherOnesJumped) {
    struct Case { float height; bool walked; bool reached; };
    // The same platform at three heights: 0.3 is stepped onto, 0.6 needs a jump and 1.5 cannot be
    // reached from the ground.
    const Case cases[] = {{0.3f, true, true}, {0.6f, false, true}, {1.5f, false, false}};
    for (const Case& c : cases) {
        SetUp();
        platform(c.height);
        Route r = route(0, 0, 0, 7, c.height, 0);
        EXPECT_EQ(r.nodes > 0, c.reached) << "ledge " << c.height;
        if (c.reached) {
            EXPECT_EQ(r.jumps == 0, c.walked) << "ledge " << c.height;
        }
        // Down again: a step is walked, a higher ledge dropped from.
        Route back = route(7, c.height, 0, 0, 0, 0);
        // The way down must exist for each height, even for the 1.5 that could not be climbed.
        EXPECT_GT(back.nodes, 0) << "ledge " << c.height;
        EXPECT_EQ(back.jumps, 0);
    }
}

TEST_F(WalkGraphLevels, RampsAreWalkedUpFiftyDegreeSlopesAreNot) {
    struct Case { float run; bool walked; };
    // Up to a platform 2 high over a run of 4 (27 degrees), 2.4 (40), 1.6 (51), 1.0 (63).
    const Case cases[] = {{4.0f, true}, {2.4f, true}, {1.6f, false}, {1.0f, false}};
    for (const Case& c : cases) {
        SetUp();
        platform(2.0f);
        // The slope ends at x 4, where the platform begins, with its top level with it. A platform
        // 2 high is out of reach of a jump, so a route up proves that the slope itself was used.
        addSlope(4.0f - c.run, -0.5f, -1, 4.0f, 0.0f, 2.0f, 1);
        Route up = route(-2, 0, 0, 7, 2.0f, 0);
        EXPECT_EQ(up.nodes > 0, c.walked) << "slope over a run of " << c.run;
        if (c.walked) {
            EXPECT_EQ(up.jumps, 0);
        }
    }
}

TEST_F(WalkGraphLevels, AGapIsJumpedWhenARunningJumpCarriesOver) {
    struct Case { float gap; bool reached; };
    const Case cases[] = {{1.5f, true}, {5.0f, false}};
    for (const Case& c : cases) {
        // Uses resetWorld() and not SetUp(), whose floor would close the gap from below.
        resetWorld(1);
        addBox(-10, -1, -5, 0, 0, 5);           // this side
        addBox(c.gap, -1, -5, c.gap + 10, 0, 5);  // the far side, with nothing between
        Route r = route(-5, 0, 0, c.gap + 5, 0, 0);
        EXPECT_EQ(r.nodes > 0, c.reached) << "gap " << c.gap;
        if (c.reached) {
            EXPECT_GE(r.jumps, 1);
        }
    }
}

TEST_F(WalkGraphLevels, ALedgeIsDroppedFromButNotClimbed) {
    platform(2.5f);
    Route down = route(7, 2.5f, 0, 0, 0, 0);
    EXPECT_GT(down.nodes, 0);
    // At least one edge has to be a drop, which proves that the route goes over the edge. The way
    // back up is then refused, so edges can be one-way.
    EXPECT_GE(down.drops, 1);
    Route up = route(0, 0, 0, 7, 2.5f, 0);
    EXPECT_EQ(up.nodes, 0);
}

TEST_F(WalkGraphLevels, AWallIsPassedThroughItsDoorOnly) {
    // A wall across the level at z 4.9..5.1 with a door x -0.6..0.6.
    addBox(-40, 0, 4.9f, -0.6f, 3, 5.1f);
    // Together the two pieces are 80 long, as wide as the floor, so the door is the only opening.
    addBox(0.6f, 0, 4.9f, 40, 3, 5.1f);
    Route r = route(-10, 0, 0, 10, 0, 10);
    ASSERT_GT(r.nodes, 0);
    EXPECT_TRUE(r.throughX(-0.6f, 0.6f, 5.0f)) << "the path passes the door";
    // Closed: no way round.
    addBox(-0.6f, 0, 4.9f, 0.6f, 3, 5.1f);
    // route() builds the graph anew, so the box that now fills the door counts.
    Route closed = route(-10, 0, 0, 10, 0, 10);
    EXPECT_EQ(closed.nodes, 0);
}

TEST(WalkGraphEmpty, NoLevelNoSpots) {
    resetWorld(1);
    buildWalkGraph();
    EXPECT_EQ(walkGraph.nodeCount, 0);
    EXPECT_EQ(walkNodeAt(0, 0, 0), -1);
    int32_t path[4];
    // With no nodes, 0 and 1 are out of range just as -1 is; the search has to answer 0 for such
    // indices and not read a node.
    EXPECT_EQ(findWalkPath(0, 1, path, 4), 0);
    EXPECT_EQ(findWalkPath(-1, 5, path, 4), 0);
}

class WalkGraphOfMissions : public InRunDirectory<::testing::TestWithParam<int>> {};

TEST_P(WalkGraphOfMissions, EverySeatReachesEverySeatOfTheOtherTeam) {
    currentMission = GetParam();
    loadBriefing();
    startMission();
    // The graph is built from the started mission's level, so the test stops here if the start did
    // not succeed.
    ASSERT_EQ(running, 1);
    buildWalkGraph();
    ASSERT_GT(walkGraph.nodeCount, 0);
    int pairs = 0;
    for (int i = 0; i < seatCount; i++) {
        int a = getSeat(i);
        if (a < 0) continue;
        for (int j = 0; j < seatCount; j++) {
            int b = getSeat(j);
            // Each pair is tried in both directions, since a drop may lead from a to b with no way
            // back from b to a.
            if (b < 0 || humans[b].team == humans[a].team) continue;
            int from = walkNodeAt(humans[a].x, humans[a].y, humans[a].z);
            int to = walkNodeAt(humans[b].x, humans[b].y, humans[b].z);
            ASSERT_GE(from, 0) << "seat " << a;
            ASSERT_GE(to, 0) << "seat " << b;
            EXPECT_TRUE(walkReachable(from, to)) << missionTable[GetParam()].directory << ": seat "
                                                 << a << " to seat " << b;
            pairs++;
        }
    }
    // Without this, a mission with no opposing seats filled would pass without one check.
    EXPECT_GT(pairs, 0);
}

INSTANTIATE_TEST_SUITE_P(AllRows, WalkGraphOfMissions, ::testing::Range(0, missionCount));

}  // namespace
