/*
 * Tests the path from a mission's point file to the game's tables: loading, resolving references
 * between points, and placing humans, ground weapons, articles and seats. PointFileTest calls the
 * loader alone, while MissionStartTest writes a block file and a point file and runs startMission
 * over both. The SpawnHuman and SeatTable tests call their code directly, without files. Results
 * land in global tables that outlive a test, so each test loads, starts or clears before it checks
 * them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>
#include <set>

#include "level_files.h"
#include "sim/characters.h"
#include "sim/human.h"
#include "sim/mission_start.h"
#include "world/articles.h"
#include "world/briefing.h"
#include "world/collision.h"
#include "world/ground_weapon_table.h"
#include "world/points.h"
#include "world/seat_table.h"
#include "world/weapon_table.h"

namespace {

class PointFileTest : public TempDirTest {};

// The count becomes the smallest of the stored count, the points present and 130, but not less
// than 0: 200 gives 130, 9 stored over 4 present gives 4, and -3 gives 0.
TEST_F(PointFileTest, CountIsClampedAndPartialPointsDropped) {
    struct Case {
        int present, stored, extra, expected;
    } cases[] = {{200, 200, 0, 130}, {4, 9, 0, 4}, {4, 4, 13, 4}, {5, -3, 0, 0}, {0, 0, 1, 0}};
    for (const Case& c : cases) {
        std::vector<Point> list(c.present, filePoint(10, 20, 30, 0.5f, 3, 0, 0, 0));
        std::vector<uint8_t> bytes = pointFile(list, c.stored);
        bytes.resize(bytes.size() + c.extra, 0x55);
        write("temp.pd1", bytes);
        ASSERT_TRUE(loadPointFile(dir.c_str(), "temp.pd1"));
        EXPECT_EQ(pointCount, c.expected) << c.present << " " << c.stored;
    }
    write("temp.pd1", pointFile({filePoint(10, 20, 30, 0.5f, 3, 0, 0, 0)}));
    ASSERT_TRUE(loadPointFile(dir.c_str(), "temp.pd1"));
    EXPECT_FLOAT_EQ(points[0].y, 2.0f);  // file units x 0.1
    EXPECT_FLOAT_EQ(points[0].angle, 0.5f);
    // A file too short for its count still returns true, with an empty table; false is for a file
    // that cannot be opened.
    write("temp.pd1", {7});  // not even a whole count
    ASSERT_TRUE(loadPointFile(dir.c_str(), "temp.pd1"));
    EXPECT_EQ(pointCount, 0);
}

// A reference is replaced by the index of the first point with that label: 7 stands at indices 1
// and 2, so point 0 gets 1.
TEST_F(PointFileTest, ReferencesResolveToTheLowestIndexCarryingTheLabel) {
    write("temp.pd1", pointFile({
                          filePoint(0, 0, 0, 0, 1, 7, 9, 0),   // human: params, path
                          filePoint(0, 0, 0, 0, 4, 3, 1, 7),   // first carrier of label 7
                          filePoint(0, 0, 0, 0, 4, 5, 0, 7),   // second carrier
                          filePoint(0, 0, 0, 0, 3, 0, 9, 9),   // path point pointing at itself
                          filePoint(0, 0, 0, 0, 6, 42, 7, 0),  // label 42 carried by nobody
                      }));
    ASSERT_TRUE(loadPointFile(dir.c_str(), "temp.pd1"));
    EXPECT_EQ(points[0].param1, 1);
    EXPECT_EQ(points[0].param2, 3);
    EXPECT_EQ(points[3].param2, 3);
    EXPECT_EQ(points[4].param1, 42);  // left as it was
    EXPECT_EQ(points[4].param2, 1);
    // Only the second parameter found its point, so 2 marks which one resolved; a count would be
    // 1.
    EXPECT_EQ(pointResolved[4], 2);
    EXPECT_EQ(points[2].label, 7);  // labels never change
}

// A good file is loaded first, so the zero count at the end shows that a failed load also drops
// the earlier points.
TEST_F(PointFileTest, MissingFileEndsTheProgramWithEmptyTable) {
    write("temp.pd1", pointFile({filePoint(0, 0, 0, 0, 3, 0, 0, 0)}));
    ASSERT_TRUE(loadPointFile(dir.c_str(), "temp.pd1"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(loadPointFile(dir.c_str(), "nothing.pd1"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("point data open failed"), std::string::npos);
    EXPECT_EQ(running, 0);
    EXPECT_EQ(pointCount, 0);
}

// A mission directory ./data/map1/ inside the temporary directory, started
// through the real startMission of mission 0.
class MissionStartTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        enterAsRunDirectory("map1");
        // A floor from y -1 to 0 over x, z in -10..10 (world units).
        write("data/map1/temp.bd1", blockFile({boxBlock(-100, -10, -100, 100, 0, 100)}));
        // These globals keep their values from test to test, so they are set anew each time.
        currentMission = 0;
        skyNumber = 0;
        replayMode = 0;
    }
    // The file must be on disk before startMission reads it. A second call in one test restarts
    // over what the first one placed.
    void start(const std::vector<Point>& list) {
        write("data/map1/temp.pd1", pointFile(list));
        startMission();
    }
    int humansPlaced() {
        int n = 0;
        for (const Human& h : humans) n += h.state != Empty;
        return n;
    }
    // A negative entry is a free seat. The set ignores order and merges duplicates, so its size is
    // the number of different humans seated.
    std::set<int> seats() {
        std::set<int> s;
        for (int i = 0; i < seatCount; i++)
            if (getSeat(i) >= 0) s.insert(getSeat(i));
        return s;
    }
};

// Points of kind 1 and 6 name a kind 4 point by its label, here 5, and take character and team
// from it. The kind 4 point uses no human slot, so point 1 becomes humans[0].
TEST_F(MissionStartTest, HumansTakeCharacterAndTeamFromTheirParameterPoint) {
    start({
        filePoint(0, 0, 0, 0, 4, 9, 1, 5),       // character 9, BLUE, label 5
        filePoint(10, 2, 20, 1.0f, 1, 5, 0, 0),  // seat
        filePoint(30, 2, 40, 2.0f, 6, 5, 0, 3),  // one weapon, labelled: no seat
    });
    ASSERT_EQ(humansPlaced(), 2);
    const Human& a = humans[0];
    EXPECT_EQ(a.state, Ready);
    EXPECT_EQ(a.character, 9);
    EXPECT_EQ(a.team, 1);
    EXPECT_EQ(a.health, characterTable[9].health);
    EXPECT_NEAR(a.x, 1.0f, 0.011f);
    // The file's 2 is 0.2 here, and placing adds 0.01.
    EXPECT_NEAR(a.y, 0.21f, 1e-6);
    EXPECT_NEAR(a.yaw, 1.0f, 0.0141f);  // within 0.8 degree
    EXPECT_EQ(a.weapon[0], characterTable[9].weapon0);
    EXPECT_EQ(a.weapon[1], characterTable[9].weapon1);
    EXPECT_EQ(a.magazine[1], weaponTable[a.weapon[1]].magazineSize);
    EXPECT_EQ(a.reserve[1], 2 * weaponTable[a.weapon[1]].magazineSize);
    // Kind 6 hands out the first weapon only, where kind 1 above gives both.
    const Human& b = humans[1];
    EXPECT_EQ(b.weapon[0], characterTable[9].weapon0);
    EXPECT_EQ(b.weapon[1], 0);
    EXPECT_EQ(b.magazine[1], 0);
    EXPECT_EQ(b.reserve[1], 0);
    // Seats hold human indices, not point indices: point 1 became human 0.
    EXPECT_EQ(seats(), std::set<int>{0});
}

// A bad point is skipped and the mission goes on, so running stays 1. The first three carry labels
// that do resolve, so the points naming them have to be turned down for the character or team
// itself.
TEST_F(MissionStartTest, PointsOutsideTheirTablesPlaceNothing) {
    start({
        filePoint(0, 0, 0, 0, 4, 43, 0, 1),   // character past the table
        filePoint(0, 0, 0, 0, 4, -1, 0, 2),   // negative character
        filePoint(0, 0, 0, 0, 4, 3, 2, 3),    // team 2
        filePoint(0, 2, 0, 0, 1, 1, 0, 0),
        filePoint(0, 2, 0, 0, 1, 2, 0, 0),
        filePoint(0, 2, 0, 0, 6, 3, 0, 0),
        filePoint(0, 2, 0, 0, 1, 99, 0, 0),   // unresolved reference
        filePoint(0, 2, 0, 0, 2, 23, 30, 0),  // weapon rows outside 1..22
        filePoint(0, 2, 0, 0, 2, -4, 30, 0),
        filePoint(0, 2, 0, 0, 2, 0, 30, 0),
        filePoint(0, 2, 0, 0, 5, 12, 0, 0),   // article types outside 0..11
        filePoint(0, 2, 0, 0, 5, -1, 0, 0),
        filePoint(0, 2, 0, 0, 77, 1, 1, 0),   // unknown kind
    });
    EXPECT_EQ(running, 1);
    EXPECT_EQ(humansPlaced(), 0);
    for (const GroundWeapon& g : groundWeapons) EXPECT_EQ(g.weapon, 0);
    for (const Article& a : articles) EXPECT_EQ(a.health, 0);
    EXPECT_TRUE(seats().empty());
}

// The magazine is filled first, up to 30, and the rest is spare: 45 gives 30 and 15. A negative
// total counts as an unsigned byte, so -6 is 256 - 6 = 250, split into 30 and 220.
TEST_F(MissionStartTest, RoundsSplitAgainstTheMagazine) {
    struct Case {
        int total, magazine, spare;
    } cases[] = {{45, 30, 15}, {20, 20, 0}, {30, 30, 0}, {0, 0, 0}, {-6, 30, 220}};  // -6 is 250
    std::vector<Point> list;
    for (const Case& c : cases) list.push_back(filePoint(0, 5, 0, 0.25f, 2, 1, c.total, 0));  // MP5: 30
    start(list);
    for (size_t i = 0; i < std::size(cases); i++) {
        EXPECT_EQ(groundWeapons[i].weapon, 1);
        EXPECT_EQ(groundWeapons[i].magazine, cases[i].magazine) << cases[i].total;
        EXPECT_EQ(groundWeapons[i].spare, cases[i].spare) << cases[i].total;
        EXPECT_EQ(groundWeapons[i].falling, 1);
        EXPECT_EQ(groundWeapons[i].identifier, (int)i);
    }
    EXPECT_EQ(groundWeapons[std::size(cases)].weapon, 0);
}

// A second parameter of 1 asks for a drop, 0 for the exact place. The drop ends at the floor plus
// size x 0.01, here 0 + 0.56. With no floor in reach the height from the file stays, as at x 50,
// past the floor's edge at 10.
TEST_F(MissionStartTest, DroppedArticleRestsSizeAboveTheFloor) {
    start({
        filePoint(10, 30, 10, 0.5f, 5, 7, 1, 0),    // type 7, size 56: dropped onto y 0
        filePoint(10, 30, 10, 0.5f, 5, 7, 0, 0),    // placed exactly
        filePoint(500, 30, 10, 0.5f, 5, 7, 1, 0),   // nothing below: stays
        filePoint(10, 2000, 10, 0.5f, 5, 0, 1, 0),  // floor 200 units below: out of reach
    });
    EXPECT_NEAR(articles[0].y, 0.56f, 1e-6);
    EXPECT_NEAR(articles[0].x, 1.0f, 1e-6);
    EXPECT_EQ(articles[0].health, articleTypes[7].health);
    EXPECT_NEAR(articles[1].y, 3.0f, 1e-6);
    EXPECT_NEAR(articles[2].y, 3.0f, 1e-6);
    // A float near 200 has steps of about 0.000015, too coarse for the 1e-6 used above.
    EXPECT_NEAR(articles[3].y, 200.0f, 1e-4);
}

// Each tick moves the article by fallY x 0.01 and then lowers fallY by one, so it rises, slows and
// falls. Health reads -1 after 24 ticks and 0, a free slot, after the 25th.
TEST_F(MissionStartTest, BrokenArticleTumblesFor25TicksThenFrees) {
    start({filePoint(10, 30, 10, 0.5f, 5, 1, 1, 0)});
    Article& a = articles[0];
    // Placing may add up to 2 to the type's lift, so the value is read here and not assumed.
    int8_t lift = a.fallY;
    EXPECT_GE(lift, articleTypes[1].lift);
    EXPECT_LE(lift, articleTypes[1].lift + 2);
    a.health = articleBreakHealth;
    float y0 = a.y;
    for (int t = 0; t < 24; t++) updateArticles();
    EXPECT_EQ(a.health, -1);
    EXPECT_EQ(a.fallY, lift - 24);
    updateArticles();
    EXPECT_EQ(a.health, 0);
    float rise = 0;
    // In hundredths this is 25 x lift - (0 + 1 + ... + 24) = 25 x lift - 300; a lift of 12 would
    // end where it began.
    for (int t = 0; t < 25; t++) rise += (lift - t) * 0.01f;
    EXPECT_NEAR(a.y, y0 + rise, 1e-4);
    updateArticles();  // a free slot stays put
    EXPECT_NEAR(a.y, y0 + rise, 1e-4);
}

TEST_F(MissionStartTest, ThirteenSlotsAtMostAndSkinsLoadedOncePerSkin) {
    // Eleven characters on nine skins (0 and 1, 2 and 3 share), thirteen
    // humans with two repeated, and a fourteenth point with no slot left.
    const int characters[14] = {0, 1, 2, 3, 5, 7, 8, 9, 10, 11, 14, 0, 9, 2};
    std::vector<Point> list;
    for (int i = 0; i < 14; i++) list.push_back(filePoint(0, 0, 0, 0, 4, characters[i], i % 2, 100 + i));
    for (int i = 0; i < 14; i++) list.push_back(filePoint(i * 10.f, 2, 0, 0, 1, 100 + i, 0, 0));
    start(list);
    EXPECT_EQ(humansPlaced(), 13);
    // Thirteen humans compete for twelve seats. Twelve different values mean that every seat is
    // taken and nobody sits twice.
    EXPECT_EQ(seats().size(), 12u);  // the table has twelve seats
    int loaded = 0;
    std::set<int> entries;
    for (int s = 0; s < skinCount; s++) {
        if (skinTextureEntry[s] < 0) continue;
        loaded++;
        entries.insert(skinTextureEntry[s]);
        EXPECT_GE(skinTextureEntry[s], skinEntryFirst);
        EXPECT_LT(skinTextureEntry[s], skinEntryFirst + skinEntryCount);
    }
    EXPECT_EQ(loaded, 9);
    // As many different entries as loaded skins: no two skins share one.
    EXPECT_EQ(entries.size(), 9u);
}

TEST_F(MissionStartTest, MissionStartEmptiesWhatThePreviousOnePlaced) {
    start({filePoint(0, 0, 0, 0, 4, 3, 0, 5), filePoint(0, 2, 0, 0, 1, 5, 0, 0),
           filePoint(0, 5, 0, 0, 2, 1, 30, 0), filePoint(0, 5, 0, 0, 5, 1, 0, 0)});
    ASSERT_EQ(humansPlaced(), 1);
    // A lone path point places nothing, so whatever the tables still held would be left over from
    // the first start.
    start({filePoint(0, 5, 0, 0, 3, 0, 0, 0)});
    EXPECT_EQ(humansPlaced(), 0);
    EXPECT_EQ(groundWeapons[0].weapon, 0);
    EXPECT_EQ(articles[0].health, 0);
    EXPECT_TRUE(seats().empty());
    EXPECT_EQ(gameState, Playing);
}

TEST_F(MissionStartTest, MapChecksumIsPointFilePlusBlockPart) {
    std::vector<uint8_t> pts = pointFile({filePoint(1, 2, 3, 4, 3, 0, 0, 9)});
    write("data/map1/temp.pd1", pts);
    startMission();
    // Both sides are cut to 16 bits because the sum may wrap. The nonzero check below makes sure
    // that the block part really counts in this comparison.
    uint16_t expected = (uint16_t)(bytesChecksum(pts.data(), pts.size()) + blockChecksum);
    EXPECT_EQ((uint16_t)computeMapChecksum(), expected);
    EXPECT_NE(blockChecksum, 0);
}

TEST_F(MissionStartTest, MissingBlockFileEndsTheProgramButTheStartCompletes) {
    unlink("data/map1/temp.bd1");
    testing::internal::CaptureStderr();
    start({filePoint(0, 0, 0, 0, 4, 3, 0, 5), filePoint(0, 2, 0, 0, 1, 5, 0, 0)});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("block data open failed"), std::string::npos);
    // The cleared flag ends the program later; startMission itself does not stop early.
    EXPECT_EQ(running, 0);
    EXPECT_EQ(humansPlaced(), 1);  // the points are still placed
    EXPECT_EQ(blockCount, 0);
}

// The arguments are position, yaw, character, team and two weapons, where -1 means the character's
// own. The result is the slot, or -1 when none is free or a weapon is out of range.
TEST(SpawnHuman, FillsTheFirstEmptySlotUntilAllAreTaken) {
    clearHumans();
    for (int i = 0; i < humanCount; i++) {
        // A different number in each slot shows that spawning leaves this field alone.
        humans[i].controller = 40 + i;
        EXPECT_EQ(spawnHuman(1, 2, 3, 0.5f, 10, 1, -1, 13), i);
    }
    EXPECT_EQ(spawnHuman(1, 2, 3, 0.5f, 10, 1, -1, -1), -1);
    const Human& h = humans[4];
    EXPECT_EQ(h.weapon[0], characterTable[10].weapon0);
    EXPECT_EQ(h.weapon[1], 13);
    EXPECT_EQ(h.magazine[1], 1);
    EXPECT_EQ(h.reserve[1], 2);
    EXPECT_EQ(h.activeSlot, 1);
    EXPECT_EQ(h.hitDirection, -180);
    // This is -30 degrees in radians.
    EXPECT_FLOAT_EQ(h.pitch, -0.5235987f);
    EXPECT_EQ(h.controller, 44);  // left for the seating
    humans[7].state = Empty;
    EXPECT_EQ(spawnHuman(0, 0, 0, 0, 0, 0, -1, -1), 7);
    // Slot 7 is emptied again so that the two refusals below come from the weapons 23 and -2, not
    // from a full table.
    humans[7].state = Empty;
    EXPECT_EQ(spawnHuman(0, 0, 0, 0, 0, 0, 23, -1), -1);
    EXPECT_EQ(spawnHuman(0, 0, 0, 0, 0, 0, -1, -2), -1);
    clearHumans();
}

TEST(SeatTable, AddsUntilFullAndShuffleKeepsTheSet) {
    resetSeats();
    for (int i = 0; i < seatCount; i++) EXPECT_TRUE(addSeat(i));
    EXPECT_FALSE(addSeat(12));
    std::set<int> before;
    for (int i = 0; i < seatCount; i++) before.insert(getSeat(i));
    EXPECT_EQ(before.size(), 12u);
    shuffleSeats(40);
    std::set<int> after;
    for (int i = 0; i < seatCount; i++) after.insert(getSeat(i));
    // The order may change, but no entry may be lost or doubled.
    EXPECT_EQ(before, after);
    EXPECT_EQ(getSeat(-1), -1);
    EXPECT_EQ(getSeat(12), -1);
}

}  // namespace

TEST_F(MissionStartTest, ParameterPointsBeyondIndex127StillResolve) {
    // A resolved reference lives in a signed byte; the last points of a full
    // file have indices 128 and 129.
    std::vector<Point> file(130, filePoint(0, 0, 0, 0, 0, 0, 0, 0));
    // In a signed byte 129 reads back as 129 - 256 = -127, so a plain test for negative values
    // would take this reference for unresolved.
    file[129] = filePoint(0, 0, 0, 0, 4, 9, 1, 77);   // character 9, BLUE, label 77
    file[0] = filePoint(10, 2, 20, 0, 1, 77, 0, 0);   // seat referring to it
    start(file);
    ASSERT_EQ(humansPlaced(), 1);
    EXPECT_EQ(humans[0].character, 9);
    EXPECT_EQ(humans[0].team, 1);
}
