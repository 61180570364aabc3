// A whole match between real processes on loopback: a dedicated host and
// four clients driven by the automatic player.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "world/block_geometry.h"
#include "world/points.h"

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

pid_t launch(const fs::path& dir, const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(dir.c_str()) != 0) _exit(127);
    FILE* out = freopen("out.txt", "w", stdout);
    FILE* err = freopen("err.txt", "w", stderr);
    (void)out;
    (void)err;
    std::vector<char*> argv;
    std::string program = std::string(KORVANE_BINARY_DIR) + "/korvane";
    argv.push_back(program.data());
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

// Stops a process with SIGTERM and returns its exit status (-1 when it had
// to be killed).
int stop(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; i++) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// An axis-aligned box in file units: corners 0..3 the top ring, 4..7 the bottom.
Block box(float x0, float y0, float z0, float x1, float y1, float z1) {
    Block b{};
    const float rx[4] = {x0, x1, x1, x0}, rz[4] = {z0, z0, z1, z1};
    for (int i = 0; i < 4; i++) {
        b.cornerX[i] = b.cornerX[i + 4] = rx[i];
        b.cornerZ[i] = b.cornerZ[i + 4] = rz[i];
        b.cornerY[i] = y1;
        b.cornerY[i + 4] = y0;
    }
    for (int i = 0; i < 24; i++) b.u[i] = b.v[i] = (float)(i % 4 < 2 ? 0 : 1);
    return b;
}

// The first mission as a small walled arena with two seats per team facing
// each other and a few rifles on the floor, so that bots meet quickly.
void writeArena(const fs::path& missionDir) {
    fs::create_directories(missionDir);
    std::vector<Block> blocks = {
        box(-200, -10, -200, 200, 0, 200),    // floor
        box(-210, 0, -210, -200, 40, 210),    // walls
        box(200, 0, -210, 210, 40, 210),
        box(-210, 0, -210, 210, 40, -200),
        box(-210, 0, 200, 210, 40, 210),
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
    std::vector<pid_t> started;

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
        for (pid_t p : started) {
            if (p > 0) stop(p);
        }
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
    std::mt19937 pick(std::random_device{}());
    int port = 20000 + (int)(pick() % 40000);
    std::string portText = std::to_string(port);

    fs::path hostDir = machine("host");
    pid_t host = launch(hostDir, {"--dedicated", "--mission", "0", "--port", portText,
                                  "--time-limit", "8", "--max-players", "4"});
    started.push_back(host);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::vector<fs::path> clientDirs;
    for (int i = 0; i < 4; i++) {
        std::string name = "bot" + std::to_string(i);
        clientDirs.push_back(machine(name));
        started.push_back(launch(clientDirs.back(), {"--headless", "--join", "127.0.0.1", "--port",
                                                     portText, "--bot", "--name", name}));
    }

    // The host starts once two are in and then rotates: the end of the first
    // match shows as a second START on every client.
    std::string hostLog;
    bool ended = false, rotated = false;
    for (int i = 0; i < 600 && !(ended && rotated); i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        hostLog = readText(hostDir / "out.txt");
        ended = hostLog.find("time is up!") != std::string::npos ||
                hostLog.find("team was wiped out") != std::string::npos;
        rotated = true;
        for (const fs::path& d : clientDirs) rotated = rotated && countOf(readText(d / "out.txt"), "START - ") >= 2;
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
    if (hostLog.find("team was wiped out") != std::string::npos) EXPECT_GE(deathLines, 1) << hostLog;

    for (size_t i = 1; i < started.size(); i++) {
        EXPECT_EQ(stop(started[i]), 1) << "client " << i;
        started[i] = 0;
    }
    std::regex scoreFile(R"(Score:-?\d+\nKill :-?\d+\nDeath:\d+\nK/D  :-?\d+\.\d\d)");
    for (const fs::path& d : clientDirs) {
        std::string score = readText(d / "score.txt");
        EXPECT_TRUE(std::regex_match(score, scoreFile)) << d << ": " << score;
    }
    EXPECT_EQ(stop(host), 1);
    started[0] = 0;
}

}  // namespace
