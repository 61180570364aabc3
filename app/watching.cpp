#include "app/watching.h"

#include <cstdio>

#include "common/config_image.h"
#include "common/game_state.h"
#include "common/input_state.h"
#include "common/message_log.h"
#include "common/units.h"
#include "net/session_table.h"
#include "replay/replay.h"
#include "sim/human.h"
#include "sim/watch_camera.h"

namespace {

// The watched one as the log last named him, so that each change is told once.
int32_t toldSlot = -1;
int32_t toldController = -1;

// "watching NAME" in his team's colour, or "free camera".
void tellWhomWatched() {
    int32_t controller = validHumanSlot(watchedSlot) ? humans[watchedSlot].controller : -1;
    if (watchedSlot == toldSlot && controller == toldController) return;
    toldSlot = watchedSlot;
    toldController = controller;
    if (!validHumanSlot(watchedSlot)) {
        logWhite("free camera");
        return;
    }
    char text[64];
    snprintf(text, sizeof text, "watching %s", sessionName(controller));
    logLine(text, teamColour(humans[watchedSlot].team));
}

}  // namespace

void watchTheMatch(bool keys) {
    // A playback that ended still shows its match, and is still the viewer's.
    bool playback = replayMode == ReplayPlayback || playbackRun;
    // His own human's team, even dead; one without a human in the match
    // may watch anybody.
    int32_t team = -1;
    if (!playback && validHumanSlot(localSlot) && humans[localSlot].state != Empty) team = humans[localSlot].team;
    bool next = keys && !playback && keyPressed(boundKey(CfgFire));
    bool toggleFree = keys && !playback && keyPressed(boundKey(CfgJump));
    watchStep(next, toggleFree, team, !playback);
    // A playback says whom it follows on its own line.
    if (!playback) tellWhomWatched();
    placeWatchCamera();
}

void stopWatching() {
    toldSlot = -1;
    toldController = -1;
}
