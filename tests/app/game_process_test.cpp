// The real program started as a process: its exit codes, its first log lines
// and its shutdown on a signal or on Escape.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/render/xvfb_display.h"
#include "tests/support/game_process.h"

TEST(GameProcess, MissingConfigShowsTheMessageAndExitsZero) {
    std::filesystem::path dir = freshTempDir("korvane_noconf");
    ASSERT_FALSE(dir.empty());
    GameProcess r = startGame(dir, {"--dedicated", "--port", std::to_string(freeLoopbackPort())});
    EXPECT_EQ(waitForExit(r, 10000), 0);
    EXPECT_NE(gameErrors(r).find("config data open failed"), std::string::npos) << gameErrors(r);
}

TEST(GameProcess, MalformedOptionPrintsTheUsageAndExitsTwo) {
    std::filesystem::path dir = freshRunDir("korvane_run");
    ASSERT_FALSE(dir.empty());
    for (auto args : std::vector<std::vector<std::string>>{{"--bogus"}, {"--port", "x", "--host"}}) {
        GameProcess r = startGame(dir, args);
        EXPECT_EQ(waitForExit(r, 10000), 2);
        EXPECT_NE(gameErrors(r).find("usage: korvane"), std::string::npos);
    }
}

TEST(GameProcess, HeadlessHostWaitsAndStopsCleanlyOnASignal) {
    std::filesystem::path dir = freshRunDir("korvane_run");
    ASSERT_FALSE(dir.empty());
    for (int sig : {SIGTERM, SIGINT}) {
        GameProcess r = startGame(dir, {"--dedicated", "--port", std::to_string(freeLoopbackPort())});
        ASSERT_TRUE(waitForOutput(r, "wait...\n", 1, 10000)) << gameOutput(r) << gameErrors(r);
        EXPECT_EQ(stopGame(r, sig), 1) << gameErrors(r);
    }
}

TEST(GameProcess, HeadlessClientSaysItIsConnecting) {
    std::filesystem::path dir = freshRunDir("korvane_run");
    ASSERT_FALSE(dir.empty());
    GameProcess r = startGame(dir, {"--headless", "--join", "127.0.0.1", "--port", std::to_string(freeLoopbackPort())});
    EXPECT_TRUE(waitForOutput(r, "connecting...\n", 1, 10000)) << gameOutput(r) << gameErrors(r);
    EXPECT_EQ(stopGame(r), 1);
}

// On an X server of its own: pressing keys must not reach other tests' windows.
TEST(GameProcess, WindowOpensAndEscapeQuits) {
    ASSERT_EQ(system("command -v xdotool >/dev/null"), 0) << "xdotool is not installed";
    ASSERT_TRUE(startOwnXServer());
    std::filesystem::path dir = freshRunDir("korvane_run");
    ASSERT_FALSE(dir.empty());
    GameProcess r = startGame(dir, {"--join", "127.0.0.1", "--port", std::to_string(freeLoopbackPort())}, {},
                              {"SDL_AUDIODRIVER=dummy"});
    // Wait for this program's window to be mapped, then press Escape in it.
    // Other tests may have windows on the same display: find ours by its process.
    std::string search = "xdotool search --onlyvisible --pid " + std::to_string(r.pid) +
                         " --name 'Korvane online test'";
    bool found = false;
    for (int i = 0; i < 150 && !found; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        found = system((search + " >/dev/null 2>&1").c_str()) == 0;
    }
    ASSERT_TRUE(found) << "no window appeared";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(system((search + " windowfocus --sync key --delay 100 Escape >/dev/null 2>&1").c_str()), 0);
    EXPECT_EQ(waitForExit(r, 10000), 1) << gameErrors(r);
    stopOwnXServer();
}
