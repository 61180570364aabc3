// The map compiler run as a real process on small sources: a valid one gives
// the three mission files, each kind of broken one is rejected with its line
// and reason, and nothing is written for a rejected source.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/mapc/map_files.h"

// Gives each test a fresh directory that holds its source and, under out, whatever the compiler
// writes. Leftovers of one case therefore cannot change the file count of another.
class MapCompiler : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/korvane_mapc_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    // The negation and the void cast discard the status: a failed removal does not fail the test.
    void TearDown() override { (void)!system(("rm -rf '" + dir + "'").c_str()); }

    // The lines of a small valid mission; cases append to them or swap one.
    static std::vector<std::string> validLines() {
        return {"title TEST team death match", "sky 2", "texture floor concrete.bmp", "team red RED 26",
                "team blue BLUE 9", "box -10 -1 -10 10 0 10 floor", "box -10 0 -0.5 10 3 0.5 floor",
                "seat red -2 0 -5 0", "seat blue 2 0 5 180", "weapon AK47 45 0 0.3 -3 0",
                "article can 3 1 -3 0 drop"};
    }
    // Writes the source, runs the compiler and returns its exit code, or -1 if it did not exit
    // normally. Output holds both standard streams, since the command joins them.
    int run(const std::vector<std::string>& lines, std::string& output) {
        std::string source = dir + "/test.map";
        FILE* f = fopen(source.c_str(), "w");
        for (const std::string& l : lines) fprintf(f, "%s\n", l.c_str());
        fclose(f);
        std::string command = std::string("'") + KORVANE_MAPC + "' '" + source + "' '" + dir + "/out' --textures '" +
                              KORVANE_LEVEL_TEXTURES + "' 2>&1";
        FILE* p = popen(command.c_str(), "r");
        char buffer[4096];
        output.clear();
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
        // Closing comes after reading to the end, so the compiler can write all its messages
        // before its status is collected.
        int status = pclose(p);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // A missing directory counts as no files, so a rejected source passes whether or not out was
    // created. Names that begin with a dot are left out.
    int outputFiles() {
        DIR* d = opendir((dir + "/out").c_str());
        if (!d) return 0;
        int n = 0;
        while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
        closedir(d);
        return n;
    }
};

