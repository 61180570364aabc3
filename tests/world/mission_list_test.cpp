// data/missions.txt: the line parser, the loader with its bad lines, and the
// two writers (the map compiler's install, the data generator's list).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "world/mission_list.h"
#include "world/mission_table.h"

namespace fs = std::filesystem;

namespace {

// Shared by the whole file, because collect is a plain function with no state of its own. Fixture
// tests start with it empty, but two loads in one test add up: the empty-list test counts on this,
// and the cannot-be-read test clears it between its loads.
std::vector<std::string> reports;
// Given to loadMissionList as its callback. Each text is copied into a std::string, so a test can
// compare it after the loader has returned.
void collect(const char* text) { reports.push_back(text); }

// Binary mode keeps every byte, so exact comparisons and newline counts hold. A file that cannot
// be opened comes back as an empty string, not as a failure.
std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces whatever the file held. The length comes from the string and not from a terminator, so
// a NUL byte inside the text reaches the file.
void writeText(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// A line of the list as korvane_mapc --install gives it, without a night tint.
MissionListEntry listEntry(const char* folder, const char* shortName, const char* title) {
    // Zeroed first, so no byte is left undefined. snprintf cuts a text that is too long for its
    // field and still terminates it.
    MissionListEntry e{};
    snprintf(e.folder, sizeof e.folder, "%s", folder);
    snprintf(e.shortName, sizeof e.shortName, "%s", shortName);
    snprintf(e.title, sizeof e.title, "%s", title);
    // The tint is a character, not a number. With '0' the writers leave the fourth column out, as
    // the install tests below show.
    e.nightTint = '0';
    return e;
}

// The parser answers 1 for a mission, 0 for a line with nothing on it and -1 for a bad one. Blanks
// around a field and a slash after the directory are dropped, so "  arena/ " becomes "arena",
// while a blank inside a name stays, as in "SNOW BASE_TDM". A line without a fourth field gets
// tint '0'.
TEST(MissionListLine, ReadsTheFieldsOfAGoodLine) {
    struct Case {
        const char* line;
        const char* folder;
        const char* shortName;
        const char* title;
        char tint;
    } cases[] = {
        {"map1\tBUILDING_TDM\tBUILDING team death match", "map1", "BUILDING_TDM", "BUILDING team death match", '0'},
        {"arena\tARENA\tARENA team death match\t1", "arena", "ARENA", "ARENA team death match", '1'},
        {"arena\tARENA\tARENA at night\t0", "arena", "ARENA", "ARENA at night", '0'},
        {"  arena/ \t SNOW BASE_TDM \tA title  # a comment", "arena", "SNOW BASE_TDM", "A title", '0'},
        {"maps/arena\tA\tB\r", "maps/arena", "A", "B", '0'},
        // Blanks before a trailing slash are no part of the directory.
        {"map1 /\tA\tB", "map1", "A", "B", '0'},
        {" map1 / / \tA\tB", "map1", "A", "B", '0'},
        {"0123456789012345678901234567890a\t0123456789012345678901234567890\t"
         "012345678901234567890123456789012345678901234567890123456789012",
         "0123456789012345678901234567890a", "0123456789012345678901234567890",
         "012345678901234567890123456789012345678901234567890123456789012", '0'},  // every field at its limit
    };
    for (const Case& c : cases) {
        MissionListEntry e;
        char reason[200] = "";
        std::string line = c.line;
        if (!line.empty() && line.back() == '\r') line.pop_back();  // the reader drops the line end
        // An assertion that ends the test, since e is not initialised and would be read below
        // after a failed parse.
        ASSERT_EQ(parseMissionListLine(line.c_str(), &e, reason, sizeof reason), 1) << c.line << ": " << reason;
        EXPECT_STREQ(e.folder, c.folder);
        EXPECT_STREQ(e.shortName, c.shortName);
        EXPECT_STREQ(e.title, c.title);
        EXPECT_EQ(e.nightTint, c.tint);
    }
    // Nothing is to be stored for these lines, so the parser must accept a null entry and a null
    // reason of size 0 here.
    for (const char* empty : {"", "   ", "\t\t", "# only a comment", "   # indented comment"})
        EXPECT_EQ(parseMissionListLine(empty, nullptr, nullptr, 0), 0) << empty;
}

// Only a telling part of each reason is compared, so its wording can grow around that part. The
// three length rows are one byte over the limits accepted above: 33, 32 and 64 bytes against 32,
// 31 and 63. A leading tab is not trimmed when fields follow, so "\tARENA\tTitle" has an empty
// directory instead of its fields moving up by one.
TEST(MissionListLine, NamesWhatIsWrongWithABadLine) {
    struct Case {
        const char* line;
        const char* reason;
    } cases[] = {
        {"arena\tARENA", "needs a directory, a short name and a title"},
        {"arena", "needs a directory, a short name and a title"},
        {"arena\tARENA\tTitle\t0\textra", "more than four fields"},
        {"arena\tARENA\tTitle\t2", "night tint"},
        {"arena\tARENA\tTitle\tyes", "night tint"},
        {"../arena\tARENA\tTitle", "contains .."},
        {"maps/../../etc\tARENA\tTitle", "contains .."},
        {"/tmp/arena\tARENA\tTitle", "starts with /"},
        {"\tARENA\tTitle", "directory is empty"},
        {"arena\t \tTitle", "short name is empty"},
        {"arena\tARENA\t", "needs a directory"},  // the trailing tab is trimmed with the blanks
        {"arena\tARENA\t \t1", "title is empty"},
        {"0123456789012345678901234567890ab\tA\tB", "longer than 32 bytes"},
        {"arena\t0123456789012345678901234567890x\tB", "longer than 31 bytes"},
        {"arena\tA\t012345678901234567890123456789012345678901234567890123456789012x", "longer than 63 bytes"},
        {"arena\tA\x01\tB", "control character"},
    };
    for (const Case& c : cases) {
        MissionListEntry e;
        char reason[200] = "";
        EXPECT_EQ(parseMissionListLine(c.line, &e, reason, sizeof reason), -1) << c.line;
        EXPECT_NE(strstr(reason, c.reason), nullptr) << c.line << " gave: " << reason;
    }
}

// Formats each built-in mission and parses it back, which ties the writer to the reader: a title
// or name the parser would refuse, or a field changed on the way, shows up here.
TEST(MissionListLine, EveryBuiltInMissionSurvivesItsLine) {
    for (int i = 0; i < builtInMissionCount; i++) {
        char line[missionListLineBytes];
        MissionListEntry e = builtInMissionEntry(i);
        formatMissionListLine(e, line, sizeof line);
        // The formatter ends its line with a newline, but the parser takes a line without one, so
        // it is checked and then cut off.
        ASSERT_EQ(line[strlen(line) - 1], '\n');
        line[strlen(line) - 1] = 0;
        MissionListEntry back;
        ASSERT_EQ(parseMissionListLine(line, &back, nullptr, 0), 1) << line;
        // An entry holds the folder alone and the table the whole path: "map1" stands for
        // "./data/map1/".
        EXPECT_EQ(std::string("./data/") + back.folder + "/", builtInMissions[i].directory);
        EXPECT_STREQ(back.shortName, builtInMissions[i].shortName);
        EXPECT_STREQ(back.title, builtInMissions[i].title);
    }
}

// A data folder of its own with mission files for the folders named.
class MissionListFile : public ::testing::Test {
protected:
    // Stays empty when SetUp fails to make the folder, which TearDown relies on.
    fs::path dir;
    // Only a path after SetUp. Each test decides whether a file, a directory or nothing is there.
    fs::path list;
    // mkdtemp writes the final name over the X's, so the template must be an array that can be
    // changed, not a pointer to a literal.
    void SetUp() override {
        char tmpl[] = "/tmp/korvane_list_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        list = dir / "missions.txt";
        reports.clear();
    }
    // Loading replaces the global mission table and count, so the built-in missions are put back
    // for the tests that follow. This also runs after a failed SetUp, and an empty dir must then
    // not be handed to remove_all.
    void TearDown() override {
        useBuiltInMissions();
        if (!dir.empty()) fs::remove_all(dir);
    }
    // The loader looks for a mission's files beside the list, not in the working directory, so
    // they go under dir. One byte is enough: loading the list asks whether the files can be read,
    // not what they contain.
    void makeMission(const std::string& folder) {
        fs::create_directories(dir / folder);
        for (const char* name : {"temp.bd1", "temp.pd1", "temp.txt"}) writeText(dir / folder / name, "x");
    }
};

TEST_F(MissionListFile, BadLinesAreReportedWithTheirNumbersAndTheRestServe) {
    for (const char* f : {"one", "two", "three", "four"}) makeMission(f);
    writeText(list,
              "# my missions\n"                      // 1
              "one\tONE\tONE team death match\n"     // 2
              "two\tTWO\n"                           // 3: a field short
              "\n"                                   // 4
              "../up\tUP\tUP\n"                      // 5
              "two\tTWO\tTWO at night\t1\n"          // 6
              "one\tONE AGAIN\tONE again\n"          // 7: duplicate directory
              "gone\tGONE\tGONE team death match\n"  // 8: no files
              "three\tTHREE\tTHREE\t7\n"             // 9: bad tint
              "four\tFOUR\tFOUR team death match");  // 10, no line end
    EXPECT_EQ(loadMissionList(list.c_str(), collect), 5);
    // Must end the test on a mismatch, because the entries are indexed below.
    ASSERT_EQ(reports.size(), 5u);
    const std::string p = list.string();
    // rfind with position 0 can match only at the start, so this asks whether the report begins
    // with the path and line number.
    EXPECT_EQ(reports[0].rfind(p + ":3: ", 0), 0u) << reports[0];
    EXPECT_EQ(reports[1].rfind(p + ":5: ", 0), 0u) << reports[1];
    EXPECT_EQ(reports[2], p + ":7: the directory one is listed already on line 2");
    EXPECT_EQ(reports[3].rfind(p + ":8: ", 0), 0u) << reports[3];
    EXPECT_NE(reports[3].find("gone/temp.bd1 is missing"), std::string::npos) << reports[3];
    EXPECT_EQ(reports[4].rfind(p + ":9: ", 0), 0u) << reports[4];

    ASSERT_EQ(missionCount, 3);
    // The path is always built under "./data/", even though the files were found beside the list
    // in a temporary folder.
    EXPECT_STREQ(missionTable[0].directory, "./data/one/");
    EXPECT_STREQ(missionTable[0].shortName, "ONE");
    EXPECT_STREQ(missionTable[0].title, "ONE team death match");
    EXPECT_STREQ(missionTable[0].nightTint, "0");
    EXPECT_STREQ(missionTable[1].directory, "./data/two/");
    EXPECT_STREQ(missionTable[1].nightTint, "1");
    EXPECT_STREQ(missionTable[2].title, "FOUR team death match");
    for (int i = 0; i < 3; i++) {
        EXPECT_STREQ(missionTable[i].baseName, "temp");
        EXPECT_STREQ(missionTable[i].flag, "0");
    }
    // With three missions the valid indexes are 0 to 2, and the one after 2 wraps to 0. Both
    // functions have to follow the loaded count, not the built-in one.
    EXPECT_FALSE(validMission(3));
    EXPECT_EQ(nextMissionAfter(2), 0);
}

// The 2000 characters do not fit the loader's line buffer. The rest of the line must be skipped up
// to its newline: read as further lines, it would add reports and push the good line off number 2.
TEST_F(MissionListFile, AnOverlongLineIsOneBadLine) {
    makeMission("one");
    writeText(list, "one\tONE\t" + std::string(2000, 'x') + "\none\tONE\tONE\n");
    EXPECT_EQ(loadMissionList(list.c_str(), collect), 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind(list.string() + ":1: the line is longer", 0), 0u) << reports[0];
    ASSERT_EQ(missionCount, 1);
    EXPECT_STREQ(missionTable[0].title, "ONE");
}

TEST_F(MissionListFile, ANulByteSpoilsOnlyItsOwnLine) {
    makeMission("one");
    makeMission("two");
    // The length 13 is given because a string built from the literal alone would end at the NUL. A
    // loader that handled the line as a C string would see "one\tONE\tO" and accept the title "O",
    // which is why the byte has to be found before parsing.
    writeText(list, std::string("one\tONE\tO\0NE\n", 13) + "two\tTWO\tTWO\n");
    EXPECT_EQ(loadMissionList(list.c_str(), collect), 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], list.string() + ":1: a control character in the line");
    ASSERT_EQ(missionCount, 1);
    EXPECT_STREQ(missionTable[0].title, "TWO");
}

// A one-mission list is loaded first, so that the return to the built-in table is a visible change
// and not just the starting state. A missing list gives -1 without a report, as it is a normal
// state.
TEST_F(MissionListFile, MissingOrEmptyListGivesTheBuiltInMissions) {
    makeMission("one");
    writeText(list, "one\tONE\tONE\n");
    ASSERT_EQ(loadMissionList(list.c_str(), collect), 0);
    ASSERT_EQ(missionCount, 1);

    EXPECT_EQ(loadMissionList((dir / "none.txt").c_str(), collect), -1);
    EXPECT_TRUE(reports.empty());
    ASSERT_EQ(missionCount, builtInMissionCount);
    for (int i = 0; i < builtInMissionCount; i++) EXPECT_STREQ(missionTable[i].title, builtInMissions[i].title);

    // The list can be read but yields no mission. The result counts the one bad line, while the
    // notice about the fallback is a second report that is not counted.
    writeText(list, "# nothing yet\n\ngone\tGONE\tGONE\n");
    EXPECT_EQ(loadMissionList(list.c_str(), collect), 1);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[1].find("built-in missions are used"), std::string::npos) << reports[1];
    EXPECT_EQ(missionCount, builtInMissionCount);
}

