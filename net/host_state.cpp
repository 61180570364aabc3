#include "net/host_state.h"

int32_t autoRotate = 0;
int32_t pendingAction = 0;
int32_t pendingCountdown = 0;
int32_t nextMission = 0;
int32_t connectedPlayers = 0;
