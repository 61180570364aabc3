// The real program started as a process: its exit codes, its first log lines
// and its shutdown on a signal.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "tests/support/game_process.h"

// Runs the program as a child process in a directory of its own and judges it from outside, by
// exit code, captured output and, once, by what is left on disk. The codes asserted are 0 for a
// finished request or a stop by signal, 1 for a run that cannot start or loses its connection, and
// 2 for bad options. Where a later step depends on a running host, the test first waits for a log
// line, because starting a process does not mean it is listening yet.
TEST(GameProcess, MissingConfigStopsAPlayerWithTheMessageAndExitsOne) {
    // A bare directory, unlike the run directories of the other tests, so there is no config.dat
    // to open.
    std::filesystem::path dir = freshTempDir("korvane_noconf");
    ASSERT_FALSE(dir.empty());
    GameProcess r = startGame(dir, {"--headless", "--join", "127.0.0.1", "--port", std::to_string(freeLoopbackPort())});
    EXPECT_EQ(waitForExit(r, 10000), 1);
    EXPECT_NE(gameErrors(r).find("config data open failed"), std::string::npos) << gameErrors(r);
}

// A server machine holds the data tree and nothing of a player's.
TEST(GameProcess, DedicatedHostNeedsOnlyTheDataTree) {
    std::filesystem::path dir = freshTempDir("korvane_dataonly");
    ASSERT_FALSE(dir.empty());
    // Only the data tree is linked in, so a host that needed a player's file would fail to start
    // here.
    std::filesystem::create_directory_symlink(std::filesystem::path(KORVANE_RUN_DIR) / "data", dir / "data");
    int port = freeLoopbackPort();
    GameProcess host = startGame(dir, {"--dedicated", "--port", std::to_string(port)});
    ASSERT_TRUE(waitForOutput(host, "start server!\n", 1, 10000)) << gameOutput(host) << gameErrors(host);
    // The player runs in another directory, so a config.dat it writes cannot upset the check on
    // the host's directory at the end.
    std::filesystem::path playerDir = freshRunDir("korvane_run");
    GameProcess player = startGame(playerDir, {"--headless", "--join", "127.0.0.1", "--port", std::to_string(port),
                                               "--name", "alpha"});
    EXPECT_TRUE(waitForOutput(host, "alpha join\n", 1, 10000)) << gameOutput(host);
    // The player goes first: if the host ended before it, the lost connection would make the
    // headless client exit with 1.
    EXPECT_EQ(stopGame(player, SIGINT), 0);
    EXPECT_EQ(stopGame(host), 0) << gameErrors(host);
    // Looked at after the host has ended, so a file written during shutdown would be caught too.
    EXPECT_FALSE(std::filesystem::exists(dir / "config.dat"));
}

TEST(GameProcess, VersionPrintsTheVersionAndExitsZero) {
    std::filesystem::path dir = freshTempDir("korvane_version");
    ASSERT_FALSE(dir.empty());
    GameProcess r = startGame(dir, {"--version"});
    EXPECT_EQ(waitForExit(r, 10000), 0);
    EXPECT_EQ(gameOutput(r), "korvane 1.8\n");
}

TEST(GameProcess, ASecondHostOnATakenPortNamesThePortAndExitsOne) {
    std::filesystem::path dir = freshRunDir("korvane_run");
    ASSERT_FALSE(dir.empty());
    std::string port = std::to_string(freeLoopbackPort());
    // Both hosts share the directory, so each gets its own output files to keep their messages
    // apart.
    GameProcess first = startGame(dir, {"--dedicated", "--port", port}, {"first_out.txt", "first_err.txt"});
    // The first host must hold the port before the second starts, or the second could win it.
    ASSERT_TRUE(waitForOutput(first, "start server!\n", 1, 10000)) << gameErrors(first);
    GameProcess second = startGame(dir, {"--dedicated", "--port", port}, {"second_out.txt", "second_err.txt"});
    EXPECT_EQ(waitForExit(second, 5000), 1);
    EXPECT_NE(gameErrors(second).find("cannot listen on port " + port + ": Address already in use"),
              std::string::npos)
        << gameErrors(second);
    EXPECT_EQ(stopGame(first), 0);
}

TEST(GameProcess, WithoutADisplayAWindowedRunSaysSoOnOneLineAndFails) {
    std::filesystem::path dir = freshRunDir("korvane_run");
    ASSERT_FALSE(dir.empty());
    // Set to empty to override whatever display the machine running the tests has.
    const std::vector<std::string> noDisplay = {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="};
    for (auto args : std::vector<std::vector<std::string>>{{}, {"--join", "127.0.0.1", "--port", "2999"}}) {
        GameProcess r = startGame(dir, args, {}, noDisplay);
        EXPECT_EQ(waitForExit(r, 10000), 1) << "the run did not end by itself";
        std::vector<std::string> lines = outputLines(gameErrors(r));
        // Fatal on failure, since lines[0] is read next and must exist.
        ASSERT_EQ(lines.size(), 1u) << gameErrors(r);
        EXPECT_NE(lines[0].find("--dedicated"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("--headless"), std::string::npos) << lines[0];
    }
}

TEST(GameProcess, MalformedOptionPrintsTheUsageAndExitsTwo) {
    std::filesystem::path dir = freshRunDir("korvane_run");
    ASSERT_FALSE(dir.empty());
    // One unknown option, and one known option whose value is not a number, with a valid option
    // after it.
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
        // A signal sent before the host is up could kill it by default action instead of testing
        // its shutdown.
        ASSERT_TRUE(waitForOutput(r, "wait...\n", 1, 10000)) << gameOutput(r) << gameErrors(r);
        EXPECT_EQ(stopGame(r, sig), 0) << gameErrors(r);
    }
}

TEST(GameProcess, HeadlessClientSaysItIsConnecting) {
    std::filesystem::path dir = freshRunDir("korvane_run");
    ASSERT_FALSE(dir.empty());
    GameProcess r = startGame(dir, {"--headless", "--join", "127.0.0.1", "--port", std::to_string(freeLoopbackPort())});
    EXPECT_TRUE(waitForOutput(r, "connecting...\n", 1, 10000)) << gameOutput(r) << gameErrors(r);
    // Nobody listens there: a client without a window ends with its connection.
    EXPECT_EQ(waitForExit(r, 5000), 1);
    // Compared whole once the process has ended, so a second attempt or any extra line would fail.
    EXPECT_EQ(gameOutput(r), "connecting...\nerror! disconnect\n");
}