// A list that is there but cannot be read is an error with its reason, and
// an install never replaces it; a mission file that is there but cannot be
// read is told apart from a missing one.
TEST_F(MissionListFile, AListOrAMissionFileThatCannotBeReadIsToldApartFromAMissingOne) {
    fs::create_directory(list);  // reads fail: "Is a directory"
    // -2 sets this apart from the -1 of a missing list. The built-in missions serve in both cases,
    // but only this one is reported.
    EXPECT_EQ(loadMissionList(list.c_str(), collect), -2);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], list.string() + " cannot be read: Is a directory");
    EXPECT_EQ(missionCount, builtInMissionCount);
    char reason[300] = "";
    EXPECT_FALSE(installInMissionList(list.c_str(), listEntry("one", "ONE", "ONE"), reason, sizeof reason));
    EXPECT_TRUE(fs::is_directory(list));
    // The directory has to go before writeText can create a file of the same name.
    fs::remove(list);

    reports.clear();
    makeMission("one");
    makeMission("two");
    fs::remove(dir / "two" / "temp.pd1");
    // A directory in place of the file: the name exists, so "missing" would be the wrong message.
    fs::create_directory(dir / "two" / "temp.pd1");
    makeMission("three");
    fs::remove(dir / "three" / "temp.txt");
    writeText(list, "one\tONE\tONE\ntwo\tTWO\tTWO\nthree\tTHREE\tTHREE\n");
    EXPECT_EQ(loadMissionList(list.c_str(), collect), 2);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].rfind(list.string() + ":2: " + (dir / "two" / "temp.pd1").string() +
                                   " cannot be read: it is not a regular file; install",
                               0),
              0u)
        << reports[0];
    EXPECT_EQ(reports[1].rfind(list.string() + ":3: " + (dir / "three" / "temp.txt").string() + " is missing; install", 0),
              0u)
        << reports[1];
    EXPECT_EQ(missionCount, 1);
}

