// cmake --install into a fresh prefix: the installed program finds its data
// and sound library from any directory, --data names another tree, and the
// installed unit files name that prefix, pass systemd's own check and are
// rated as hardened by it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/game_process.h"

namespace fs = std::filesystem;

namespace {

// The tests share one install, made before the first of them runs, so a test has to leave the tree
// under prefix as it found it.
class Installed : public ::testing::Test {
protected:
    // Empty stands for a failed install: SetUp then fails the test and TearDownTestSuite has
    // nothing to remove.
    static fs::path prefix;

    static void SetUpTestSuite() {
        prefix = freshTempDir("korvane_prefix");
        // The shell opens install.log before cmake starts, so the prefix directory must exist by
        // then. The log lies inside the prefix and goes away with it.
        std::string command = std::string(KORVANE_CMAKE) + " --install " + KORVANE_BINARY_DIR + " --prefix " +
                              prefix.string() + " > " + (prefix / "install.log").string() + " 2>&1";
        // Clearing the path keeps the tests from running against half a tree. The directory itself
        // then stays on disk, with install.log telling what went wrong.
        if (system(command.c_str()) != 0) prefix.clear();
    }
    static void TearDownTestSuite() {
        if (!prefix.empty()) fs::remove_all(prefix);
    }
    // A fatal failure in SetUp makes gtest skip the test's body, so the bodies can rely on a
    // filled prefix.
    void SetUp() override { ASSERT_FALSE(prefix.empty()) << "cmake --install failed"; }

