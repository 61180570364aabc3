// A match recorded on a real dedicated host with two bot clients, then played
// back by a headless viewer: the viewer logs what the host broadcast.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/bot_match.h"
#include "tests/support/game_process.h"

namespace fs = std::filesystem;

namespace {

// The texts a client logs from the recorded Notice (3) and Chat (5) records.
std::vector<std::string> broadcastTexts(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> texts;
    size_t at = 0;
    while (at + 7 <= bytes.size()) {
        size_t length = (uint8_t)bytes[at + 4] | (size_t)(uint8_t)bytes[at + 5] << 8;
        uint8_t kind = (uint8_t)bytes[at + 6];
        EXPECT_LE(at + 7 + length, bytes.size());
        std::string payload = bytes.substr(at + 7, length);
        // A log line holds 99 characters.
        if (kind == 3 || kind == 5) texts.push_back(std::string(payload.c_str()).substr(0, 99));
        at += 7 + length;
    }
    EXPECT_EQ(at, bytes.size());
    return texts;
}

bool isSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    size_t i = 0;
    for (const std::string& line : whole)
        if (i < part.size() && line == part[i]) i++;
    return i == part.size();
}

class ReplayMatch : public ::testing::Test {
protected:
    fs::path base;
    std::vector<GameProcess> games;

    void SetUp() override {
        if (!fs::exists(fs::path(KORVANE_BINARY_DIR) / "korvane")) GTEST_SKIP() << "no korvane program";
        base = fs::temp_directory_path() / ("korvane_replay_match_" + std::to_string(getpid()));
    }
    void TearDown() override {
        for (GameProcess& g : games) stopGame(g);
        if (!HasFailure() && !base.empty()) fs::remove_all(base);
    }
};

TEST_F(ReplayMatch, PlaybackLogsWhatTheRecordingHostBroadcast) {
    int port = freeLoopbackPort();
    ASSERT_NE(port, 0);
    ASSERT_EQ(startDedicatedHost(games, base, port, {"--max-players", "4", "--time-limit", "4"}), "");
    GameProcess& host = games[0];
    typeLine(host, "rec");
    ASSERT_TRUE(waitForOutput(host, "record start"));
    ASSERT_EQ(joinSimpleBots(games, base, port, {"alpha", "bravo"}), "");
    GameProcess& hostNow = games[0];
    typeLine(hostNow, "say good luck");
    typeLine(hostNow, "start 0");
    ASSERT_TRUE(waitForOutput(hostNow, "START - ")) << gameOutput(hostNow);
    for (int waited = 0; waited < 300; waited++) {
        std::string log = gameOutput(hostNow);
        if (log.find("time is up!") != std::string::npos || log.find("team was wiped out") != std::string::npos)
            break;
        usleep(100000);
    }
    typeLine(hostNow, "say well played");
    typeLine(hostNow, "rec");
    ASSERT_TRUE(waitForOutput(hostNow, "record end")) << gameOutput(hostNow);
    typeLine(hostNow, "quit");
    EXPECT_EQ(waitForExit(hostNow), 0);

    std::vector<std::string> broadcast = broadcastTexts(base / "host" / "replay.dat");
    ASSERT_GE(broadcast.size(), 4u);
    EXPECT_TRUE(std::regex_match(broadcast.front(), std::regex(R"(<\d{4}-\d\d/\d\d-\d\d:\d\d start of record>)")))
        << broadcast.front();
    EXPECT_TRUE(std::regex_match(broadcast.back(), std::regex(R"(<\d{4}-\d\d/\d\d-\d\d:\d\d end of record>)")))
        << broadcast.back();
    // The host logged everything it broadcast, in the same order.
    std::vector<std::string> hostLines = outputLines(gameOutput(hostNow));
    std::vector<std::string> hostBroadcast(broadcast.begin() + 1, broadcast.end() - 1);
    EXPECT_TRUE(isSubsequence(hostBroadcast, hostLines)) << gameOutput(hostNow);
    EXPECT_TRUE(isSubsequence({"alpha join", "bravo join", "<server>:good luck", "<server>:well played"},
                              broadcast));

    fs::path viewerDir = makeRunDir(base / "viewer");
    ASSERT_FALSE(viewerDir.empty());
    fs::copy_file(base / "host" / "replay.dat", viewerDir / "replay.dat");
    games.push_back(startGame(viewerDir, {"r", "--headless"}));
    GameProcess& viewer = games.back();
    EXPECT_EQ(waitForExit(viewer, 60000), 0) << gameOutput(viewer);

    std::vector<std::string> lines = outputLines(gameOutput(viewer));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), "replay start");
    EXPECT_EQ(lines.back(), "replay end");
    std::vector<std::string> replayed;
    int starts = 0;
    for (size_t i = 1; i + 1 < lines.size(); i++) {
        // A mission start is the one line the viewer adds of its own.
        if (lines[i].rfind("START - ", 0) == 0) {
            starts++;
            continue;
        }
        replayed.push_back(lines[i]);
    }
    EXPECT_EQ(replayed, broadcast);
    EXPECT_EQ(starts, 1);
}

