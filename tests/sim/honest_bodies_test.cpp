// Every seated human of a built-in mission moved at once by the real
// movement rules, each at the keys of a script of what a person does (runs
// and walks in every direction with turns, jumps, walking while firing,
// standing), crowding each other from their seats on; each reports its feet
// every sixth tick, as the wire carries them, to the host's bounds. None of
// the reports may be refused: the rules' corners (a body clinging to a
// counter under a low ceiling, one falling close past the edge of a floor,
// one hopping up a long flight of stairs) are the host's to know.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "common/game_state.h"
#include "common/input_state.h"
#include "common/random.h"
#include "sim/human.h"
#include "sim/mission_start.h"
#include "sim/movement.h"
#include "sim/movement_bounds.h"
#include "tests/support/run_directory.h"
#include "world/briefing.h"
#include "world/collision.h"
#include "world/mission_table.h"

namespace {

float onTheWire(float v) { return (float)(int16_t)(int32_t)(v * 50.0f) * 0.02f; }

constexpr int plays = 6;         // of each mission, from its start
constexpr int playTicks = 3000;  // two minutes at 25 ticks a second

struct Script {
    uint32_t seed;
    int action, ticks;
    uint16_t moveKeys, turnKeys;
    int draw(int n) {
        seed = seed * 1103515245u + 12345u;
        return (int)((seed >> 16) % (uint32_t)n);
    }
    uint16_t keys(int tick) {
        if (--ticks <= 0) {
            action = draw(5);
            ticks = 20 + draw(60);
            const uint16_t directions[] = {IN_FORWARD, IN_BACK, IN_STRAFE_LEFT, IN_STRAFE_RIGHT,
                                           IN_FORWARD | IN_STRAFE_LEFT, IN_FORWARD | IN_STRAFE_RIGHT,
                                           IN_BACK | IN_STRAFE_LEFT, IN_BACK | IN_STRAFE_RIGHT};
            moveKeys = directions[draw(8)];
            turnKeys = draw(3) == 0 ? IN_TURN_LEFT : (draw(2) == 0 ? IN_TURN_RIGHT : 0);
        }
        switch (action) {
        case 0: return (uint16_t)(moveKeys | turnKeys);
        case 1: return (uint16_t)(IN_WALK | turnKeys);
        case 2: return (uint16_t)(moveKeys | IN_JUMP);
        case 3: return tick % 3 == 0 ? moveKeys : 0;  // firing, a step now and then
        default: return 0;
        }
    }
};

class HonestBodies : public InRunDirectory<::testing::Test> {
protected:
    int reports = 0, refused = 0;
    // One play of the mission from its start: the humans at the script's
    // keys, their reports judged; the refusals are counted and the first
    // few told.
    void playOnce(int mission, int play) {
        // Each play on its own: the mission start draws from the game's
        // random numbers too.
        seedGameRand(12345u + (uint32_t)play);
        currentMission = mission;
        loadBriefing();
        startMission();
        ASSERT_EQ(running, 1);
        netRole = RoleClient;
        for (int32_t& c : stepCooldown) c = 0;
        clearEntryFaceMemory();
        clearMovementBounds();
        mouseDeltaX = mouseDeltaY = 0;
        Script scripts[humanCount];
        int phase[humanCount];
        int seated = 0;
        for (int i = 0; i < humanCount; i++) {
            scripts[i] = Script{77u + (uint32_t)mission * 1000u + (uint32_t)play * 16u + (uint32_t)i, 0, 0, 0, 0};
            phase[i] = scripts[i].draw(ticksPerReport);
            if (humanAlive(humans[i])) {
                takeMovementBounds(i);
                seated++;
            }
        }
        ASSERT_GT(seated, 1) << missionTable[mission].shortName;
        for (int t = 0; t < playTicks; t++) {
            for (int i = 0; i < humanCount; i++) {
                Human& h = humans[i];
                if (!humanAlive(h)) continue;
                h.input = scripts[i].keys(t);
                moveLocalHuman(i);
                // Out of the level, the host takes the body.
                if (h.y < -10.0f) {
                    h.state = Dead;
                    continue;
                }
                if (t % ticksPerReport != phase[i]) continue;
                float figure;
                MoveVerdict v = judgeReport(i, onTheWire(h.x), onTheWire(h.y), onTheWire(h.z), &figure);
                reports++;
                if (v == MoveAllowed) continue;
                if (++refused <= 5)
                    ADD_FAILURE() << missionTable[mission].shortName << " play " << play << " tick " << t << " human "
                                  << i << ": verdict " << (int)v << " (" << figure << ") at " << h.x << " " << h.y
                                  << " " << h.z;
            }
        }
    }
};

class EveryMission : public HonestBodies, public ::testing::WithParamInterface<int> {};

TEST_P(EveryMission, IsPlayedWithoutARefusal) {
    const int mission = GetParam();
    ASSERT_LT(mission, missionCount);
    for (int play = 0; play < plays; play++) playOnce(mission, play);
    EXPECT_EQ(refused, 0) << "of " << reports;
    EXPECT_GT(reports, plays * playTicks / ticksPerReport) << "hardly anybody moved";
}

INSTANTIATE_TEST_SUITE_P(BuiltInMissions, EveryMission, ::testing::Range(0, builtInMissionCount),
                         [](const ::testing::TestParamInfo<int>& i) { return "Mission" + std::to_string(i.param); });

// Plays, found among many more, in which a body met a corner of the rules.
struct Corner {
    const char* name;
    const char* mission;  // short name
    int play;
};

class Corners : public HonestBodies, public ::testing::WithParamInterface<Corner> {};

TEST_P(Corners, ArePlayedWithoutARefusal) {
    const Corner& k = GetParam();
    int mission = -1;
    for (int i = 0; i < missionCount; i++)
        if (strcmp(missionTable[i].shortName, k.mission) == 0) mission = i;
    ASSERT_GE(mission, 0) << k.mission;
    playOnce(mission, k.play);
    EXPECT_EQ(refused, 0) << "of " << reports;
}

// A body hopping up ALLEY's long stairs is in the air, and higher than
// before, at every report.
INSTANTIATE_TEST_SUITE_P(Found, Corners, ::testing::Values(Corner{"AlleyStairsHoppedUp", "ALLEY_TDM", 234}),
                         [](const ::testing::TestParamInfo<Corner>& i) { return std::string(i.param.name); });

}  // namespace
