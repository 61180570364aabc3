// cmake --install into a fresh prefix: the installed program finds its data
// and sound library from any directory, --data names another tree, and the
// shipped unit file passes systemd's own check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "tests/support/game_process.h"

namespace fs = std::filesystem;

namespace {

class Installed : public ::testing::Test {
protected:
    static fs::path prefix;

    static void SetUpTestSuite() {
        prefix = freshTempDir("korvane_prefix");
        std::string command = std::string(KORVANE_CMAKE) + " --install " + KORVANE_BINARY_DIR + " --prefix " +
                              prefix.string() + " > " + (prefix / "install.log").string() + " 2>&1";
        if (system(command.c_str()) != 0) prefix.clear();
    }
    static void TearDownTestSuite() {
        if (!prefix.empty()) fs::remove_all(prefix);
    }
    void SetUp() override { ASSERT_FALSE(prefix.empty()) << "cmake --install failed"; }

    // The first mission's title, as its START line shows it.
    static std::string firstMissionTitle(const fs::path& data) {
        for (const std::string& line : outputLines(readText(data / "missions.txt"))) {
            if (line.empty() || line[0] == '#') continue;
            size_t a = line.find('\t'), b = line.find('\t', a + 1);
            return line.substr(b + 1, line.find('\t', b + 1) - b - 1);
        }
        return "";
    }
    // A dedicated host in an empty directory starts the first mission from its console.
    static void startsTheFirstMission(const fs::path& program, const std::vector<std::string>& extra,
                                      const std::string& title) {
        fs::path dir = freshTempDir("korvane_anywhere");
        std::vector<std::string> argv = {program.string(), "--dedicated", "--port", std::to_string(freeLoopbackPort())};
        argv.insert(argv.end(), extra.begin(), extra.end());
        GameProcess host = startProcess(argv, dir);
        ASSERT_TRUE(waitForOutput(host, "start server!\n")) << gameOutput(host) << gameErrors(host);
        typeLine(host, "start 0");
        EXPECT_TRUE(waitForOutput(host, "START - " + title + "\n")) << gameOutput(host) << gameErrors(host);
        EXPECT_EQ(stopGame(host), 0);
        fs::remove_all(dir);
    }
};

fs::path Installed::prefix;

TEST_F(Installed, PutsTheProgramItsToolsTheSoundLibraryTheDataAndTheServerFilesUnderThePrefix) {
    for (const char* file : {"bin/korvane", "bin/korvane-server", "bin/korvane-admin", "bin/korvane-config", "lib/korvane/libezds.so",
                             "share/korvane/data/missions.txt", "share/korvane/data/char.dds",
                             "share/doc/korvane/server.md", "share/doc/korvane/korvane.service",
                             "share/doc/korvane/korvane.cfg", "share/doc/korvane/korvane.logrotate"})
        EXPECT_TRUE(fs::exists(prefix / file)) << file;
    EXPECT_FALSE(fs::exists(prefix / "share/korvane/data/rwt.dat"));
    GameProcess version = startProcess({(prefix / "bin/korvane").string(), "--version"}, prefix);
    EXPECT_EQ(waitForExit(version), 0);
    EXPECT_EQ(gameOutput(version), "korvane 1.8\n");
}

TEST_F(Installed, TheInstalledProgramFindsItsDataFromAnyDirectory) {
    fs::path data = prefix / "share/korvane/data";
    startsTheFirstMission(prefix / "bin/korvane", {}, firstMissionTitle(data));
}

TEST_F(Installed, TheInstalledServerProgramFindsItsDataFromAnyDirectory) {
    fs::path data = prefix / "share/korvane/data";
    startsTheFirstMission(prefix / "bin/korvane-server", {}, firstMissionTitle(data));
}

TEST_F(Installed, DataNamesTheTreeExplicitly) {
    fs::path data = prefix / "share/korvane/data";
    startsTheFirstMission(fs::path(KORVANE_BINARY_DIR) / "korvane", {"--data", data.string()},
                          firstMissionTitle(data));
    fs::path dir = freshTempDir("korvane_nodata");
    GameProcess wrong = startProcess({std::string(KORVANE_BINARY_DIR) + "/korvane", "--dedicated", "--data",
                                      (dir / "missing").string()},
                                     dir);
    EXPECT_EQ(waitForExit(wrong), 2);
    EXPECT_NE(gameErrors(wrong).find("is no directory"), std::string::npos) << gameErrors(wrong);
    fs::remove_all(dir);
}

TEST_F(Installed, TheUnitFilePassesSystemdsCheck) {
    if (system("command -v systemd-analyze > /dev/null 2>&1") != 0) GTEST_SKIP() << "no systemd-analyze here";
    // The unit names /usr/local; here the prefix stands for it.
    std::string unit = readText(prefix / "share/doc/korvane/korvane.service");
    ASSERT_FALSE(unit.empty());
    unit = std::regex_replace(unit, std::regex("/usr/local"), prefix.string());
    fs::path dir = freshTempDir("korvane_unit");
    std::ofstream(dir / "korvane.service") << unit;
    std::string command = "cd " + dir.string() + " && systemd-analyze verify ./korvane.service > verify.log 2>&1";
    EXPECT_EQ(system(command.c_str()), 0) << readText(dir / "verify.log");
    EXPECT_EQ(readText(dir / "verify.log"), "");
    fs::remove_all(dir);
}

}  // namespace
