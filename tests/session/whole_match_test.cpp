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

class WholeMatch : public ::testing::Test {
protected:
    fs::path base;
    std::vector<pid_t> started;

    void SetUp() override {
        fs::path run(KORVANE_RUN_DIR);
        if (!fs::exists(run / "data" / "map1" / "temp.bd1") || !fs::exists(run / "config.dat"))
            GTEST_SKIP() << "no data tree in " << run;
        if (!fs::exists(fs::path(KORVANE_BINARY_DIR) / "korvane")) GTEST_SKIP() << "no korvane program";
        base = fs::temp_directory_path() / ("korvane_match_" + std::to_string(getpid()));
        fs::remove_all(base);
        fs::create_directories(base);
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
        fs::path run(KORVANE_RUN_DIR);
        fs::copy_file(run / "config.dat", dir / "config.dat");
        fs::create_directory_symlink(run / "data", dir / "data");
        return dir;
    }
};

TEST_F(WholeMatch, FourBotsPlayAMissionToItsEndAndKeepTheirScores) {
    std::mt19937 pick(std::random_device{}());
    int port = 20000 + (int)(pick() % 40000);
    std::string portText = std::to_string(port);

    fs::path hostDir = machine("host");
    pid_t host = launch(hostDir, {"--dedicated", "--mission", "0", "--port", portText,
                                  "--time-limit", "12", "--max-players", "4"});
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

    int red = 0, blue = 0;
    for (const fs::path& d : clientDirs) {
        std::string log = readText(d / "out.txt");
        EXPECT_NE(log.find("connected!"), std::string::npos) << log;
        red += countOf(log, "you are RED team") > 0;
        blue += countOf(log, "you are BLUE team") > 0;
    }
    EXPECT_EQ(red + blue, 4);

    // Every death the host decided appears in its log as a kill or a death line.
    std::regex deathLine(R"(bot\d (killed bot\d( \(TK\))?|died))");
    int deathLines = (int)std::distance(std::sregex_iterator(hostLog.begin(), hostLog.end(), deathLine),
                                        std::sregex_iterator());
    if (hostLog.find("team was wiped out") != std::string::npos) EXPECT_GE(deathLines, 2);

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
