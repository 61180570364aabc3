// The score file: totals read from the seventh character of each line, the
// new totals written whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/score_file.h"

namespace {

// Every test runs addToScoreFile on a path in a directory of its own and compares the resulting
// file byte for byte, or checks that a failed write leaves the disk as it was. The fixture creates
// that directory before the test and deletes it afterwards. Old contents are either planted raw or
// left by an earlier call, which also proves that the function can read its own output.
class ScoreFile : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::string path;
    // Process id and test name keep parallel runs apart. For parameterized tests the name contains
    // a slash, so the path has one more level and create_directories is needed to make it.
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("korvane_score_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        path = (dir / "score.txt").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Binary mode keeps line ends exactly as given. The temporary stream closes at the end of the
    // statement, so the text is in the file before the function under test opens it.
    void writeRaw(const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // A file that cannot be opened reads as an empty string, which then fails the comparison.
    std::string readRaw() {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(ScoreFile, FirstRunCreatesTheFileWithTheSessionsOwnNumbers) {
    ASSERT_TRUE(addToScoreFile(path.c_str(), 2, 7, 4));
    EXPECT_EQ(readRaw(), "Score:2\nKill :7\nDeath:4\nK/D  :1.75");
}

// Score 1 - 2 = -1, kills 3 + 5 = 8, deaths 2 + 2 = 4, ratio 8 / 4 = 2.00. The score may go below
// zero.
TEST_F(ScoreFile, AddsToTheTotalsAlreadyThere) {
    ASSERT_TRUE(addToScoreFile(path.c_str(), 1, 3, 2));
    ASSERT_TRUE(addToScoreFile(path.c_str(), -2, 5, 2));
    EXPECT_EQ(readRaw(), "Score:-1\nKill :8\nDeath:4\nK/D  :2.00");
}

struct OldFileCase {
    const char* name;
    const char* oldText;
    const char* expected;  // after adding score 1, kills 1, deaths 1
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second Test base
// beside the fixture's.
class ScoreFileOldText : public ScoreFile, public ::testing::WithParamInterface<OldFileCase> {};

TEST_P(ScoreFileOldText, ReadsNumbersFromTheSeventhCharacter) {
    writeRaw(GetParam().oldText);
    ASSERT_TRUE(addToScoreFile(path.c_str(), 1, 1, 1));
    EXPECT_EQ(readRaw(), GetParam().expected);
}

// In SpacesAndSigns, blanks and a plus sign are skipped and reading stops at the x: -3 + 1 = -2
// kills, 4 + 1 = 5 deaths, ratio -0.40. Missing or unreadable numbers count as 0. In HugeValues
// the deaths are already at the int maximum, and adding 1 leaves them there.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScoreFileOldText,
    ::testing::Values(
        // Other labels of the same length: only the position counts.
        OldFileCase{"OtherLabels", "Points10\nxxxxx 20\nabcdef30\n", "Score:11\nKill :21\nDeath:31\nK/D  :0.68"},
        OldFileCase{"SpacesAndSigns", "Score:  +5\nKill : -3x9\nDeath:\t 4\n", "Score:6\nKill :-2\nDeath:5\nK/D  :-0.40"},
        OldFileCase{"NoDigits", "Score:abc\nKill :\nDeath:-\n", "Score:1\nKill :1\nDeath:1\nK/D  :1.00"},
        OldFileCase{"ShortLines", "Sc\n\nD\n", "Score:1\nKill :1\nDeath:1\nK/D  :1.00"},
        OldFileCase{"MissingLines", "Score:9\n", "Score:10\nKill :1\nDeath:1\nK/D  :1.00"},
        OldFileCase{"NoLineEnds", "Score:4", "Score:5\nKill :1\nDeath:1\nK/D  :1.00"},
        // A line longer than the 127 characters read still ends where it ends.
        OldFileCase{"OverlongFirstLine",
                    "Score:3" "00000000000000000000000000000000000000000000000000000000000000000000"
                    "000000000000000000000000000000000000000000000000000000000000000000000000\n"
                    "Kill :2\nDeath:1\n",
                    "Score:2147483647\nKill :3\nDeath:2\nK/D  :1.50"},
        // Huge hand-edited values clamp instead of wrapping around.
        OldFileCase{"HugeValues", "Score:99999999999\nKill :-99999999999\nDeath:2147483647\n",
                    "Score:2147483647\nKill :-2147483647\nDeath:2147483647\nK/D  :-1.00"}),
    [](const ::testing::TestParamInfo<OldFileCase>& i) { return std::string(i.param.name); });

// With zero deaths there is nothing to divide by, so the ratio is the kill total. The second call
// brings the kills from 5 back to 0, and the ratio follows.
TEST_F(ScoreFile, NoDeathsGivesTheKillsAsTheRatio) {
    ASSERT_TRUE(addToScoreFile(path.c_str(), 0, 5, 0));
    EXPECT_EQ(readRaw(), "Score:0\nKill :5\nDeath:0\nK/D  :5.00");
    ASSERT_TRUE(addToScoreFile(path.c_str(), 0, -5, 0));
    EXPECT_EQ(readRaw(), "Score:0\nKill :0\nDeath:0\nK/D  :0.00");
}

// The parent directory does not exist and must not be created on the way; the failure shows only
// in the return value.
TEST_F(ScoreFile, UnwritablePlaceLeavesNothingBehindAndReportsIt) {
    std::string missingDir = (dir / "no_such_dir" / "score.txt").string();
    EXPECT_FALSE(addToScoreFile(missingDir.c_str(), 1, 1, 1));
    EXPECT_FALSE(std::filesystem::exists(missingDir));
}

TEST_F(ScoreFile, FailedRenameKeepsTheOldFileAndRemovesTheTemporary) {
    // A directory where the file should be: the write succeeds, the rename
    // over a non-empty directory fails.
    std::filesystem::create_directories(dir / "score.txt" / "inner");
    EXPECT_FALSE(addToScoreFile(path.c_str(), 1, 1, 1));
    EXPECT_TRUE(std::filesystem::is_directory(path));
    // This name must match the temporary that addToScoreFile writes beside the target, or the
    // check would look at a path nobody uses.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

}  // namespace
