// Practice in one step, with the real program in a window on an X server of
// its own: the game starts its own host with the bots, is seated in a match,
// and leaves nothing running however it ends.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/render/xvfb_display.h"
#include "tests/support/game_process.h"
#include "tests/support/poll_until.h"
#include "tests/support/process_tree.h"
#include "tests/support/screen_grab.h"

namespace {

// Runs the real game once per way of ending and checks the processes it leaves behind. The game's
// log shows when the player is seated, the process tree then gives the host and its bots, and the
// chosen ending is applied. The fixture holds one X server for both runs, started before the first
// and stopped after the last.
enum class Ending { EscapeTwice, Killed };

class Practice : public ::testing::TestWithParam<Ending> {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(startOwnXServer()); }
    static void TearDownTestSuite() { stopOwnXServer(); }
};

TEST_P(Practice, ThreeBotsSeatThePlayerWithinFifteenSecondsAndNothingOutlivesTheGame) {
    ASSERT_EQ(system("command -v xdotool >/dev/null"), 0) << "xdotool is not installed";
    std::filesystem::path dir = freshRunDir("korvane_practice");
    ASSERT_FALSE(dir.empty());
    GameProcess game = startGame(dir, {"--practice", "--bots", "3", "--log-file", "game.log"}, {},
                                 {"SDL_AUDIODRIVER=dummy"});
    StoppedAtEnd gameEnds{game};
    std::string log;
    // The log is read afresh at each poll, and the last copy stays in log for the failure messages
    // below.
    bool seated = pollUntil(15000, [&] {
        log = readText(dir / "game.log");
        return log.find("you are RED team") != std::string::npos || log.find("you are BLUE team") != std::string::npos;
    });
    ASSERT_TRUE(seated) << "not in a match within 15 s:\n" << log << gameErrors(game);
    EXPECT_NE(log.find("START - "), std::string::npos) << log;
    // One host, the game's own child, and its three bots.
    std::vector<pid_t> hosts = childrenOf(game.pid);
    // An assertion, not an expectation, because hosts[0] is read next.
    ASSERT_EQ(hosts.size(), 1u) << "the game's children";
    std::vector<pid_t> bots = childrenOf(hosts[0]);
    EXPECT_EQ(bots.size(), 3u) << "the host's children";
    // The pids are taken while the game lives: once a parent has died, its children can no longer
    // be found through it.
    std::vector<pid_t> started = bots;
    started.push_back(hosts[0]);
    if (GetParam() == Ending::EscapeTwice) {
        std::string window;
        pollUntil(10000, [&] { return !(window = findWindowOf(game.pid, "^Korvane$")).empty(); });
        ASSERT_FALSE(window.empty()) << "no game window";
        // The keys go to the focused window, so xdotool waits for the focus first. A run cut off
        // by timeout returns nonzero and fails here.
        EXPECT_EQ(system(("timeout 10 xdotool windowfocus --sync " + window +
                          " key --delay 150 Escape Escape >/dev/null 2>&1").c_str()),
                  0);
        EXPECT_EQ(waitForExit(game, 10000), 0) << gameErrors(game);
    } else {
        // SIGKILL cannot be caught, so the game gets no chance to stop its host itself. The
        // expected status is 128 + 9 = 137.
        EXPECT_EQ(stopGame(game, SIGKILL), 128 + SIGKILL);
    }
    EXPECT_TRUE(allEndWithin(started, 5000)) << "the host or a bot outlived the game";
}

INSTANTIATE_TEST_SUITE_P(Endings, Practice, ::testing::Values(Ending::EscapeTwice, Ending::Killed),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             return info.param == Ending::EscapeTwice ? std::string("EscapeTwice")
                                                                      : std::string("Killed");
                         });

}  // namespace
