// A mission of one's own, for real: korvane_mapc --install puts a fourteenth
// mission into a data tree, a dedicated host started with --mission 13 plays
// it under its own title, a client with the same files plays along and a
// client without it says so.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/game_process.h"

namespace fs = std::filesystem;

namespace {

// The build's data tree, linked entry by entry, with a mission list of its
// own that an install may change.
bool giveOwnDataTree(const fs::path& runDir) {
    std::error_code e;
    fs::remove(runDir / "data", e);
    fs::create_directory(runDir / "data", e);
    if (e) return false;
    for (const fs::directory_entry& d : fs::directory_iterator(fs::path(KORVANE_RUN_DIR) / "data")) {
        fs::path name = d.path().filename();
        if (name == "missions.txt") fs::copy_file(d.path(), runDir / "data" / name, e);
        else fs::create_symlink(d.path(), runDir / "data" / name, e);
        if (e) return false;
    }
    return true;
}

// A new mission source: the duel yard under a name and title of its own.
void writeArenaSource(const fs::path& path) {
    std::istringstream duel(readText(fs::path(KORVANE_SOURCE_DIR) / "maps" / "duel.map"));
    std::ofstream out(path);
    out << "name ARENA_TDM\n";
    for (std::string line; std::getline(duel, line);) {
        if (line.rfind("title ", 0) == 0) line = "title ARENA team death match";
        if (line.rfind("subtitle ", 0) == 0) line = "subtitle ARENA_TDM";
        out << line << "\n";
    }
}

class MissionInstall : public ::testing::Test {
protected:
    fs::path base;
    std::vector<GameProcess> games;
    void SetUp() override {
        if (!fs::exists(fs::path(KORVANE_BINARY_DIR) / "korvane")) GTEST_SKIP() << "no korvane program";
        base = freshTempDir("korvane_install");
        ASSERT_FALSE(base.empty());
        writeArenaSource(base / "arena.map");
    }
    void TearDown() override {
        for (GameProcess& g : games) stopGame(g);
        if (!HasFailure() && !base.empty()) fs::remove_all(base);
    }
    // Runs korvane_mapc --install into the run directory's data tree.
    std::string install(const fs::path& runDir) {
        GameProcess mapc = startProcess({KORVANE_MAPC, "--install", (base / "arena.map").string(), "data/"}, runDir,
                                        {"mapc.txt", "mapc.txt"});
        EXPECT_EQ(waitForExit(mapc, 20000), 0) << gameOutput(mapc);
        return gameOutput(mapc);
    }
};

TEST_F(MissionInstall, FourteenthMissionPlaysUnderItsOwnTitleAndAClientWithoutItSaysSo) {
    fs::path hostDir = makeRunDir(base / "host");
    fs::path withDir = makeRunDir(base / "with");
    fs::path withoutDir = makeRunDir(base / "without");
    ASSERT_FALSE(hostDir.empty() || withDir.empty() || withoutDir.empty());
    ASSERT_TRUE(giveOwnDataTree(hostDir));
    ASSERT_TRUE(giveOwnDataTree(withDir));

    EXPECT_EQ(install(hostDir), "mission 13: ARENA_TDM (ARENA team death match), in data/missions.txt\n");
    std::string list = readText(hostDir / "data" / "missions.txt");
    EXPECT_NE(list.find("\nmap16\tRELIC_TDM\tRELIC team death match\narena\tARENA_TDM\tARENA team death match\n"),
              std::string::npos)
        << list;
    for (const char* f : {"temp.bd1", "temp.pd1", "temp.txt"}) EXPECT_TRUE(fs::exists(hostDir / "data" / "arena" / f));
    // Installing again updates the line rather than adding a fifteenth.
    install(hostDir);
    EXPECT_EQ(readText(hostDir / "data" / "missions.txt"), list);
    install(withDir);

    int port = freeLoopbackPort();
    ASSERT_NE(port, 0);
    games.reserve(3);  // the references below stay valid
    games.push_back(startGame(hostDir, {"--dedicated", "--port", std::to_string(port), "--mission", "13",
                                        "--time-limit", "60"}));
    GameProcess& host = games.back();
    ASSERT_TRUE(waitForOutput(host, "start server!")) << gameOutput(host) << gameErrors(host);
    EXPECT_EQ(gameErrors(host), "");  // the list has no bad line
    for (const auto& [dir, name] : {std::pair{withDir, "with"}, std::pair{withoutDir, "without"}})
        games.push_back(startGame(dir, {"--headless", "--join", "127.0.0.1", "--port", std::to_string(port),
                                        "--name", name}));
    GameProcess& with = games[1];
    GameProcess& without = games[2];
    ASSERT_TRUE(waitForOutput(host, "START - ARENA team death match")) << gameOutput(host);
    EXPECT_TRUE(waitForOutput(with, "START - ARENA team death match")) << gameOutput(with);
    EXPECT_TRUE(waitForOutput(without, "mission 13 is not installed here")) << gameOutput(without);
    // The same files: nobody is told they differ; the one without the mission watches.
    EXPECT_TRUE(waitForOutput(with, "you are ")) << gameOutput(with);
    typeLine(host, "say checked");
    EXPECT_TRUE(waitForOutput(with, "<server>:checked"));
    EXPECT_TRUE(waitForOutput(without, "<server>:checked"));
    EXPECT_EQ(gameOutput(with).find("differ"), std::string::npos) << gameOutput(with);
    EXPECT_EQ(gameOutput(host).find("auto kicked"), std::string::npos) << gameOutput(host);
    EXPECT_EQ(gameOutput(without).find("START"), std::string::npos) << gameOutput(without);
    // The console and the command line count the fourteen.
    typeLine(host, "start 14");
    EXPECT_TRUE(waitForOutput(host, "start needs a mission number 0..13")) << gameOutput(host);
    GameProcess beyond = startGame(hostDir, {"--dedicated", "--port", std::to_string(port), "--mission", "14"},
                                   {"beyond.txt", "beyond.txt"});
    EXPECT_EQ(waitForExit(beyond), 2);
    EXPECT_NE(gameOutput(beyond).find("--mission needs 0..13"), std::string::npos) << gameOutput(beyond);
}

TEST_F(MissionInstall, BadSourcesAndDirectoriesWriteNothing) {
    fs::path dir = makeRunDir(base / "run");
    ASSERT_FALSE(dir.empty());
    ASSERT_TRUE(giveOwnDataTree(dir));
    std::string stock = readText(dir / "data" / "missions.txt");
    struct Case {
        const char* file;
        std::string text;
        const char* dataDir;
        const char* says;
    } cases[] = {
        {"long.map", "name " + std::string(32, 'N') + "\n" + readText(base / "arena.map"), "data/", "long.map:1: the name"},
        {"hash.map", readText(base / "arena.map") + "title ARENA #2\n", "data/", "a title of at most 63"},
        {"bad name.map", readText(base / "arena.map"), "data/", "named after the source file"},
        {"arena.map", readText(base / "arena.map"), "nowhere/", "nowhere is not a directory"},
        {"empty.map", "title E\n", "data/", "nothing written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fs::path source = base / "bad" / c.file;
        fs::create_directories(source.parent_path());
        std::ofstream(source) << c.text;
        GameProcess mapc = startProcess({KORVANE_MAPC, "--install", source.string(), c.dataDir}, dir,
                                        {"mapc.txt", "mapc.txt"});
        EXPECT_NE(waitForExit(mapc, 20000), 0);
        EXPECT_NE(gameOutput(mapc).find(c.says), std::string::npos) << gameOutput(mapc);
    }
    EXPECT_EQ(readText(dir / "data" / "missions.txt"), stock);
    EXPECT_FALSE(fs::exists(dir / "data" / "long"));
    EXPECT_FALSE(fs::exists(dir / "data" / "hash"));
}

}  // namespace
