#include "app/watching.h"

#include "common/config_image.h"
#include "common/game_state.h"
#include "common/input_state.h"
#include "sim/human.h"
#include "sim/watch_camera.h"

void watchTheMatch(bool keys) {
    bool playback = replayMode == ReplayPlayback;
    // His own human's team, even dead; one without a human in the match
    // may watch anybody.
    int32_t team = -1;
    if (!playback && validHumanSlot(localSlot) && humans[localSlot].state != Empty) team = humans[localSlot].team;
    bool next = keys && !playback && keyPressed(boundKey(CfgFire));
    bool toggleFree = keys && !playback && keyPressed(boundKey(CfgJump));
    watchStep(next, toggleFree, team, !playback);
    placeWatchCamera();
}