TEST_F(MissionListFile, AtMostSixtyFourMissions) {
    std::string text;
    for (int i = 0; i < 66; i++) {
        std::string f = "m" + std::to_string(i);
        makeMission(f);
        text += f + "\tM" + std::to_string(i) + "\tMission " + std::to_string(i) + "\n";
    }
    writeText(list, text);
    EXPECT_EQ(loadMissionList(list.c_str(), collect), 2);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].rfind(list.string() + ":65: more than 64 missions", 0), 0u) << reports[0];
    EXPECT_EQ(missionCount, 64);
    EXPECT_STREQ(missionTable[63].title, "Mission 63");
    // The menu shows six rows, so the last scroll position is 64 - 6 = 58.
    EXPECT_EQ(lastMenuScroll(), 58);
}

// With no list yet, the install writes the built-in missions and puts the new one after them. No
// mission folder is made in this test, so installing must not depend on the files being there.
TEST_F(MissionListFile, InstallStartsFromTheBuiltInListAndThenUpdatesItsOwnLine) {
    MissionListEntry arena = listEntry("arena", "ARENA_TDM", "ARENA team death match");
    char reason[200] = "";
    ASSERT_TRUE(installInMissionList(list.c_str(), arena, reason, sizeof reason)) << reason;
    std::string first = fileText(list);
    EXPECT_EQ(first.rfind("#", 0), 0u);  // a header says what the lines are
    EXPECT_NE(first.find("map1\tBUILDING_TDM\tBUILDING team death match\n"), std::string::npos);
    EXPECT_NE(first.find("map16\tRELIC_TDM\tRELIC team death match\narena\tARENA_TDM\tARENA team death match\n"),
              std::string::npos)
        << first;

    // A line of the map maker's own, a comment and the order stay as they are.
    writeText(list, "# mine\nduel2\tD2\tD2 title\n" + first.substr(first.find("map1\t")));
    // Only the title and tint change. The directory is what identifies the line, so the second
    // install replaces it instead of adding another.
    snprintf(arena.title, sizeof arena.title, "ARENA by night");
    arena.nightTint = '1';
    ASSERT_TRUE(installInMissionList(list.c_str(), arena, reason, sizeof reason)) << reason;
    std::string second = fileText(list);
    EXPECT_EQ(second.rfind("# mine\nduel2\tD2\tD2 title\nmap1\t", 0), 0u) << second;
    EXPECT_EQ(second.find("ARENA team death match"), std::string::npos);
    EXPECT_NE(second.find("\narena\tARENA_TDM\tARENA by night\t1\n"), std::string::npos) << second;
    // One comment, the duel2 line, 13 built-in missions and arena make 16. A second arena line or
    // a header written again would raise the count.
    EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 16);
    EXPECT_FALSE(fs::exists(dir / "missions.txt.part"));
}

