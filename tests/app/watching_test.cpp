// A player whose human lies dead watches the living players of his team
// from their eyes: the fire key steps on, the jump key frees the camera.
// Watching places the camera only; no table of the world changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/watching.h"
#include "chat/message_log.h"
#include "common/units.h"
#include "net/session_table.h"
#include "sim/watch_camera.h"
#include "tests/sim/test_level.h"

namespace {

struct World {
    std::vector<uint8_t> bytes;
    static World now() {
        World w;
        auto add = [&w](const void* p, size_t n) {
            const uint8_t* b = (const uint8_t*)p;
            w.bytes.insert(w.bytes.end(), b, b + n);
        };
        add(humans, sizeof humans);
        add(groundWeapons, sizeof groundWeapons);
        add(articles, sizeof articles);
        return w;
    }
};

class Watching : public ::testing::Test {
protected:
    uint8_t fire = 0, jump = 0, forward = 0;
    void SetUp() override {
        resetWorld(RoleClient);
        replayMode = ReplayOff;
        resetWatching();
        stopWatching();
        clearLog();
        for (int e = 0; e < sessionCount; e++) snprintf(sessionTable[e].name, sizeof sessionTable[e].name, "p%d", e);
        configImage[CfgFire] = 1;
        configImage[CfgJump] = 2;
        configImage[CfgForward] = 3;
        fire = boundKey(CfgFire);
        jump = boundKey(CfgJump);
        forward = boundKey(CfgForward);
        ASSERT_NE(fire, 0);
        ASSERT_NE(jump, 0);
        ASSERT_NE(fire, jump);
    }
    void TearDown() override {
        for (SessionEntry& e : sessionTable) e = SessionEntry{};
        resetWatching();
        replayMode = ReplayOff;
        netRole = 0;
    }
    // Slot 0 is his own, fallen; 1 an enemy; 2 and 4 team-mates alive, 3 one dead.
    void fallenPlayerAmongOthers() {
        struct Seat { float x, z, yaw; int team; HumanState state; };
        const Seat seats[] = {{0, 0, 0, 0, Dead},   {5, 1, 1.0f, 1, Ready}, {-3, 7, 2.0f, 0, Ready},
                              {4, 4, 0, 0, Dead},   {9, -2, -1.0f, 0, Reloading}};
        for (const Seat& s : seats) {
            int slot = placeHuman(s.x, 0.0f, s.z, s.yaw, s.team, 0);
            ASSERT_GE(slot, 0);
            humans[slot].state = s.state;
            humans[slot].pitch = 0.1f * (float)slot;
        }
        localSlot = 0;
    }
    // One tick: the keys given are down this tick and were up before.
    void tick(std::initializer_list<uint8_t> pressed = {}, std::initializer_list<uint8_t> held = {}) {
        memcpy(keysBefore, keysNow, sizeof keysNow);
        memset(keysNow, 0, sizeof keysNow);
        for (uint8_t k : held) keysBefore[k] = keysNow[k] = 0x80;
        for (uint8_t k : pressed) {
            keysBefore[k] = 0;
            keysNow[k] = 0x80;
        }
        watchTheMatch(true);
    }
    static void expectAtTheEyesOf(int slot) {
        const Human& h = humans[slot];
        EXPECT_EQ(watchedSlot, slot);
        EXPECT_NEAR(cameraX, h.x + 0.01f * sinf(h.yaw) * cosf(h.pitch), 1e-4f) << "slot " << slot;
        EXPECT_NEAR(cameraY, h.y + 1.9f + 0.01f * sinf(h.pitch), 1e-4f) << "slot " << slot;
        EXPECT_NEAR(cameraZ, h.z + 0.01f * cosf(h.yaw) * cosf(h.pitch), 1e-4f) << "slot " << slot;
        EXPECT_EQ(cameraYaw, h.yaw);
        EXPECT_EQ(cameraPitch, h.pitch);
    }
};

TEST_F(Watching, AFallenPlayerWatchesHisLivingTeamMatesAndStepsWithFire) {
    fallenPlayerAmongOthers();
    World before = World::now();
    tick();
    expectAtTheEyesOf(2);
    tick({fire});
    expectAtTheEyesOf(4);  // past the dead one, and never the enemy
    tick({}, {fire});      // held, not pressed again
    expectAtTheEyesOf(4);
    tick({fire});
    expectAtTheEyesOf(2);  // round again
    EXPECT_EQ(World::now().bytes, before.bytes) << "watching changed a table of the world";
}

TEST_F(Watching, TheWatchedOneIsSeenThroughHisFallThenTheNextIsTaken) {
    fallenPlayerAmongOthers();
    tick();
    ASSERT_EQ(watchedSlot, 2);
    humans[2].state = Dying;
    tick();
    expectAtTheEyesOf(2);
    humans[2].state = Dead;
    tick();
    expectAtTheEyesOf(4);
    // The last one falls too: nobody of the team is left, the camera flies.
    humans[4].state = Dead;
    float x = cameraX, z = cameraZ;
    tick();
    EXPECT_EQ(watchedSlot, -1);
    tick({fire});
    EXPECT_EQ(watchedSlot, -1);
    // The free camera, with no key and no mouse, stays where the last view left it.
    EXPECT_EQ(cameraX, x);
    EXPECT_EQ(cameraZ, z);
    // One who stands up again (the next mission's start) is watched at once.
    humans[4].state = Ready;
    tick();
    expectAtTheEyesOf(4);
}

TEST_F(Watching, JumpFreesTheCameraWhereFireFliesFasterAndJumpAgainWatches) {
    fallenPlayerAmongOthers();
    tick();
    tick({fire});
    ASSERT_EQ(watchedSlot, 4);
    World before = World::now();
    float eyeX = cameraX, eyeY = cameraY, eyeZ = cameraZ;
    tick({jump});
    EXPECT_EQ(watchedSlot, -1);
    EXPECT_EQ(watchingFree, 1);
    // The free camera starts a step behind the watched one's eyes, so that
    // it shows him, and flies along the view.
    const Human& h = humans[4];
    Vec3 view = directionFromAngles(h.yaw, h.pitch);
    EXPECT_NEAR(cameraX, eyeX - 1.4f * view.x, 1e-4f);
    EXPECT_NEAR(cameraY, eyeY - 1.4f * view.y, 1e-4f);
    EXPECT_NEAR(cameraZ, eyeZ - 1.4f * view.z, 1e-4f);
    float x = cameraX, y = cameraY, z = cameraZ;
    tick({forward});
    EXPECT_NEAR(cameraX, x + 0.16f * view.x, 1e-4f);
    EXPECT_NEAR(cameraY, y + 0.16f * view.y, 1e-4f);
    EXPECT_NEAR(cameraZ, z + 0.16f * view.z, 1e-4f);
    x = cameraX, y = cameraY, z = cameraZ;
    tick({fire}, {forward});
    EXPECT_EQ(watchedSlot, -1) << "fire flies faster in the free camera";
    EXPECT_NEAR(cameraZ, z + 0.32f * view.z, 1e-4f);
    tick({jump});
    expectAtTheEyesOf(4);
    EXPECT_EQ(World::now().bytes, before.bytes);
}

// One who joined during the match has no human in it: he watches anybody.
TEST_F(Watching, OneWithoutAHumanInTheMatchWatchesEitherTeam) {
    fallenPlayerAmongOthers();
    localSlot = 12;  // the slot of no player: Empty
    ASSERT_EQ(humans[12].state, Empty);
    tick();
    expectAtTheEyesOf(1);
    tick({fire});
    expectAtTheEyesOf(2);
    tick({fire});
    expectAtTheEyesOf(4);
    tick({fire});
    expectAtTheEyesOf(1);
}

// A playback's viewer is followed by nobody until he asks; the fire and
// jump keys are not his (the free camera's fire flies faster).
TEST_F(Watching, APlaybackFollowsNobodyOnItsOwn) {
    fallenPlayerAmongOthers();
    replayMode = ReplayPlayback;
    localSlot = 12;
    tick({fire});
    tick({jump});
    EXPECT_EQ(watchedSlot, -1);
    watchSlot(2);
    tick();
    expectAtTheEyesOf(2);
    humans[2].state = Dead;
    tick();
    EXPECT_EQ(watchedSlot, 4) << "the followed one fell: the next one alive, of either team";
}

// Each change of whom he watches is logged once, in the watched one's colours.
TEST_F(Watching, TheLogTellsWhomHeWatchesAtEachChange) {
    fallenPlayerAmongOthers();
    auto logged = [] {
        std::vector<std::string> lines;
        for (int i = 0; i < logLineCount; i++) {
            const LogEntry& e = logLines[(logWritePos + i) % logLineCount];
            if (e.length > 0) lines.push_back(e.text);
        }
        return lines;
    };
    tick();
    tick();
    tick({fire});
    tick({jump});
    tick();
    tick({jump});
    EXPECT_EQ(logged(), (std::vector<std::string>{"watching p2", "watching p4", "free camera", "watching p4"}));
    EXPECT_EQ(logLines[(logWritePos + logLineCount - 1) % logLineCount].colour, teamColour(0));
}

TEST_F(Watching, TheNextWatchableSlotSkipsTheFallenAndTheOtherTeam) {
    fallenPlayerAmongOthers();
    const struct { int after, team, expected; } cases[] = {
        {0, 0, 2}, {2, 0, 4}, {4, 0, 2}, {0, 1, 1}, {1, 1, 1}, {-1, -1, 1}, {1, -1, 2}, {12, 0, 2}, {3, 0, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nextWatchableSlot(c.after, c.team), c.expected) << c.after << " team " << c.team;
    for (Human& h : humans)
        if (h.state != Empty) h.state = Dead;
    EXPECT_EQ(nextWatchableSlot(0, -1), -1);
}

}  // namespace
