/*
 * Checks that the sky number of a mission is the digit on the third line of its briefing text,
 * first with strings in memory and then with a real file in a temporary run directory.
 * loadBriefing works on game globals, so each file test sets the ones it cares about beforehand
 * and compares them afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "level_files.h"
#include "world/briefing.h"

namespace {

int skyOf(const std::string& text) { return parseBriefingSky((const uint8_t*)text.data(), text.size()); }

// Only a line feed ends a line: in the last case 5000 carriage returns still count as one header
// line, so 9 is on line three.
TEST(BriefingSky, ThirdLineDigitAfterAnyHeader) {
    struct Case {
        const char* what;
        std::string text;
        int sky;
    } cases[] = {
        {"line feeds", "title\nsub\n3\nbriefing text", 3},
        {"CR LF endings", "title\r\nsub\r\n7\r\ntext\r\n", 7},
        {"no sky", "a\nb\n0\n", 0},
        {"two lines only", "title\nsub\n", 0},
        {"one line", "title\n", 0},
        {"empty", "", 0},
        {"digit without separator", "\n\n5", 5},
        {"long header lines", std::string(10000, 'x') + "\n" + std::string(5000, '\r') + "\n9\n", 9},
    };
    for (const Case& c : cases) EXPECT_EQ(skyOf(c.text), c.sky) << c.what;
}

class BriefingFileTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        enterAsRunDirectory("map3");  // mission 1
        currentMission = 1;
    }
};

TEST_F(BriefingFileTest, LoadingSavesTheScrollAndReadsTheSky) {
    // The first line is longer than 65535 bytes, so a 16-bit offset could not reach the 4.
    writeText("data/map3/temp.txt", std::string(70000, 'h') + "\r\nline two\r\n4\r\nGo.\r\n");
    stateCounter = 5;
    gameState = MissionSelect;
    skyNumber = 0;
    loadBriefing();
    EXPECT_EQ(savedScroll, 5);
    EXPECT_EQ(stateCounter, 0);
    EXPECT_EQ(gameState, Briefing);
    EXPECT_EQ(skyNumber, 4);
    EXPECT_EQ(running, 1);
}

TEST_F(BriefingFileTest, MissingFileEndsTheProgramAndKeepsTheSky) {
    // Starts nonzero so that a reset to 0 would show.
    skyNumber = 6;
    testing::internal::CaptureStderr();
    loadBriefing();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("briefing data open failed"), std::string::npos);
    EXPECT_EQ(running, 0);
    EXPECT_EQ(skyNumber, 6);
}

}  // namespace