// The limit holds for adding only. The refused install must leave the file as it was, byte for
// byte, and the replaced m5 must keep its place before m6.
TEST_F(MissionListFile, InstallRefusesTheSixtyFifthMission) {
    std::string text;
    for (int i = 0; i < 64; i++) text += "m" + std::to_string(i) + "\tM\tT\n";
    writeText(list, text);
    MissionListEntry extra = listEntry("extra", "X", "X");
    char reason[200] = "";
    EXPECT_FALSE(installInMissionList(list.c_str(), extra, reason, sizeof reason));
    EXPECT_NE(strstr(reason, "64 missions already"), nullptr) << reason;
    EXPECT_EQ(fileText(list), text);
    // Replacing one of the 64 is still fine.
    snprintf(extra.folder, sizeof extra.folder, "m5");
    EXPECT_TRUE(installInMissionList(list.c_str(), extra, reason, sizeof reason)) << reason;
    EXPECT_NE(fileText(list).find("\nm5\tX\tX\nm6\t"), std::string::npos);
}

// Writing the built-in list over an existing one restores the built-in lines and carries over
// those with other directories. The result is then loaded to show that it gives the same rows as
// the compiled table.
TEST_F(MissionListFile, TheDataGeneratorKeepsInstalledMissions) {
    ASSERT_TRUE(writeBuiltInMissionList(list.c_str()));
    std::string stock = fileText(list);
    MissionListEntry arena = listEntry("arena", "ARENA", "ARENA team death match");
    char reason[200];
    ASSERT_TRUE(installInMissionList(list.c_str(), arena, reason, sizeof reason));
    // A built-in line edited by hand is put back; the installed one stays.
    std::string edited = fileText(list);
    // Both names have nine characters, so just the short name of the last built-in line changes.
    edited.replace(edited.find("RELIC_TDM"), 9, "OLD_RELIC");
    writeText(list, edited);
    ASSERT_TRUE(writeBuiltInMissionList(list.c_str()));
    EXPECT_EQ(fileText(list), stock + "arena\tARENA\tARENA team death match\n");

    // Unlike the two writers, the loader checks the mission files, so each listed folder needs its
    // set before loading.
    for (int i = 0; i < builtInMissionCount; i++) {
        std::string f = builtInMissionEntry(i).folder;
        makeMission(f);
    }
    makeMission("arena");
    EXPECT_EQ(loadMissionList(list.c_str(), collect), 0);
    ASSERT_EQ(missionCount, builtInMissionCount + 1);
    for (int i = 0; i < builtInMissionCount; i++) {
        EXPECT_STREQ(missionTable[i].directory, builtInMissions[i].directory);
        EXPECT_STREQ(missionTable[i].shortName, builtInMissions[i].shortName);
        EXPECT_STREQ(missionTable[i].title, builtInMissions[i].title);
        EXPECT_STREQ(missionTable[i].nightTint, builtInMissions[i].nightTint);
    }
    // The built-in missions take indexes 0 to 12, so the installed one comes next.
    EXPECT_STREQ(missionTable[13].title, "ARENA team death match");
}

}  // namespace