    // The first mission's title, as its START line shows it.
    static std::string firstMissionTitle(const fs::path& data) {
        for (const std::string& line : outputLines(readText(data / "missions.txt"))) {
            if (line.empty() || line[0] == '#') continue;
            // The title is the third field between tabs. In "x\ty\tTitle\tz" a is 1, b is 3 and
            // the next tab is at 9, so 9 - 3 - 1 = 5 characters are taken from position 4:
            // "Title".
            size_t a = line.find('\t'), b = line.find('\t', a + 1);
            return line.substr(b + 1, line.find('\t', b + 1) - b - 1);
        }
        return "";
    }
    // A dedicated host in an empty directory starts the first mission from its console.
    static void startsTheFirstMission(const fs::path& program, const std::vector<std::string>& extra,
                                      const std::string& title) {
        // With nothing in the working directory, the data can be found only by way of the
        // program's own place or the extra arguments.
        fs::path dir = freshTempDir("korvane_anywhere");
        std::vector<std::string> argv = {program.string(), "--dedicated", "--port", std::to_string(freeLoopbackPort())};
        argv.insert(argv.end(), extra.begin(), extra.end());
        GameProcess host = startProcess(argv, dir);
        // The console command is typed only after the start line was seen. A failed ASSERT leaves
        // this helper alone: the calling test goes on with its next statement.
        ASSERT_TRUE(waitForOutput(host, "start server!\n")) << gameOutput(host) << gameErrors(host);
        typeLine(host, "start 0");
        // The newline closes the title, so a longer one that merely begins the same way does not
        // match.
        EXPECT_TRUE(waitForOutput(host, "START - " + title + "\n")) << gameOutput(host) << gameErrors(host);
        EXPECT_EQ(stopGame(host), 0);
        fs::remove_all(dir);
    }
};

fs::path Installed::prefix;

TEST_F(Installed, PutsTheProgramItsToolsTheSoundLibraryTheDataAndTheServerFilesUnderThePrefix) {
    // EXPECT rather than ASSERT, so that one run names each file that is absent.
    for (const char* file : {"bin/korvane", "bin/korvane-server", "bin/korvane-admin", "bin/korvane-config", "lib/korvane/libezds.so",
                             "share/korvane/data/missions.txt", "share/korvane/data/char.dds",
                             "share/doc/korvane/server.md", "share/doc/korvane/fleet.md",
                             "lib/systemd/system/korvane.service", "lib/systemd/system/korvane@.service",
                             "share/doc/korvane/korvane.cfg", "share/doc/korvane/korvane.logrotate"})
        EXPECT_TRUE(fs::exists(prefix / file)) << file;
    EXPECT_FALSE(fs::exists(prefix / "share/korvane/data/rwt.dat"));
    GameProcess version = startProcess({(prefix / "bin/korvane").string(), "--version"}, prefix);
    EXPECT_EQ(waitForExit(version), 0);
    // The comparison is of the whole output, so the number here has to change together with the
    // program's version and nothing else may be printed.
    EXPECT_EQ(gameOutput(version), "korvane 1.8\n");
}

TEST_F(Installed, TheInstalledProgramFindsItsDataFromAnyDirectory) {
    fs::path data = prefix / "share/korvane/data";
    // The expected title is read from the installed tree itself, so the test keeps working when
    // the mission list changes. No --data is passed: the program has to find the tree alone.
    startsTheFirstMission(prefix / "bin/korvane", {}, firstMissionTitle(data));
}

TEST_F(Installed, TheInstalledServerProgramFindsItsDataFromAnyDirectory) {
    fs::path data = prefix / "share/korvane/data";
    startsTheFirstMission(prefix / "bin/korvane-server", {}, firstMissionTitle(data));
}

TEST_F(Installed, DataNamesTheTreeExplicitly) {
    fs::path data = prefix / "share/korvane/data";
    // The program here is the one in the build directory, not the installed one, so it is --data
    // that leads it to the installed tree.
    startsTheFirstMission(fs::path(KORVANE_BINARY_DIR) / "korvane", {"--data", data.string()},
                          firstMissionTitle(data));
    fs::path dir = freshTempDir("korvane_nodata");
    // "missing" is never created inside the fresh directory. The program has to stop with status 2
    // and say why, not fall back on data it could find elsewhere.
    GameProcess wrong = startProcess({std::string(KORVANE_BINARY_DIR) + "/korvane", "--dedicated", "--data",
                                      (dir / "missing").string()},
                                     dir);
    EXPECT_EQ(waitForExit(wrong), 2);
    EXPECT_NE(gameErrors(wrong).find("is no directory"), std::string::npos) << gameErrors(wrong);
    fs::remove_all(dir);
}

// The installed units, the template as one of its instances.
const std::vector<std::pair<std::string, std::string>> installedUnits = {
    {"korvane.service", "korvane.service"},
    {"korvane@.service", "korvane@27015.service"},
};

TEST_F(Installed, TheUnitsNameThePrefixTheyWereInstalledUnder) {
    for (const auto& [file, unit] : installedUnits) {
        std::string text = readText(prefix / "lib/systemd/system" / file);
        // An empty text would pass the two searches below, which look for words that must be
        // absent.
        ASSERT_FALSE(text.empty()) << file;
        EXPECT_EQ(text.find("/usr/local"), std::string::npos) << file;
        // The search is for @KORVANE in capitals, so the @ in a name like korvane@.service does
        // not trip it.
        EXPECT_EQ(text.find('@' + std::string("KORVANE")), std::string::npos) << file << ": a template word left";
        std::smatch exec;
        // The leading newline ties the match to the start of a line, so neither ExecStartPre= nor
        // a commented line counts. The first group is the program and the second the word after
        // --data, which must be on the same line because the dot does not cross a newline. The
        // matches point into text, which has to outlive exec.
        ASSERT_TRUE(std::regex_search(text, exec, std::regex("\nExecStart=(\\S+) .*--data (\\S+)"))) << file;
        EXPECT_EQ(exec[1].str(), (prefix / "bin/korvane-server").string()) << file;
        EXPECT_EQ(exec[2].str(), (prefix / "share/korvane/data").string()) << file;
        EXPECT_TRUE(fs::exists(exec[1].str()) && fs::exists(fs::path(exec[2].str()) / "missions.txt")) << file;
    }
    // Each instance of the template has a port, a configuration, a state,
    // runtime and log directory of its own, named by the instance.
    std::string instance = readText(prefix / "lib/systemd/system/korvane@.service");
    for (const char* own : {"--port %i", "--config /etc/korvane/%i.cfg", "StateDirectory=korvane/%i",
                            "WorkingDirectory=/var/lib/korvane/%i", "RuntimeDirectory=korvane-%i",
                            "--admin-socket /run/korvane-%i/", "LogsDirectory=korvane/%i",
                            "--log-file /var/log/korvane/%i/"})
        EXPECT_NE(instance.find(own), std::string::npos) << own;
}

TEST_F(Installed, TheUnitsPassSystemdsCheck) {
    if (system("command -v systemd-analyze > /dev/null 2>&1") != 0) GTEST_SKIP() << "no systemd-analyze here";
    fs::path dir = freshTempDir("korvane_unit");
    for (const auto& [file, unit] : installedUnits) {
        // The template is copied under an instance's name, because systemd takes the value of %i
        // from the part between @ and .service.
        fs::copy_file(prefix / "lib/systemd/system" / file, dir / unit);
        std::string command = "cd " + dir.string() + " && systemd-analyze verify ./" + unit + " > verify.log 2>&1";
        EXPECT_EQ(system(command.c_str()), 0) << unit << ": " << readText(dir / "verify.log");
        // The log must be empty as well as the status zero, so a unit that is merely warned about
        // fails too.
        EXPECT_EQ(readText(dir / "verify.log"), "") << unit;
    }
    fs::remove_all(dir);
}

TEST_F(Installed, SystemdRatesTheUnitsExposureOkAtThreeOrBelow) {
    if (system("command -v systemd-analyze > /dev/null 2>&1") != 0) GTEST_SKIP() << "no systemd-analyze here";
    fs::path dir = freshTempDir("korvane_unit_security");
    // An older systemd-analyze has no offline mode: it says so, and the rating cannot be made here.
    if (system(("systemd-analyze security --offline=yes --help > " + (dir / "help.log").string() + " 2>&1").c_str()) !=
        0) {
        // GTEST_SKIP returns from the test, so the directory has to be removed before it.
        fs::remove_all(dir);
        GTEST_SKIP() << "systemd-analyze has no offline security rating here";
    }
    for (const auto& [file, unit] : installedUnits) {
        fs::copy_file(prefix / "lib/systemd/system" / file, dir / unit);
        std::string command =
            "cd " + dir.string() + " && systemd-analyze security --offline=yes ./" + unit + " > security.log 2>&1";
        int status = system(command.c_str());
        std::string report = readText(dir / "security.log");
        EXPECT_EQ(status, 0) << report;
        std::smatch level;
        // A line such as "Overall exposure level for korvane.service: 2.4 OK" gives "2.4" and
        // "OK".
        ASSERT_TRUE(std::regex_search(report, level, std::regex("Overall exposure level for [^:]+: ([0-9.]+) (\\w+)")))
            << report;
        // A lower number means less exposure. The limit is set apart from the word, since
        // systemd's OK also covers ratings above 3.0.
        EXPECT_LE(std::stod(level[1].str()), 3.0) << unit << "\n" << report;
        // The word has to be exactly OK, so a unit that earns another one, even a better one,
        // needs this line changed with it.
        EXPECT_EQ(level[2].str(), "OK") << unit;
    }
    fs::remove_all(dir);
}

}  // namespace
