/*
 * Starts each built-in mission from its own data and checks that the level has blocks, points and
 * textured faces, and that its seated humans begin on solid ground with free space above. The
 * parameter is a row of missionTable. The briefing is loaded before the mission starts, and the
 * checks then read the globals both calls leave behind.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "common/game_state.h"
#include "sim/human.h"
#include "sim/mission_start.h"
#include "tests/support/run_directory.h"
#include "world/block_geometry.h"
#include "world/briefing.h"
#include "world/collision.h"
#include "world/mission_table.h"
#include "world/points.h"
#include "world/seat_table.h"

namespace {

// A human stands when all four points of one of its two ground rings lie in
// blocks, as the movement code tests it.
bool stands(const Human& h) {
    // One full ring is enough, but two points from each ring are not: the count restarts for each
    // radius.
    for (float r : {0.015f, 0.05f}) {
        int in = 0;
        for (float a : {h.yaw, h.yaw + 3.1415927f, h.yaw + 1.570796f, h.yaw - 1.570796f})
            in += pointInBlocks(h.x + sinf(a) * r, h.y - 0.05f, h.z + cosf(a) * r);
        if (in == 4) return true;
    }
    return false;
}

class BuiltInMissions : public InRunDirectory<::testing::TestWithParam<int>> {};

TEST_P(BuiltInMissions, LoadsAndEverySeatStands) {
    currentMission = GetParam();
    loadBriefing();
    startMission();
    ASSERT_EQ(running, 1) << missionTable[GetParam()].directory;
    EXPECT_GT(blockCount, 0);
    EXPECT_GT(pointCount, 0);
    int faces = 0;
    for (int k = 0; k < textureSlotCount; k++) faces += slotFaceCount[k];
    EXPECT_GT(faces, 0);
    int seatsFound = 0;
    for (int i = 0; i < seatCount; i++) {
        int slot = getSeat(i);
        // A negative slot means the seat holds no human.
        if (slot < 0) continue;
        ASSERT_TRUE(validHumanSlot(slot));
        seatsFound++;
        const Human& h = humans[slot];
        EXPECT_EQ(h.state, Ready);
        EXPECT_TRUE(stands(h)) << "seat human " << slot << " at " << h.x << " " << h.y << " " << h.z;
        EXPECT_FALSE(pointInBlocks(h.x, h.y + 1.0f, h.z)) << "seat human " << slot << " inside a wall";
    }
    // Without this, a mission with no filled seats would pass the loop unchecked.
    EXPECT_GE(seatsFound, 2);
}

INSTANTIATE_TEST_SUITE_P(AllRows, BuiltInMissions, ::testing::Range(0, builtInMissionCount));

}  // namespace
