// A screen that waits is drawn again exactly when something it shows has
// changed: each change below must be seen, and nothing else makes it draw.
#include <gtest/gtest.h>

#include <cstring>

#include "chat/chat_line.h"
#include "common/camera_place.h"
#include "common/game_state.h"
#include "common/input_state.h"
#include "common/message_log.h"
#include "front/options_menu.h"
#include "front/screen_changes.h"
#include "fx/effects.h"
#include "net/session_table.h"
#include "render/screenshot.h"
#include "replay/replay_file.h"
#include "sim/human.h"

namespace {

// Checks when a waiting screen has to be drawn again, through global game state that the tests
// write directly. Each Change is one row of the parameterised test: settle brings the globals to
// rest and notes the screen as drawn, the row's function alters something shown, and the
// difference must be reported until the screen is noted as drawn again. The later tests cover
// which states wait at all, and the cases where a redraw is due though nothing shown was altered.
struct Change {
    const char* what;
    int32_t state;  // the game state the screen is in
    bool paused;    // a paused playback (state Playing)
    void (*change)();
};

// Noting the screen as drawn has to come last, so that the values set here are the ones later
// changes are compared with.
void settle(int32_t state, bool paused) {
    gameState = state;
    replayMode = paused ? ReplayPlayback : ReplayOff;
    replayState.paused = paused ? 1 : 0;
    // 255 is the finished fade; a lower value would keep the screen reported as changed, as the
    // fade test below shows with 100.
    savedScroll = 255;
    stateCounter = 255;
    optionsMenu.open = 0;
    noteScreenDrawn();
}

class ScreenChanges : public ::testing::TestWithParam<Change> {};

TEST_P(ScreenChanges, AChangeIsSeenOnceAndThenTheScreenWaitsAgain) {
    const Change& c = GetParam();
    settle(c.state, c.paused);
    // Guards the row itself: its state must be one in which the screen waits.
    ASSERT_TRUE(screenWaits());
    EXPECT_FALSE(screenChangedSinceDrawn()) << "nothing changed yet";
    c.change();
    EXPECT_TRUE(screenChangedSinceDrawn()) << c.what;
    noteScreenDrawn();
    EXPECT_FALSE(screenChangedSinceDrawn()) << c.what << ", once drawn";
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenChanges,
    ::testing::Values(Change{"a line in the log", Waiting, false, [] { logWhite("connected"); }},
                      Change{"a key goes down", MissionSelect, false, [] { keysNow[VK_F12] = 0x80; }},
                      Change{"the cursor moves", MissionSelect, false, [] { cursorX += 3; }},
                      Change{"the hover row", MissionSelect, false, [] { currentMission = 2; }},
                      Change{"the chat line", Waiting, false,
                             [] {
                                 chatOpen = 1;
                                 chatText[0] = 'h';
                                 chatLength = 1;
                             }},
                      Change{"a player's ping", MissionSelect, false, [] { sessionTable[3].ping += 7; }},
                      Change{"the options screen", Waiting, false, [] { optionsMenu.open = 1; }},
                      Change{"the mission starts", MissionSelect, false, [] { gameState = Playing; }},
                      Change{"the camera turns", Playing, true, [] { cameraYaw += 0.1f; }},
                      Change{"a sprite moves", Playing, true, [] { effects[4].y += 0.5f; }},
                      Change{"a human moves", Playing, true, [] { humans[2].x += 0.5f; }},
                      Change{"playback goes on", Playing, true, [] { replayState.paused = 0; }}),
    [](const ::testing::TestParamInfo<Change>& info) {
        // Test names may hold only letters, digits and underscores, so "a player's ping" becomes
        // "a_player_s_ping". The cast is needed because isalnum is undefined for negative char
        // values.
        std::string name;
        for (const char* p = info.param.what; *p; p++) name += isalnum((unsigned char)*p) ? *p : '_';
        return name;
    });

TEST(ScreenWaits, AMatchBeingPlayedNeverWaitsAPausedPlaybackDoes) {
    // Playing with the replay off is a live match; the same state waits only when a playback is on
    // and paused, so both fields are varied in turn.
    settle(Playing, false);
    EXPECT_FALSE(screenWaits());
    replayMode = ReplayPlayback;
    replayState.paused = 0;
    EXPECT_FALSE(screenWaits()) << "a playback that runs";
    replayState.paused = 1;
    EXPECT_TRUE(screenWaits());
    // The globals outlive the test, so the replay is switched off again.
    replayMode = ReplayOff;
    replayState.paused = 0;
}

TEST(ScreenWaits, AFadeInAForgottenFrameAndAPictureAskedForAreDrawn) {
    settle(MissionSelect, false);
    EXPECT_FALSE(screenChangedSinceDrawn());
    // The menu's fade steps on with every frame drawn, until it is through.
    savedScroll = 100;
    // Noting the frame does not settle the screen here, since the fade at 100 is still short of
    // 255.
    noteScreenDrawn();
    EXPECT_TRUE(screenChangedSinceDrawn());
    savedScroll = 255;
    noteScreenDrawn();
    EXPECT_FALSE(screenChangedSinceDrawn());
    forgetDrawnScreen();
    EXPECT_TRUE(screenChangedSinceDrawn()) << "a frame forgotten (the window was hidden)";
    noteScreenDrawn();
    static unsigned char picture[640 * 480 * 4];
    capturePicture(picture);
    EXPECT_TRUE(screenChangedSinceDrawn()) << "a picture asked for";
    // A null picture withdraws the request, and the screen is at rest again without another
    // noteScreenDrawn.
    capturePicture(nullptr);
    EXPECT_FALSE(screenChangedSinceDrawn());
}

}  // namespace
