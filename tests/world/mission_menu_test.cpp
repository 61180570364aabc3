#include <gtest/gtest.h>

#include <cstring>

#include "app/mission_menu.h"
#include "common/game_state.h"
#include "common/input_state.h"
#include "net/host_state.h"
#include "world/mission_table.h"

namespace {

class MissionMenuTest : public ::testing::Test {
protected:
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
    void tick(int x, int y, bool click) {
        cursorX = x;
        cursorY = y;
        keysBefore[VK_LBUTTON] = 0;
        keysNow[VK_LBUTTON] = click ? 0x80 : 0;
        runMissionMenu();
    }
};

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
    runMissionMenu();
    EXPECT_EQ(stateCounter, 6);
}

TEST_F(MissionMenuTest, ClickRightOfTheNameStartsNothing) {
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
        tick(10, 10, false);
        EXPECT_EQ(pendingAction, c.expectAction) << c.last << " " << c.players;
        EXPECT_EQ(nextMission, c.expectNext) << c.last << " " << c.players;
        if (c.expectAction == 2) EXPECT_EQ(pendingCountdown, 100);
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
    pendingCountdown = 40;
    connectedPlayers = 0;
    tick(10, 10, false);
    EXPECT_EQ(pendingAction, 2);
    EXPECT_EQ(pendingCountdown, 40);
}

TEST_F(MissionMenuTest, ClientMenuTakesNoInput) {
    netRole = 1;
    currentMission = 4;
    tick(300, 440, true);
    EXPECT_EQ(stateCounter, 0);
    EXPECT_EQ(currentMission, 4);
}

}  // namespace
