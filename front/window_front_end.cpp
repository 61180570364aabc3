#include "front/window_front_end.h"

#include <cstdio>
#include <cstring>

#include "app/command_line.h"
#include "app/tick_pacer.h"
#include "chat/chat_line.h"
#include "common/config_image.h"
#include "common/game_state.h"
#include "common/input_state.h"
#include "common/network_settings.h"
#include "common/player_settings.h"
#include "common/settings_table.h"
#include "dialog/network_dialog_window.h"
#include "front/frame_pacing.h"
#include "front/mission_menu.h"
#include "front/options_menu.h"
#include "front/screen_changes.h"
#include "front/window_input.h"
#include "hud/frame.h"
#include "hud/screens.h"
#include "lobby/network_dialog.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "render/between_ticks.h"
#include "render/renderer.h"
#include "render/scene.h"
#include "render/screenshot.h"
#include "replay/replay.h"
#include "replay/replay_picker.h"
#include "sim/human.h"
#include "sim/watch_camera.h"
#include "sound/sound.h"
#include "window/window.h"

namespace {

bool hasWindow() { return true; }

bool startPlatform(bool headless) {
    if (platformStart(headless)) return true;
    // Said on one line: there is no window to show a message box in.
    if (platformNoDisplay()) {
        fputs("korvane: no display to open a window on; run a server with --dedicated, a client with "
              "--headless\n",
              stderr);
        return false;
    }
    errorBox("error", "platform start failed");
    return false;
}

void runDialog() {
    runNetworkDialog();
    saveFetchCountdown();
    if (networkDialog.nameChanged && !keepPlayerName(configPlayerName()))
        fprintf(stderr, "korvane: the name could not be saved in config.dat\n");
}

bool openWindow(const CommandLine& line, bool again) {
    emptyFrames = line.emptyFrames;
    // Until a scale is saved, the window is as large as the desktop has room for.
    if (line.scale == 0 && !playerSettingRead(SetWindowScale)) windowScale = largestFittingWindowScale();
    if (!createMainWindow(configFlag(CfgFullScreen), line.scale > 0 ? line.scale : windowScale)) {
        errorBox("ERROR", "Direct3Dの作成に失敗しました");
        return false;
    }
    if (line.screenshotTick >= 0 && !again) {
        setAssumeForeground(true);
        requestScreenshotAtTick(line.screenshotTick, line.screenshotPath);
    }
    return true;
}

bool startDevices() {
    // Headless runs play no sound, so they need no sound library either.
    if (!loadSoundLibrary()) {
        errorBox("error", "dll load failed");
        return false;
    }
    if (!createRenderer()) return false;
    if (!loadModels()) return false;
    if (soundOn()) initSound();
    // The pacer's waits draw the match's frames at the display's pace.
    tickWaitWork = drawFramesUntil;
    setCursorVisible(false);
    return true;
}

void stopDevices() {
    setCursorVisible(true);
    // Ends the library only if it was started, and unloads it in every case.
    shutDownSound();
    releaseModels();
    releaseLevelResources();
    releaseRenderer();
}

bool readKeys() {
    bool foreground = isForegroundWindow();
    advanceScreenFades();
    sampleKeyboard(foreground);
    return foreground;
}

void takeKeys(bool foreground) {
    // The options screen has the keys while it is open; it opens only
    // while the chat line is closed.
    // Whatever it took counts as seen: no later step of the tick sees a key
    // go down (Escape, the chat line, the mission menu's click).
    if (foreground && !chatOpen && runOptionsMenu()) memcpy(keysBefore, keysNow, sizeof keysBefore);
    // The viewer's list of kept replays, and Enter at "replay end", before
    // the chat line would take Enter.
    if (foreground && !chatOpen && replayViewerKeys()) memcpy(keysBefore, keysNow, sizeof keysBefore);
    if (foreground) chatKeys();
    if (foreground && replayMode == ReplayPlayback && !chatOpen) playbackKeys();
}

void menuInput() {
    readCursorPosition(&cursorX, &cursorY);
    runMissionMenuClicks();
}

bool playerHasKeys(bool foreground) { return foreground && !chatOpen && !optionsMenu.open; }

// Where the playback stood at the end of the last tick: a jump (Left,
// Right, a playback begun again) shows another moment, which no frame blends
// from the one before it.
uint32_t playbackAtLastTick = 0;

void forgetAPlaybackJump() {
    if (replayMode != ReplayPlayback) return;
    uint32_t at = playbackPositionMs();
    constexpr uint32_t mostInATick = 1000;  // eight times the speed moves 240 ms
    if (at < playbackAtLastTick || at - playbackAtLastTick > mostInATick) forgetTickPicture();
    playbackAtLastTick = at;
}

void endTick(bool steered) {
    // The cursor is pinned only while the local human is steered by the mouse.
    if (!steered) setMouseCaptured(false);
    latchHitFlash();
    forgetAPlaybackJump();
    // A camera at a watched player's eyes turns with him, not with the mouse.
    endTickForFrames(steered && !validHumanSlot(watchedSlot));
    // A window behind others goes on drawing: on a desktop it would otherwise
    // show whatever covered it. Only a minimised window has nothing to show.
    bool drawn = false;
    if (framesFollowTheDisplay()) {
        // The match is drawn while the pacer waits, at the display's pace,
        // never by the tick: a tick waits for no rasteriser and no swap.
        drawn = true;
    } else if (isWindowShown() && !(configFlag(CfgFrameSkip) && frameCount % 3 == 0)) {
        // A screen that waits is drawn only when what it shows has changed.
        // The match's last frame may still be with the rasteriser: the
        // screen is then drawn at a later tick rather than this one waiting
        // for it, and the pacer's wait shows that frame meanwhile.
        if (frameStillRasterised()) {
            drawn = true;
        } else if (!screenWaits() || screenChangedSinceDrawn()) {
            drawFrame();
            noteScreenDrawn();
            drawn = true;
        }
    } else {
        forgetDrawnScreen();
    }
    screenIdle = !drawn && screenWaits() && mainWindowExists();
}

// Until the deadline, window events are handled as they come (a screen
// that waits draws them at the next tick); the window alone wakes the wait.
void waitIdle(uint32_t deadline) {
    for (;;) {
        int32_t left = (int32_t)(deadline - clockMs());
        if (left <= 0) return;
        if (waitForWindowEvent(left))
            while (pumpWindowEvent()) {
            }
    }
}

}  // namespace

const FrontEnd windowFrontEnd = {
    .hasWindow = hasWindow,
    .settingsRead = keepSavedConfig,
    .startPlatform = startPlatform,
    .runDialog = runDialog,
    .openWindow = openWindow,
    .closeWindow = destroyMainWindow,
    .startDevices = startDevices,
    .stopDevices = stopDevices,
    .stopPlatform = platformStop,
    .pumpEvent = pumpWindowEvent,
    .readKeys = readKeys,
    .takeKeys = takeKeys,
    .menuInput = menuInput,
    .playerHasKeys = playerHasKeys,
    .steerLocalHuman = sampleLocalInput,
    .endTick = endTick,
    .waitIdle = waitIdle,
    .reportRun = reportFrames,
};
