// A real client, its program run headless, in a match on a host running in
// this process with three scripted players: when the host says its human
// died it watches its living team-mate, and the next when he falls; one who
// joins during the match watches it too. The client says whom it watches in
// its log, which a headless run writes on its standard output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <deque>
#include <thread>
#include <vector>

#include "common/data_path.h"
#include "common/game_state.h"
#include "match/host_match.h"
#include "net/host_state.h"
#include "net/session_table.h"
#include "sim/human.h"
#include "tests/session/session_harness.h"
#include "tests/support/game_process.h"
#include "world/mission_table.h"

namespace fs = std::filesystem;

namespace {

class WatchAfterDeath : public ::testing::Test {
protected:
    fs::path base;
    std::deque<GameProcess> games;  // held by reference while more start
    void SetUp() override {
        if (!fs::exists(fs::path(KORVANE_BINARY_DIR) / "korvane")) GTEST_SKIP() << "no korvane program";
        base = freshTempDir("korvane_watch");
        ASSERT_FALSE(base.empty());
        setDataDirectory(KORVANE_RUN_DIR "/data");
        ASSERT_TRUE(startTestHost(6, 100000));
    }
    void TearDown() override {
        for (GameProcess& g : games) stopGame(g);
        stopTestHost();
        gameState = MissionSelect;
        clearHumans();
        setDataDirectory("");
        if (!HasFailure() && !base.empty()) fs::remove_all(base);
    }
    GameProcess& startClient(const std::string& name) {
        fs::path dir = makeRunDir(base / name);
        EXPECT_FALSE(dir.empty());
        games.push_back(startGame(dir, {"--headless", "--join", "127.0.0.1", "--port",
                                        std::to_string(testHostPort()), "--name", name}));
        return games.back();
    }
    // Host ticks at the game's pace, the scripted players reading, until the
    // client's output holds the text or ten seconds pass.
    bool tickUntilSaid(const std::vector<ScriptedClient*>& scripted, GameProcess& game, const std::string& text) {
        for (int t = 0; t < 330; t++) {
            runTicks(scripted, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(29));
            if (gameOutput(game).find(text) != std::string::npos) return true;
        }
        return false;
    }
    static int entryNamed(const char* name) {
        for (int e = 0; e < sessionCount; e++)
            if (sessionTable[e].active && strncmp(sessionTable[e].name, name, sizeof sessionTable[e].name) == 0)
                return e;
        return -1;
    }
};

TEST_F(WatchAfterDeath, AFallenClientWatchesItsLivingTeamMatesAndOneWhoJoinsLateWatchesToo) {
    ScriptedClient a, b, c;
    std::vector<ScriptedClient*> scripted = {&a, &b, &c};
    const char* names[] = {"alpha", "bravo", "charlie"};
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(scripted[i]->connectTo(testHostPort()));
        scripted[i]->sendJoin(names[i]);
    }
    GameProcess& watcher = startClient("watcher");
    for (int t = 0; t < 400 && entryNamed("watcher") < 0; t++) {
        runTicks(scripted, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(entryNamed("watcher"), 0) << gameOutput(watcher);
    for (const char* n : names) ASSERT_GE(entryNamed(n), 0) << n;

    currentMission = 0;
    startMatch();
    ASSERT_EQ(gameState, Playing);
    ASSERT_TRUE(tickUntilSaid(scripted, watcher, "START - ")) << gameOutput(watcher);
    int own = entryHuman(entryNamed("watcher"));
    ASSERT_GE(own, 0);
    int team = humans[own].team;
    int mate = -1;
    for (const char* n : names) {
        int h = entryHuman(entryNamed(n));
        if (h >= 0 && humans[h].team == team) mate = h;
    }
    ASSERT_GE(mate, 0) << "two a side: the watcher has a team-mate";
    const char* mateName = sessionTable[humans[mate].controller].name;
    EXPECT_EQ(gameOutput(watcher).find("watching "), std::string::npos) << "watching while alive";

    // The host decides: the watcher is shot dead.
    humans[own].health = 0;
    ASSERT_TRUE(tickUntilSaid(scripted, watcher, std::string("watching ") + mateName)) << gameOutput(watcher);

    // One who joins now watches the match, either team.
    GameProcess& late = startClient("latecomer");
    ASSERT_TRUE(tickUntilSaid(scripted, late, "please wait for next game")) << gameOutput(late);
    ASSERT_TRUE(tickUntilSaid(scripted, late, "watching ")) << gameOutput(late);
    EXPECT_EQ(entryHuman(entryNamed("latecomer")), -1) << "the latecomer was given a human";

    // The team-mate falls too: nobody of the team is left, the camera flies.
    humans[mate].health = 0;
    ASSERT_TRUE(tickUntilSaid(scripted, watcher, "free camera")) << "watcher said:\n" << gameOutput(watcher);
    std::string said = gameOutput(watcher);
    EXPECT_LT(said.find(std::string("watching ") + mateName), said.find("free camera"));
}

}  // namespace
