// A whole match between real processes on loopback: a dedicated host and
// four clients driven by the automatic player.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "world/block_geometry.h"
#include "world/points.h"
#include "tests/support/block_box.h"
#include "tests/support/game_process.h"

namespace fs = std::filesystem;

namespace {

// The first mission as a small walled arena with two seats per team facing
// each other and a few rifles on the floor, so that bots meet quickly.
void writeArena(const fs::path& missionDir) {
    fs::create_directories(missionDir);
    std::vector<Block> blocks = {
        boxBlock(-200, -10, -200, 200, 0, 200),    // floor
        boxBlock(-210, 0, -210, -200, 40, 210),    // walls
        boxBlock(200, 0, -210, 210, 40, 210),
        boxBlock(-210, 0, -210, 210, 40, -200),
        boxBlock(-210, 0, 200, 210, 40, 210),
    };
    std::ofstream bd(missionDir / "temp.bd1", std::ios::binary);
    std::vector<char> names(blockNamesSize, 0);
    bd.write(names.data(), (std::streamsize)names.size());
    int16_t count = (int16_t)blocks.size();
    bd.write((const char*)&count, 2);
    for (const Block& b : blocks) bd.write((const char*)&b, sizeof b);

    // Twelve seats, six a side facing each other, as every mission has: the
    // host hands seat i to session entry i. Then the two points the seats
    // take character and team from (by their labels 1 and 2), and two rifles with 60 rounds.
    std::vector<Point> points;
    for (int i = 0; i < 12; i++) {
        float x = (float)(i % 6) * 30.0f - 75.0f;
        bool red = i % 2 == 0;
        points.push_back(Point{x, 0, red ? -60.0f : 60.0f, red ? 0.0f : 3.1415927f, 1,
                               (int8_t)(red ? 1 : 2), 0, 0});
    }
    points.push_back(Point{0, 0, 0, 0, 0, 0, 0, 1});
    points.push_back(Point{0, 0, 0, 0, 0, 0, 1, 2});
    points.push_back(Point{0, 5, -20, 0, 2, 21, 60, 3});
    points.push_back(Point{0, 5, 20, 0, 2, 21, 60, 3});
    std::ofstream pd(missionDir / "temp.pd1", std::ios::binary);
    count = (int16_t)points.size();
    pd.write((const char*)&count, 2);
    for (const Point& p : points) pd.write((const char*)&p, sizeof p);

    std::ofstream(missionDir / "temp.txt") << "ARENA\nfour bots\n0\n";
}

class WholeMatch : public ::testing::Test {
protected:
    fs::path base;
    std::vector<GameProcess> started;

    void SetUp() override {
        fs::path run(KORVANE_RUN_DIR);
        if (!fs::exists(run / "config.dat")) GTEST_SKIP() << "no config.dat in " << run;
        if (!fs::exists(fs::path(KORVANE_BINARY_DIR) / "korvane")) GTEST_SKIP() << "no korvane program";
        base = fs::temp_directory_path() / ("korvane_match_" + std::to_string(getpid()));
        fs::remove_all(base);
        fs::create_directories(base);
        // The first mission, and the second that the rotation starts next.
        writeArena(base / "data" / "map1");
        writeArena(base / "data" / "map3");
    }
    void TearDown() override {
        for (GameProcess& p : started) stopGame(p, SIGTERM, 5000);
        if (!HasFailure() && !base.empty()) fs::remove_all(base);
    }
    fs::path machine(const std::string& name) {
        fs::path dir = base / name;
        fs::create_directories(dir);
        fs::copy_file(fs::path(KORVANE_RUN_DIR) / "config.dat", dir / "config.dat");
        fs::create_directory_symlink(base / "data", dir / "data");
        return dir;
    }
};

TEST_F(WholeMatch, FourBotsPlayAMissionToItsEndAndKeepTheirScores) {
    int port = freeLoopbackPort();
    ASSERT_NE(port, 0);
    std::string portText = std::to_string(port);

    fs::path hostDir = machine("host");
    started.push_back(startGame(hostDir, {"--dedicated", "--mission", "0", "--port", portText,
                                          "--time-limit", "8", "--max-players", "4"}));
    // A bot that knocks before the host listens is refused and ends.
    ASSERT_TRUE(waitForOutput(started.back(), "start server!\n", 1, 10000)) << readText(hostDir / "out.txt");
    std::vector<fs::path> clientDirs;
    for (int i = 0; i < 4; i++) {
        std::string name = "bot" + std::to_string(i);
        clientDirs.push_back(machine(name));
        started.push_back(startGame(clientDirs.back(), {"--headless", "--join", "127.0.0.1", "--port",
                                                        portText, "--simple-bot", "--name", name}));
    }

    // The host starts once two are in and then rotates: the end of the first
    // match shows as a second START on every client. One who joined during the
    // first match was also shown its START when he came in, so the rotation is
    // over for him once he has been seated too.
    std::string hostLog;
    bool ended = false, rotated = false;
    for (int i = 0; i < 600 && !(ended && rotated); i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        hostLog = readText(hostDir / "out.txt");
        ended = hostLog.find("time is up!") != std::string::npos ||
                hostLog.find("team was wiped out") != std::string::npos;
        rotated = true;
        for (const fs::path& d : clientDirs) {
            std::string log = readText(d / "out.txt");
            rotated = rotated && countOf(log, "START - ") >= 2 &&
                      countOf(log, "you are RED team") + countOf(log, "you are BLUE team") >= 1;
        }
    }
    ASSERT_TRUE(ended) << hostLog;
    EXPECT_TRUE(rotated);
    for (int i = 0; i < 4; i++) EXPECT_NE(hostLog.find("bot" + std::to_string(i) + " join"), std::string::npos) << hostLog;
    EXPECT_GE(countOf(hostLog, "START - "), 2) << hostLog;

    for (const fs::path& d : clientDirs) {
        std::string log = readText(d / "out.txt");
        EXPECT_NE(log.find("connected!"), std::string::npos) << log;
        // A client that joined after the first start watches it and is seated
        // in the second; either way it has played at least one match.
        EXPECT_GE(countOf(log, "you are RED team") + countOf(log, "you are BLUE team"), 1) << log;
    }

    // Every death the host decided appears in its log as a kill or a death line.
    std::regex deathLine(R"(bot\d (killed bot\d( \(TK\))?|died))");
    int deathLines = (int)std::distance(std::sregex_iterator(hostLog.begin(), hostLog.end(), deathLine),
                                        std::sregex_iterator());
    // The first match may start with only two players in, so a wipe-out needs
    // at least one death.
    if (hostLog.find("team was wiped out") != std::string::npos) { EXPECT_GE(deathLines, 1) << hostLog; }

    for (size_t i = 1; i < started.size(); i++) EXPECT_EQ(stopGame(started[i], SIGTERM, 5000), 0) << "client " << i;
    std::regex scoreFile(R"(Score:-?\d+\nKill :-?\d+\nDeath:\d+\nK/D  :-?\d+\.\d\d)");
    for (const fs::path& d : clientDirs) {
        std::string score = readText(d / "score.txt");
        EXPECT_TRUE(std::regex_match(score, scoreFile)) << d << ": " << score;
    }
    EXPECT_EQ(stopGame(started[0], SIGTERM, 5000), 0);
}

}  // namespace
