#pragma once
// The host's automatic mission rotation and pending actions, read by the
// mission menu and counted down by the host session.
#include <cstdint>

extern int32_t autoRotate;        // on at session reset; the "auto" command flips it
extern int32_t pendingAction;     // 0 none, 1 end the match, 2 start nextMission
extern int32_t pendingCountdown;  // ticks until pendingAction runs
extern int32_t nextMission;       // mission pendingAction 2 starts
extern int32_t connectedPlayers;  // players with an open connection
