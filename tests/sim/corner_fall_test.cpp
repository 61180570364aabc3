// Inputs recorded from a bot that walked into a corner of a built-in mission
// and died there with nobody firing: the bot's own keys and mouse, played
// back through the movement rules on the real level. A body pressed into
// such a corner once hung at the same spot while its fall speed grew, and
// came down dead when it jumped free; the same keys from a person's hands
// did the same. Now it stays on its feet.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "common/game_state.h"
#include "common/input_state.h"
#include "sim/human.h"
#include "sim/humans.h"
#include "sim/mission_start.h"
#include "tests/sim/test_level.h"
#include "tests/support/run_directory.h"
#include "world/briefing.h"
#include "world/collision.h"
#include "world/mission_table.h"

namespace {

// Ticks in a row with the same keys and horizontal mouse movement (the
// recording's vertical mouse movement was 0 throughout).
struct InputRun {
    int ticks;
    uint16_t keys;
    int8_t mouseX;
};

struct Recording {
    const char* directory;
    const char* where;
    // The human at the first recorded tick: feet, yaw, pitch, speed.
    float x, y, z, yaw, pitch, velX, velY, velZ;
    const InputRun* runs;
    int runCount;
};

// DUEL: from the red lane up to the corner of the middle platform and its
// ramp at (-2.00, 0, -3.34), forward into it, then a jump with a sidestep.
const InputRun duelRuns[] = {
    {4, 0x090, -86}, {1, 0x010, -71}, {1, 0x010, -34}, {1, 0x010, -17}, {1, 0x010, -9}, {1, 0x010, -4},
    {1, 0x010, -2}, {2, 0x010, -1}, {4, 0x010, 0}, {1, 0x010, -1}, {14, 0x010, 0}, {1, 0x010, -13},
    {1, 0x010, -24}, {1, 0x010, -33}, {1, 0x010, -43}, {1, 0x010, -54}, {1, 0x010, -65},
    {1, 0x010, -75}, {1, 0x010, -79}, {1, 0x010, -77}, {1, 0x010, -69}, {1, 0x010, -57},
    {1, 0x080, -86}, {3, 0x090, -86}, {3, 0x050, 86}, {1, 0x010, 86}, {1, 0x010, 54}, {1, 0x010, 13},
    {1, 0x010, -8}, {1, 0x010, -19}, {1, 0x080, -86}, {3, 0x090, -86}, {3, 0x050, 86}, {1, 0x010, 86},
    {1, 0x010, 47}, {1, 0x010, 7}, {1, 0x010, -13}, {1, 0x010, -24}, {1, 0x080, -86}, {3, 0x090, -86},
    {3, 0x050, 86}, {1, 0x010, 86}, {1, 0x010, 30}, {1, 0x010, -2}, {1, 0x010, -17}, {1, 0x010, -25},
    {1, 0x080, -86}, {3, 0x090, -86}, {1, 0x050, 86}, {2, 0x040, 86}, {5, 0x050, 86}, {1, 0x010, 86},
    {1, 0x010, 44}, {1, 0x010, 8}, {1, 0x010, -8}, {1, 0x010, -18}, {1, 0x010, -19}, {1, 0x010, 74},
    {1, 0x010, 34}, {1, 0x010, 13}, {1, 0x010, 3}, {1, 0x010, -3}, {1, 0x010, -7}, {1, 0x010, -9},
    {1, 0x010, -10}, {1, 0x010, -5}, {1, 0x010, -3}, {2, 0x010, -1}, {41, 0x010, 0}, {1, 0x150, 0},
};

// TUNNEL: along the carriageway into the corner of the red portal barrier
// at (-5.0, 0, -44.0), forward against it, a jump, forward again, a jump.
const InputRun tunnelRuns[] = {
    {20, 0x010, 0}, {1, 0x010, 1}, {1, 0x010, 16}, {1, 0x010, 11}, {1, 0x010, 8}, {1, 0x010, 6},
    {1, 0x010, 7}, {1, 0x010, 4}, {1, 0x010, 3}, {3, 0x010, 1}, {37, 0x010, 0}, {1, 0x150, 0},
    {1, 0x150, -6}, {1, 0x150, -12}, {1, 0x150, -6}, {1, 0x150, -3}, {5, 0x150, -1}, {3, 0x150, -2},
    {1, 0x150, -57}, {1, 0x010, -86}, {1, 0x090, -86}, {1, 0x010, -83}, {1, 0x010, -42},
    {1, 0x010, -21}, {1, 0x010, -10}, {1, 0x010, -5}, {1, 0x010, -3}, {2, 0x010, -1}, {56, 0x010, 0},
    {1, 0x150, 0}, {1, 0x150, 86},
};

const Recording recordings[] = {
    {"./data/map9/", "DUEL platform corner", -0x1.c36568p+1f, 0x1.96bd3p-5f, -0x1.167f3ap+3f, -0x1.16697ep+6f,
     -0x1.9ea258p-5f, 0x1.2d80acp-6f, 0x0p+0f, 0x1.b0ac34p-5f, duelRuns, int(sizeof duelRuns / sizeof duelRuns[0])},
    {"./data/map12/", "TUNNEL barrier corner", -0x1.3a5fb4p+2f, 0x1.3f7d22p-5f, -0x1.4393c2p+5f, 0x1.9f36c6p+1f,
     -0x1.9ea258p-5f, -0x1.d45044p-8f, 0x0p+0f, -0x1.1d38d8p-4f, tunnelRuns,
     int(sizeof tunnelRuns / sizeof tunnelRuns[0])},
};

class CornerRecording : public InRunDirectory<::testing::TestWithParam<Recording>> {};

TEST_P(CornerRecording, TheBodyStaysOnItsFeet) {
    const Recording& r = GetParam();
    int mission = -1;
    for (int i = 0; i < missionCount; i++)
        if (strcmp(missionTable[i].directory, r.directory) == 0) mission = i;
    ASSERT_GE(mission, 0) << r.directory;
    currentMission = mission;
    loadBriefing();
    startMission();
    ASSERT_EQ(running, 1);
    // The recording's client: its own human alone in the level.
    netRole = 1;
    localSlot = 0;
    for (int i = 1; i < humanCount; i++) humans[i].state = Empty;
    for (int32_t& c : stepCooldown) c = 0;
    clearEntryFaceMemory();
    mouseScale = 0.1f;
    Human& h = humans[0];
    h.x = r.x, h.y = r.y, h.z = r.z, h.yaw = r.yaw, h.pitch = r.pitch;
    h.velX = r.velX, h.velY = r.velY, h.velZ = r.velZ;
    h.turnRate = h.lookRate = 0.0f;
    int startHealth = h.health;
    int tick = 0;
    float lowestFallSpeed = 0.0f;
    for (int k = 0; k < r.runCount; k++) {
        for (int n = 0; n < r.runs[k].ticks; n++, tick++) {
            h.input = r.runs[k].keys;
            mouseDeltaX = r.runs[k].mouseX;
            mouseDeltaY = 0;
            float ox = h.x, oz = h.z;
            updateHumans();
            // The walk never leaves the floor by more than a jump: a fall
            // speed beyond a jump's own means the body hangs somewhere.
            if (h.velY < lowestFallSpeed) lowestFallSpeed = h.velY;
            ASSERT_LT(hypotf(h.x - ox, h.z - oz), 0.5f) << r.where << ": thrown at tick " << tick;
        }
    }
    mouseDeltaX = 0;
    EXPECT_EQ(h.health, startHealth) << r.where << ": the body came down hurt";
    EXPECT_GT(lowestFallSpeed, -0.25f) << r.where << ": fall speed built up while standing";
    EXPECT_TRUE(humanAlive(h));
}

INSTANTIATE_TEST_SUITE_P(BotRecordings, CornerRecording, ::testing::ValuesIn(recordings));

}  // namespace
