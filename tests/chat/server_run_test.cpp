// A dedicated server run as an operator runs it: a configuration file with
// its start commands, the log file, the admin socket.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <deque>
#include <regex>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/game_process.h"

namespace fs = std::filesystem;

namespace {

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class ServerRun : public ::testing::Test {
protected:
    fs::path base;
    std::string port;
    std::deque<GameProcess> games;  // references stay valid as games are added

    void SetUp() override {
        if (!fs::exists(fs::path(KORVANE_BINARY_DIR) / "korvane")) GTEST_SKIP() << "no korvane program";
        base = freshTempDir("korvane_server");
        ASSERT_FALSE(base.empty());
        ASSERT_FALSE(makeRunDir(base / "host").empty());
        port = std::to_string(freeLoopbackPort());
    }
    void TearDown() override {
        for (GameProcess& g : games) stopGame(g);
        if (!HasFailure() && !base.empty()) fs::remove_all(base);
    }
    GameProcess& start(const std::string& dir, const std::vector<std::string>& args) {
        games.push_back(startGame(base / dir, args));
        return games.back();
    }
    GameProcess& join(const std::string& name) {
        makeRunDir(base / name);
        return start(name, {"--headless", "--join", "127.0.0.1", "--port", port, "--name", name});
    }
};

TEST_F(ServerRun, TheConfigurationFileSetsTheServerAndRunsItsStartCommands) {
    writeText(base / "host" / "server.cfg",
              "# a small night server\n"
              "dedicated\n"
              "max-players 6\n"
              "time-limit 600\n"
              "port " + port + "\n"
              "exec start.txt\n");
    writeText(base / "host" / "start.txt", "auto off\n# nothing here\n\nsay evening\n");
    GameProcess& host = start("host", {"--config", "server.cfg"});
    ASSERT_TRUE(waitForOutput(host, "start server!\n")) << gameOutput(host) << gameErrors(host);
    std::vector<std::string> lines = outputLines(gameOutput(host));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "wait...");
    EXPECT_EQ(lines[1], "auto off");
    EXPECT_EQ(lines[2], "<server>:evening");
    GameProcess& alpha = join("alpha");
    EXPECT_TRUE(waitForOutput(alpha, "max players:6 / time limit:600sec\n")) << gameOutput(alpha);
    EXPECT_EQ(stopGame(alpha), 0);
    EXPECT_EQ(stopGame(host), 0);
}

TEST_F(ServerRun, ABadConfigurationLineStopsTheStartWithItsNumber) {
    writeText(base / "host" / "server.cfg", "dedicated\nmax-players 6\nmax-player 7\n");
    GameProcess& host = start("host", {"--config", "server.cfg", "--port", port});
    EXPECT_EQ(waitForExit(host, 5000), 2);
    EXPECT_NE(gameErrors(host).find("korvane: server.cfg:3: unknown option max-player"), std::string::npos)
        << gameErrors(host);
    // Start commands that cannot be read stop the start too.
    writeText(base / "host" / "server.cfg", "dedicated\nexec missing.txt\n");
    GameProcess& again = start("host", {"--config", "server.cfg", "--port", port});
    EXPECT_EQ(waitForExit(again, 5000), 1);
    EXPECT_NE(gameOutput(again).find("exec: cannot open missing.txt"), std::string::npos) << gameOutput(again);
}

// Every line of the file begins with an ISO-8601 UTC time stamp; the texts after it.
std::vector<std::string> stampedTexts(const fs::path& path) {
    std::vector<std::string> texts;
    std::regex stamped(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ (.*))");
    for (const std::string& line : outputLines(readText(path))) {
        std::smatch m;
        EXPECT_TRUE(std::regex_match(line, m, stamped)) << line;
        texts.push_back(m.size() > 1 ? m[1].str() : line);
    }
    return texts;
}

bool holds(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(ServerRun, TheLogFileHoldsStampedLinesAndIsReopenedOnAHangUp) {
    GameProcess& host = start("host", {"--dedicated", "--port", port, "--log-file", "server.log"});
    ASSERT_TRUE(waitForOutput(host, "start server!\n")) << gameErrors(host);
    join("alpha");
    ASSERT_TRUE(waitForOutput(host, "alpha join\n")) << gameOutput(host);
    // What logrotate does: move the file away, then tell the server.
    fs::rename(base / "host" / "server.log", base / "host" / "server.log.1");
    kill(host.pid, SIGHUP);
    typeLine(host, "say after the rotation");
    ASSERT_TRUE(waitForOutput(host, "<server>:after the rotation\n")) << gameOutput(host);
    EXPECT_EQ(stopGame(host), 0);

    std::vector<std::string> before = stampedTexts(base / "host" / "server.log.1");
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before[0], "start-up: korvane 1.8, host on port " + port + ", max players 10, time limit 150sec");
    EXPECT_TRUE(holds(before, "start server!"));
    EXPECT_TRUE(holds(before, "alpha join"));
    EXPECT_FALSE(holds(before, "<server>:after the rotation"));
    std::vector<std::string> after = stampedTexts(base / "host" / "server.log");
    ASSERT_FALSE(after.empty());
    EXPECT_TRUE(holds(after, "<server>:after the rotation"));
    EXPECT_TRUE(holds(after, "server shutting down"));
    EXPECT_EQ(after.back(), "shutdown: exit code 0");
    // Standard output stays as it was, without time stamps.
    EXPECT_NE(gameOutput(host).find("\nalpha join\n"), std::string::npos);
}

}  // namespace
