#include "front/screen_changes.h"

#include <cstring>

#include "chat/chat_line.h"
#include "common/camera_place.h"
#include "common/config_image.h"
#include "common/game_state.h"
#include "common/input_state.h"
#include "common/message_log.h"
#include "common/network_settings.h"
#include "common/player_settings.h"
#include "front/options_menu.h"
#include "fx/effects.h"
#include "fx/wall_marks.h"
#include "net/host_state.h"
#include "net/match_clock_view.h"
#include "net/session_table.h"
#include "render/screenshot.h"
#include "replay/replay.h"
#include "replay/replay_file.h"
#include "replay/replay_picker.h"
#include "sim/bullets.h"
#include "sim/cameras.h"
#include "sim/grenades.h"
#include "sim/human.h"
#include "sim/watch_camera.h"
#include "window/window.h"
#include "world/articles.h"
#include "world/ground_weapon_table.h"

namespace {

// FNV-1a, eight bytes at a step, over everything a screen is drawn from:
// the tables of a paused match are hashed every tick.
struct Fingerprint {
    uint64_t hash = 14695981039346656037ull;
    void add(const void* data, size_t size) {
        const uint8_t* p = (const uint8_t*)data;
        size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            uint64_t word;
            memcpy(&word, p + i, 8);
            hash = (hash ^ word) * 1099511628211ull;
        }
        for (; i < size; i++) hash = (hash ^ p[i]) * 1099511628211ull;
    }
    template <typename T>
    void value(const T& v) {
        add(&v, sizeof v);
    }
};

uint64_t screenFingerprint() {
    Fingerprint f;
    f.value(gameState);
    f.value(netRole);
    f.value(replayMode);
    f.value(localSlot);
    f.value(stateCounter);
    f.value(savedScroll);
    f.value(currentMission);
    f.value(seenNetState.load());
    f.value(hudMode);
    f.value(firstPersonView);
    f.value(zoomOn);
    f.value(cursorX);
    f.value(cursorY);
    f.value(renderScale);
    f.add(keysNow, sizeof keysNow);
    f.value(chatOpen);
    f.value(chatLength);
    f.add(chatText, sizeof chatText);
    f.add(logLines, sizeof logLines);
    f.value(logWritePos);
    f.add(&optionsMenu, sizeof optionsMenu);
    f.add(configImage, sizeof configImage);
    f.value(connectedPlayers.load());
    f.value(maxPlayers.load());
    f.add(sessionTable, sizeof sessionTable);
    // The clocks as they are shown: in whole seconds.
    f.value(remainingTicks * 30 / 1000);
    f.value(shownRemainingTicks * 30 / 1000);
    int width = 0, height = 0;
    drawableSize(&width, &height);
    f.value(width);
    f.value(height);
    f.value(windowEventCount());
    // The viewer's list of kept replays, whom he follows, and a playback's end.
    f.value(replayPicker.open);
    f.value(replayPicker.count);
    f.value(replayPicker.chosen);
    f.value(watchedSlot);
    f.value(playbackRun);
    if (gameState == Playing) {
        // A paused playback: the world as it stands, seen from where it is
        // seen, and the tick rate as the HUD shows it.
        f.value((int32_t)(tickRateRatio * 1000.0f));
        f.value(cameraX);
        f.value(cameraY);
        f.value(cameraZ);
        f.value(cameraYaw);
        f.value(cameraPitch);
        f.add(humans, sizeof humans);
        f.add(effects, sizeof effects);
        f.add(wallMarks, sizeof wallMarks);
        f.add(bullets, sizeof bullets);
        f.add(grenades, sizeof grenades);
        f.add(groundWeapons, sizeof groundWeapons);
        f.add(articles, sizeof articles);
        f.value(replayState.paused);
        f.value(replayState.speedQuarters);
        f.value(replayState.lengthMs);
        f.value(playbackPositionMs());
    }
    return f.hash;
}

bool drawnKnown = false;
uint64_t drawnFingerprint = 0;

}  // namespace

bool screenWaits() {
    if (optionsMenu.open) return true;
    if (gameState == Waiting || gameState == MissionSelect) return true;
    return gameState == Playing && replayMode == ReplayPlayback && replayState.paused;
}

bool screenChangedSinceDrawn() {
    // A picture asked for is taken from the next frame drawn.
    if (!drawnKnown || screenshotWanted()) return true;
    // A fade-in steps on with every tick until it is through.
    if (gameState == MissionSelect && savedScroll < 255) return true;
    if (gameState == Playing && stateCounter < 255) return true;
    return screenFingerprint() != drawnFingerprint;
}

void noteScreenDrawn() {
    drawnFingerprint = screenFingerprint();
    drawnKnown = true;
}

void forgetDrawnScreen() { drawnKnown = false; }
