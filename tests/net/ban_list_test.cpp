// The ban list and banlist.txt, with real files in a scratch directory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "net/ban_list.h"

namespace {

// Gives each test its own directory and an empty ban list. The list is global to the process, so
// SetUp empties it by setting banCount to 0; the bytes left in banList no longer count as entries.
class BanListFile : public ::testing::Test {
protected:
    std::string dir;
    std::string path;
    void SetUp() override {
        char pattern[] = "/tmp/korvane-banlist-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        path = dir + "/banlist.txt";
        banCount = 0;
    }
    // rmdir removes only an empty directory, so the list and a possible temporary file go first.
    // Removing a file that does not exist fails harmlessly.
    void TearDown() override {
        remove(path.c_str());
        remove((path + ".tmp").c_str());
        rmdir(dir.c_str());
    }
    void write(const char* text) {
        FILE* f = fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs(text, f);
        fclose(f);
    }
    // Returns at most the first 1024 bytes, and a marker text for a missing file so that it
    // differs from an empty one.
    std::string read() {
        FILE* f = fopen(path.c_str(), "r");
        if (!f) return "<missing>";
        char buffer[1024];
        size_t n = fread(buffer, 1, sizeof buffer, f);
        fclose(f);
        return std::string(buffer, n);
    }
};

struct LoadCase {
    const char* file;
    int32_t count;
    // Compared only when count is above 0.
    uint8_t first[3];
};

class BanListLoad : public BanListFile, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(BanListLoad, ReadsTheDigitRule) {
    write(GetParam().file);
    loadBanListFrom(path.c_str());
    ASSERT_EQ(banCount, GetParam().count);
    if (banCount > 0) {
        EXPECT_EQ(banList[0][0], GetParam().first[0]);
        EXPECT_EQ(banList[0][1], GetParam().first[1]);
        EXPECT_EQ(banList[0][2], GetParam().first[2]);
    }
}

// Two digits make a byte as high * 16 + low. In "zz" both count as 16, giving 272, of which a byte
// keeps 0x10. In the 20-character line the first entry takes characters 0 and 1, 3 and 4, 6 and 7:
// "01", "20" and "04".
INSTANTIATE_TEST_SUITE_P(
    Files, BanListLoad,
    ::testing::Values(
        LoadCase{"0A-1B-FF\n", 1, {0x0A, 0x1B, 0xFF}},
        LoadCase{"\n0A-1B-FF\n", 0, {0, 0, 0}},           // an empty first line ends the list
        LoadCase{"0a-1b-ff\n0A-1B-FF\n", 2, {0x0A, 0x1B, 0xFF}},
        LoadCase{"0A?1B?FF", 1, {0x0A, 0x1B, 0xFF}},      // characters 3 and 6 are ignored
        LoadCase{"zz-1B\n", 1, {0x10, 0x1B, 0x10}},      // a non-digit counts as 16; past the line too
        // A 20-character line is two pieces, each counting as a line.
        LoadCase{"0102030405060708090A\n", 2, {0x01, 0x20, 0x04}},
        LoadCase{"", 0, {0, 0, 0}}));

// Loading does not merge duplicates: both lines stay as separate, equal entries.
TEST_F(BanListFile, LowerAndUpperCaseLoadEqualEntries) {
    write("0a-1b-ff\n0A-1B-FF\n");
    loadBanListFrom(path.c_str());
    ASSERT_EQ(banCount, 2);
    EXPECT_EQ(memcmp(banList[0], banList[1], 3), 0);
    const uint8_t id[3] = {0x0A, 0x1B, 0xFF};
    EXPECT_TRUE(isBanned(id));
    const uint8_t other[3] = {0x0A, 0x1B, 0xFE};
    EXPECT_FALSE(isBanned(other));
}

// Line i starts with byte i, so a 9 in the last entry shows that the first ten lines were kept.
// addBan instead keeps the newest ten.
TEST_F(BanListFile, AtMostTenEntriesAreRead) {
    std::string text;
    for (int i = 0; i < 12; i++) {
        char line[16];
        snprintf(line, sizeof line, "%02X-00-00\n", i);
        text += line;
    }
    write(text.c_str());
    loadBanListFrom(path.c_str());
    EXPECT_EQ(banCount, 10);
    EXPECT_EQ(banList[9][0], 9);
}

TEST_F(BanListFile, MissingFileGivesAnEmptyList) {
    const uint8_t id[3] = {1, 2, 3};
    // An entry from before the load, to show that loading empties the list even when the file
    // cannot be opened.
    addBan(id);
    loadBanListFrom(path.c_str());
    EXPECT_EQ(banCount, 0);
    EXPECT_FALSE(isBanned(id));
}

// Entries are kept oldest first, so dropping one moves the others down: 1 to 11 becomes 2 to 11.
TEST_F(BanListFile, EleventhBanDropsTheOldest) {
    for (uint8_t i = 1; i <= 11; i++) {
        const uint8_t id[3] = {i, 0xAB, 0xCD};
        addBan(id);
    }
    ASSERT_EQ(banCount, 10);
    const uint8_t first[3] = {1, 0xAB, 0xCD};
    EXPECT_FALSE(isBanned(first));
    EXPECT_EQ(banList[0][0], 2);
    EXPECT_EQ(banList[9][0], 11);
    // The same identity again is another entry.
    const uint8_t again[3] = {11, 0xAB, 0xCD};
    addBan(again);
    EXPECT_EQ(banList[8][0], 11);
    EXPECT_EQ(banList[9][0], 11);
}

TEST_F(BanListFile, SaveReplacesTheFileWholeAndLoadsBack) {
    // Longer than the 18 bytes saved below, so any remainder of the old text would show.
    write("this old content is longer than the new list\n");
    const uint8_t a[3] = {0x0A, 0x1B, 0xFF};
    const uint8_t b[3] = {0x00, 0x01, 0x80};
    addBan(a);
    addBan(b);
    ASSERT_TRUE(saveBanListTo(path.c_str()));
    EXPECT_EQ(read(), "0A-1B-FF\n00-01-80\n");
    EXPECT_EQ(access((path + ".tmp").c_str(), F_OK), -1) << "no temporary left behind";
    // Forgets the entries in memory, so that what is found afterwards came from the file.
    banCount = 0;
    loadBanListFrom(path.c_str());
    ASSERT_EQ(banCount, 2);
    EXPECT_TRUE(isBanned(a));
    EXPECT_TRUE(isBanned(b));
}

TEST_F(BanListFile, UnwritableDirectoryLeavesTheOldFile) {
    write("0A-1B-FF\n");
    const uint8_t a[3] = {1, 2, 3};
    addBan(a);
    // The parent directory does not exist, so the save fails whatever rights the test runs with.
    EXPECT_FALSE(saveBanListTo((dir + "/missing-dir/banlist.txt").c_str()));
    EXPECT_EQ(read(), "0A-1B-FF\n");
}

}  // namespace
