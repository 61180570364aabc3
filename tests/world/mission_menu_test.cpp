/*
 * Drives the host's mission menu without a window: a test writes cursor, mouse button and game
 * globals, runs one tick and reads back the hovered mission, the scroll position and the pending
 * action. The click handler runs before the rotation in each tick, and both work on the same
 * globals. Those globals and the mission table outlive a test, so the fixture resets most of them
 * and tests that change the table restore it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "app/mission_rotation.h"
#include "common/game_state.h"
#include "common/input_state.h"
#include "front/mission_menu.h"
#include "net/host_state.h"
#include "world/mission_table.h"

namespace {

class MissionMenuTest : public ::testing::Test {
protected:
    // Also called from inside test loops to give each case a fresh start. stateCounter serves as
    // the menu's scroll position, and lastMission at -1 means that none has been played.
    // currentMission is left out, since a host tick sets it anew.
    void SetUp() override {
        netRole = 0;
        gameState = MissionSelect;
        stateCounter = 0;
        lastMission = -1;
        autoRotate = 1;
        pendingAction = 0;
        pendingCountdown = 0;
        nextMission = 0;
        connectedPlayers = 0;
        memset(keysNow, 0, sizeof keysNow);
        memset(keysBefore, 0, sizeof keysBefore);
    }
    // The menu's tick on the host: the clicks of the window, then the rotation.
    static void runMenu() {
        runMissionMenuClicks();
        runMissionRotation();
    }
    // The button is marked as up in the previous state, so every call with click set is a new
    // press. Holding it cannot be expressed here.
    void tick(int x, int y, bool click) {
        cursorX = x;
        cursorY = y;
        keysBefore[VK_LBUTTON] = 0;
        keysNow[VK_LBUTTON] = click ? 0x80 : 0;
        runMenu();
    }
};

// A name is 20 pixels per character from x 280, so eight characters give 280 < x < 440. Row k
// covers 250 + 30k < y < 275 + 30k: y 411 lies in row 5, which at scroll 3 is mission 8. -2 is the
// UP button, -3 the DOWN button and -1 nothing.
TEST_F(MissionMenuTest, HoverFollowsTheHitAreas) {
    // Row 0 at scroll 3 is mission 3, "DUEL_TDM": 8 characters, 160 pixels.
    stateCounter = 3;
    struct Case {
        int x, y, hover;
    } cases[] = {
        {281, 251, 3},  {439, 274, 3},  {440, 260, -1},  // right of the name
        {280, 260, -1}, {300, 250, -1}, {300, 275, -1},  // exclusive bounds
        {300, 281, 4},  {300, 411, 8},  {300, 430, -1},
        {600, 230, -2}, {281, 244, -2}, {281, 245, -1},  // the buttons have no right edge
        {900, 440, -3}, {280, 440, -1}, {300, 455, -1},
    };
    for (const Case& c : cases) {
        tick(c.x, c.y, false);
        EXPECT_EQ(currentMission, c.hover) << c.x << "," << c.y;
    }
    EXPECT_EQ(stateCounter, 3);
}

// Thirteen missions and six rows leave 13 - 6 = 7 as the last scroll position, so three of the ten
// clicks have no effect.
TEST_F(MissionMenuTest, ScrollButtonsStopAtBothEnds) {
    tick(300, 230, true);  // UP at 0
    EXPECT_EQ(stateCounter, 0);
    for (int i = 0; i < 10; i++) tick(300, 440, true);
    EXPECT_EQ(stateCounter, 7);
    tick(300, 300, false);
    EXPECT_EQ(currentMission, 7 + 1);
    tick(300, 405, false);  // sixth row reaches the last mission
    EXPECT_EQ(currentMission, 12);
    tick(300, 230, true);
    EXPECT_EQ(stateCounter, 6);
    // Holding the button is no new click.
    keysBefore[VK_LBUTTON] = 0x80;
    keysNow[VK_LBUTTON] = 0x80;
    cursorX = 300;
    cursorY = 230;
    // Called directly, because tick would clear the previous button state and turn the hold into a
    // click.
    runMenu();
    EXPECT_EQ(stateCounter, 6);
}

TEST_F(MissionMenuTest, ClickRightOfTheNameStartsNothing) {
    // The name ends before 280 + 20 * length, so this is one pixel beyond the bound, at the height
    // of row 0.
    tick(281 + 20 * (int)strlen(missionTable[0].shortName), 260, true);
    EXPECT_EQ(currentMission, -1);
    EXPECT_EQ(gameState, MissionSelect);
}

TEST_F(MissionMenuTest, RotationSchedulesTheNextMissionWithTwoPlayers) {
    struct Case {
        int last, players, pending, expectAction, expectNext;
    } cases[] = {
        {-1, 5, 0, 0, 0},  // the first mission is only started by hand
        {4, 1, 0, 0, 0},   // fewer than two players
        {4, 2, 0, 2, 5},
        {12, 3, 0, 2, 0},  // wraps to the first mission
        {4, 2, 1, 1, 0},   // something else pending: left alone
    };
    for (const Case& c : cases) {
        SetUp();
        lastMission = c.last;
        connectedPlayers = c.players;
        pendingAction = c.pending;
        // The cursor at 10,10 is outside every hit area, which leaves the rotation as the only
        // thing that can act.
        tick(10, 10, false);
        EXPECT_EQ(pendingAction, c.expectAction) << c.last << " " << c.players;
        EXPECT_EQ(nextMission, c.expectNext) << c.last << " " << c.players;
        if (c.expectAction == 2) { EXPECT_EQ(pendingCountdown, 100); }
    }
    SetUp();
    autoRotate = 0;
    lastMission = 2;
    connectedPlayers = 4;
    tick(10, 10, false);
    EXPECT_EQ(pendingAction, 0);
}

TEST_F(MissionMenuTest, ScheduleIsKeptWhenPlayersLeave) {
    lastMission = 0;
    connectedPlayers = 2;
    tick(10, 10, false);
    ASSERT_EQ(pendingAction, 2);
    // A value other than the starting 100 shows whether the schedule was restarted. The rotation
    // does not count it down either.
    pendingCountdown = 40;
    connectedPlayers = 0;
    tick(10, 10, false);
    EXPECT_EQ(pendingAction, 2);
    EXPECT_EQ(pendingCountdown, 40);
}

// A list longer or shorter than the thirteen built-in missions.
void useMissions(int count) {
    // Starts from the built-in table, so rows of an earlier call do not matter. A count below 13
    // only hides the rows at the end.
    useBuiltInMissions();
    for (int i = builtInMissionCount; i < count; i++) {
        missionTable[i] = builtInMissions[0];
        snprintf(missionTable[i].shortName, sizeof missionTable[i].shortName, "EXTRA%d", i);
    }
    missionCount = count;
}

TEST_F(MissionMenuTest, ScrollAndRotationFollowTheLengthOfTheList) {
    struct Case {
        int missions, lastScroll;
    } cases[] = {{14, 8}, {64, 58}, {6, 0}, {3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missions);
        SetUp();
        useMissions(c.missions);
        // More clicks than the longest list needs, which is 58.
        for (int i = 0; i < 70; i++) tick(300, 440, true);
        EXPECT_EQ(stateCounter, c.lastScroll);
        // The sixth row shows the last mission, or is empty in a short list.
        tick(300, 405, false);
        EXPECT_EQ(currentMission, c.missions >= 6 ? c.missions - 1 : -1);
        // Aims 10 pixels into the row of the last mission: y 410 in row 5 for six or more, y 320
        // in row 2 for three.
        tick(300, 250 + 30 * (c.missions >= 6 ? 5 : c.missions - 1) + 10, false);
        EXPECT_EQ(currentMission, c.missions - 1);
        lastMission = c.missions - 1;
        connectedPlayers = 2;
        tick(10, 10, false);
        EXPECT_EQ(nextMission, 0);
        lastMission = c.missions - 2;
        // The tick before left an action pending, and the rotation would not schedule another over
        // it.
        pendingAction = 0;
        tick(10, 10, false);
        EXPECT_EQ(nextMission, c.missions - 1);
    }
    useBuiltInMissions();
}

TEST_F(MissionMenuTest, AClickOnTheFourteenthMissionStartsIt) {
    std::string probe = std::string(KORVANE_RUN_DIR) + "/data/map1/temp.bd1";
    if (access(probe.c_str(), R_OK) != 0) GTEST_SKIP() << "no built-in data tree at " << KORVANE_RUN_DIR;
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    // Mission paths are relative, as in "./data/map1/", so the data is found only from this
    // directory. The old one is restored at the end for later tests.
    ASSERT_EQ(chdir(KORVANE_RUN_DIR), 0);
    headlessRun = 1;
    running = 1;
    useMissions(14);  // the fourteenth plays the files of the first
    // Scroll 8 plus row 5 is index 13, the fourteenth mission.
    stateCounter = 8;
    tick(300, 405, true);  // sixth row, "EXTRA13"
    EXPECT_EQ(lastMission, 13);
    EXPECT_EQ(gameState, Playing);
    EXPECT_EQ(running, 1);
    useBuiltInMissions();
    ASSERT_EQ(chdir(saved), 0);
}

// On a host this click would scroll down to 1 and set the hover to -3. As a client, both values
// must stay as they were.
TEST_F(MissionMenuTest, ClientMenuTakesNoInput) {
    netRole = 1;
    currentMission = 4;
    tick(300, 440, true);
    EXPECT_EQ(stateCounter, 0);
    EXPECT_EQ(currentMission, 4);
}

}  // namespace