// A recording begun five seconds into a match is kept under replays/ and,
// played with --replay, shows that match: its mission starts for the viewer,
// with the match clock where the recording began.
TEST_F(ReplayMatch, ARecordingStartedInTheMatchPlaysBackTheMatch) {
    fs::path kept;
    std::string recorded =
        recordThreeSecondsOfAMatch(games, base, {"--max-players", "4", "--time-limit", "60"}, &kept);
    ASSERT_EQ(recorded, "");
    EXPECT_EQ(readText(kept), readText(base / "host" / "replay.dat"));

    fs::path viewerDir = makeRunDir(base / "viewer");
    ASSERT_FALSE(viewerDir.empty());
    fs::create_directories(viewerDir / "replays");
    fs::copy_file(kept, viewerDir / "replays" / kept.filename());
    std::string file = "replays/" + kept.filename().string();
    games.push_back(startGame(viewerDir, {"--headless", "--replay", file}));
    GameProcess& viewer = games.back();
    EXPECT_EQ(waitForExit(viewer, 60000), 0) << gameOutput(viewer);
    EXPECT_NE(gameOutput(viewer).find("START - "), std::string::npos) << "the match never started for the viewer\n"
                                                                      << gameOutput(viewer);
    EXPECT_NE(gameOutput(viewer).find("time remaining: "), std::string::npos) << "the viewer has no clock";
}

// A kept file that holds no record (what a copy killed midway left before
// copies were renamed into place) is refused with its name and exit code 1.
TEST_F(ReplayMatch, AnEmptyOrDamagedReplayIsRefusedAndTheRunFails) {
    fs::path viewerDir = makeRunDir(base / "viewer");
    ASSERT_FALSE(viewerDir.empty());
    fs::create_directories(viewerDir / "replays");
    { std::ofstream empty(viewerDir / "replays" / "empty.dat", std::ios::binary); }
    {
        std::ofstream damaged(viewerDir / "replays" / "damaged.dat", std::ios::binary);
        damaged << std::string("\0\0\0\0\xff\xff\x05", 7) << "junk";
    }
    for (const char* name : {"replays/empty.dat", "replays/damaged.dat"}) {
        games.push_back(startGame(viewerDir, {"--headless", "--replay", name}));
        EXPECT_EQ(waitForExit(games.back(), 10000), 1) << name << gameOutput(games.back());
        EXPECT_EQ(gameErrors(games.back()), std::string("replay ") + name + " is empty or damaged\n");
        EXPECT_EQ(gameOutput(games.back()).find("replay start"), std::string::npos) << gameOutput(games.back());
    }
}

// A host with --record-matches records each match whole, without a word.
TEST_F(ReplayMatch, AHostThatRecordsEveryMatchKeepsEachOne) {
    int port = freeLoopbackPort();
    ASSERT_NE(port, 0);
    ASSERT_EQ(startDedicatedHost(games, base, port, {"--max-players", "4", "--time-limit", "3", "--record-matches"}),
              "");
    ASSERT_EQ(joinSimpleBots(games, base, port, {"alpha", "bravo"}), "");
    GameProcess& host = games[0];
    typeLine(host, "start 0");
    // Two matches: the rotation starts the next one after the first.
    ASSERT_TRUE(waitForOutput(host, "record end", 2, 40000)) << gameOutput(host);
    typeLine(host, "quit");
    EXPECT_EQ(waitForExit(host), 0);
    EXPECT_GE(countOf(gameOutput(host), "record start"), 2);
    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(base / "host" / "replays")) kept.push_back(e.path());
    ASSERT_GE(kept.size(), 2u);
    for (const fs::path& p : kept) {
        std::string bytes = readText(p);
        // Each begins with its text record, then what a viewer needs.
        ASSERT_GT(bytes.size(), 40u);
        size_t first = 7 + ((uint8_t)bytes[4] | (size_t)(uint8_t)bytes[5] << 8);
        EXPECT_EQ((uint8_t)bytes[first + 6], 4) << p << ": the session table";
    }
}

}  // namespace
