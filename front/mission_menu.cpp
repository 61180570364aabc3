// The host's mission menu under the mouse: hover, click and scrolling.
#include "front/mission_menu.h"

#include <cstring>

#include "common/game_state.h"
#include "common/input_state.h"
#include "hud/menu_layout.h"
#include "match/host_match.h"
#include "net/host_state.h"
#include "world/mission_table.h"

// All bounds are exclusive; the buttons have no right edge.
static int missionUnderCursor(int x, int y) {
    // A result of zero or more is a mission number, -1 means nothing is hovered, and -2 and -3 are
    // the up and down buttons, so callers must test the sign before indexing missionTable.
    int hover = -1;
    for (int i = 0; i < menuRows; i++) {
        int mission = stateCounter + i;
        if (!validMission(mission)) continue;
        int width = menuCharacterWidth * (int)strlen(missionTable[mission].shortName);
        int top = menuRowsTop + menuRowStep * i;
        if (x > menuLeft && x < menuLeft + width && y > top && y < top + menuRowHeight) hover = mission;
    }
    // Tested after the rows, so a button wins where its band overlaps a mission name.
    if (x > menuLeft) {
        if (y > menuUpButtonTop && y < menuUpButtonTop + menuButtonHeight) hover = -2;
        if (y > menuDownButtonTop && y < menuDownButtonTop + menuButtonHeight) hover = -3;
    }
    return hover;
}

// The scroll is clamped before the hit test because missionUnderCursor counts its rows from
// stateCounter. A click then acts on what is hovered in this same tick.
void runMissionMenuClicks() {
    if (netRole != RoleHost) return;  // a client's menu takes no input
    if (stateCounter < 0) stateCounter = 0;
    if (stateCounter > lastMenuScroll()) stateCounter = lastMenuScroll();

    currentMission = missionUnderCursor(cursorX, cursorY);
    if (keyPressed(VK_LBUTTON)) {
        if (currentMission >= 0) startMatch();
        if (currentMission == -2 && stateCounter > 0) stateCounter--;
        if (currentMission == -3 && stateCounter < lastMenuScroll()) stateCounter++;
    }
}
