/*
 * Defines the state shared across the game and the switch back to the mission menu.
 */
#include "common/game_state.h"

int32_t netRole = RoleHost;
int32_t replayMode = ReplayOff;
int32_t debugMode = 0;
int32_t gameState = 0;
int32_t localSlot = 0;
int32_t frameCount = 0;
int32_t stateCounter = 0;
int32_t savedScroll = 0;
int32_t currentMission = 0;
int32_t lastMission = -1;
int32_t running = 0;
std::atomic<int32_t> seenNetState{NetIdle};
int32_t spectateRandom = 0;
int32_t autoPlay = 0;
int32_t hudMode = 0;
int32_t showOwnBody = 0;
int32_t headlessRun = 0;
int32_t runFailed = 0;

void returnToMissionSelect() {
    gameState = MissionSelect;
    // Copy before clearing: in the menu savedScroll counts the fade-in, which has to start from
    // zero.
    stateCounter = savedScroll;
    savedScroll = 0;
}