TEST_F(MapCompiler, validSourceGivesTheThreeFilesWithOutwardFacesAndItsPoints) {
    std::string out;
    ASSERT_EQ(run(validLines(), out), 0) << out;
    static Level level;
    ASSERT_TRUE(readBlockFile((dir + "/out/temp.bd1").c_str(), level));
    ASSERT_TRUE(readPointFile((dir + "/out/temp.pd1").c_str(), level));
    ASSERT_EQ(level.blockCount, 2);
    EXPECT_STREQ(level.textureName[0], "concrete.bmp");
    // The floor's top face (face 1) points up and lies at y 0 in file units.
    Vec3 up = blockFaceNormal(level.block[0], 1);
    EXPECT_FLOAT_EQ(up.y, 1.0f);
    EXPECT_FLOAT_EQ(blockFaceCentre(level.block[0], 1).y, 0.0f);
    EXPECT_FLOAT_EQ(blockFaceNormal(level.block[0], 0).y, -1.0f);
    // Points: two teams (kind 4), two seats whose parameter 1 is the team's label.
    ASSERT_EQ(level.pointCount, 6);
    // "team red RED 26" becomes a kind 4 point with 26 in parameter 1 and the team's index in
    // parameter 2: 0 for red, 1 for blue.
    EXPECT_EQ(level.point[0].kind, 4);
    EXPECT_EQ(level.point[0].param1, 26);
    EXPECT_EQ(level.point[0].param2, 0);
    EXPECT_EQ(level.point[1].param2, 1);
    EXPECT_EQ(level.point[2].kind, 1);
    EXPECT_EQ(level.point[2].param1, level.point[0].label);
    EXPECT_EQ(level.point[2].label, 0);
    // The source gives z as -5; point files store tenths, so it is read back as -50. Likewise the
    // blue seat's 180 degrees are stored as radians.
    EXPECT_FLOAT_EQ(level.point[2].z, -50.0f);
    EXPECT_NEAR(level.point[3].angle, 3.14159265f, 1e-5f);
    EXPECT_EQ(level.point[4].kind, 2);
    EXPECT_EQ(level.point[4].param1, 10);
    EXPECT_EQ(level.point[4].param2, 45);
    EXPECT_EQ(level.point[5].kind, 5);
    EXPECT_EQ(level.point[5].param2, 1);
    FILE* f = fopen((dir + "/out/temp.txt").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char text[256] = {};
    fread(text, 1, sizeof text - 1, f);
    fclose(f);
    // The title fills the first two lines here, the sky number is the third and an empty line ends
    // the file.
    EXPECT_STREQ(text, "TEST team death match\nTEST team death match\n2\n\n");
    EXPECT_EQ(outputFiles(), 4);  // the three mission files and the texture
}

struct BrokenSource {
    // Used as the suffix of the generated test's name, so it must be unique and made of letters,
    // digits or underscores.
    const char* name;
    int replaceLine;  // 1-based line of the valid source to replace, 0 to append
    std::vector<std::string> lines;
    int reportedLine;  // 0: the last line of the source
    const char* reason;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second testing::Test
// base beside the one from MapCompiler.
class BrokenSources : public MapCompiler, public ::testing::WithParamInterface<BrokenSource> {};

TEST_P(BrokenSources, areRejectedWithLineAndReasonAndWriteNothing) {
    const BrokenSource& c = GetParam();
    std::vector<std::string> lines = validLines();
    // Erasing first and inserting at the same index lets one line be replaced by several. The - 1
    // turns the line number into an index.
    if (c.replaceLine) {
        lines.erase(lines.begin() + c.replaceLine - 1);
        lines.insert(lines.begin() + c.replaceLine - 1, c.lines.begin(), c.lines.end());
    } else {
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    }
    std::string out;
    // Exit code 1 is a deliberate rejection; a crash would come back from run as -1.
    EXPECT_EQ(run(lines, out), 1) << out;
    // Faults of the mission as a whole are reported at the last line. In tooManyHumans that is 11
    // + 12 = 23, and the two valid seats plus twelve more give the 14 humans in the message.
    int line = c.reportedLine ? c.reportedLine : int(lines.size());
    EXPECT_NE(out.find("test.map:" + std::to_string(line) + ": "), std::string::npos) << out;
    EXPECT_NE(out.find(c.reason), std::string::npos) << out;
    EXPECT_EQ(outputFiles(), 0);
}

// Most rows miss a limit by a known amount. The edge seat's centre is 0.03 outside the floor that
// ends at -10, the stairs climb 2 in 4 steps, so 0.5 each against 0.30, and the long name has 32
// characters where 31 are allowed.
INSTANTIATE_TEST_SUITE_P(
    MapValidator, BrokenSources,
    ::testing::Values(
        // A cube given with its top and bottom rings swapped turns every face inward.
        BrokenSource{"inwardNormals", 0,
                     {"hull 5 2 5  5 2 6  6 2 6  6 2 5  5 1 5  5 1 6  6 1 6  6 1 5 floor"}, 12, "points inward"},
        BrokenSource{"seatOverNothing", 8, {"seat red 40 0 40 0"}, 8, "cannot stand"},
        BrokenSource{"seatOverTheEdge", 8, {"seat red -10.03 0 -5 0"}, 8, "cannot stand"},
        BrokenSource{"seatInsideAWall", 8, {"seat red 0 0 0 0"}, 8, "inside a block"},
        BrokenSource{"unequalTeams", 0, {"seat red -3 0 -5 0"}, 0, "RED has 2 seats and BLUE 1"},
        BrokenSource{"tooManyHumans", 0,
                     {"seat red -4 0 -5 0", "seat red -6 0 -5 0", "seat red -8 0 -5 0", "seat red 0 0 -5 0",
                      "seat red 4 0 -5 0", "seat red 6 0 -5 0", "seat blue -4 0 5 0", "seat blue -6 0 5 0",
                      "seat blue -8 0 5 0", "seat blue 0 0 5 0", "seat blue 4 0 5 0", "seat blue 6 0 5 0"},
                     0, "14 humans"},
        BrokenSource{"unknownTeam", 8, {"seat green -2 0 -5 0"}, 8, "no team is called \"green\""},
        BrokenSource{"unknownTexture", 6, {"box -10 -1 -10 10 0 10 marble"}, 6, "no texture is called \"marble\""},
        BrokenSource{"missingTextureFile", 3, {"texture floor marble.bmp"}, 3, "\"marble.bmp\" is not in"},
        BrokenSource{"unknownWeapon", 10, {"weapon RAYGUN 10 0 0.3 -3 0"}, 10, "no weapon is called"},
        BrokenSource{"unknownArticle", 11, {"article piano 3 1 -3 0"}, 11, "no article type"},
        BrokenSource{"steepRamp", 0, {"ramp 4 0 2 5 3 4 +x floor"}, 12, "too steep"},
        BrokenSource{"highRisers", 0, {"stairs 4 0 2 8 2 4 +x 4 floor"}, 12, "more than the 0.30"},
        BrokenSource{"emptyName", 0, {"name   "}, 12, "expected: name"},
        BrokenSource{"longName", 0, {"name ABCDEFGHIJKLMNOPQRSTUVWXYZ_TDM12"}, 12, "at most 31 characters"},
        BrokenSource{"nameWithAHash", 0, {"name ARENA#2"}, 12, "without a tab or #"},
        BrokenSource{"nightTwo", 0, {"night 2"}, 12, "night is 0"},
        BrokenSource{"nightMissing", 0, {"night"}, 12, "expected: night <0|1>"}),
    [](const ::testing::TestParamInfo<BrokenSource>& info) { return std::string(info.param.name); });

TEST_F(MapCompiler, everyBuiltInMissionPassesTheValidator) {
    const char* missions[] = {"building", "desert_town", "underground", "duel", "snow_base", "ruins", "alley",
                              "office", "tunnel", "maze", "warehouse", "military_base", "relic"};
    for (const char* m : missions) {
        std::string command = std::string("'") + KORVANE_MAPC + "' --check '" + KORVANE_SOURCE_DIR + "/maps/" + m +
                              ".map' --textures '" + KORVANE_LEVEL_TEXTURES + "' 2>&1";
        FILE* p = popen(command.c_str(), "r");
        char buffer[4096];
        std::string out;
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        // A status of 0 means a normal exit with code 0. Warnings are looked for separately, so a
        // mission that is accepted with one still fails here.
        EXPECT_EQ(pclose(p), 0) << m << ": " << out;
        EXPECT_EQ(out.find("warning"), std::string::npos) << m << ": " << out;
    }
}
