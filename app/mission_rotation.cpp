/*
 * On the host, queues the next mission by setting a pending start and its countdown, unless
 * another action is already pending or the rotation is stalled.
 */
#include "app/mission_rotation.h"

#include "common/game_state.h"
#include "net/host_state.h"

constexpr int rotationDelayTicks = 100;  // 3 s back at the menu

void runMissionRotation() {
    if (netRole != RoleHost) return;
    if (autoRotate && !rotationStalled && pendingAction == PendingNone && connectedPlayers >= 2 &&
        lastMission != -1) {
        pendingAction = PendingStartMission;
        pendingCountdown = rotationDelayTicks;
        nextMission = nextRotationMission(lastMission);
    }
}
