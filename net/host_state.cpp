#include "net/host_state.h"

#include "common/network_settings.h"

HostConnection hostConnections[connectionSlotCount];

int32_t autoRotate = 1;
int32_t pendingAction = PendingNone;
int32_t pendingCountdown = 0;
int32_t nextMission = 0;
std::atomic<int32_t> connectedPlayers{0};
int32_t remainingTicks = 0;
uint32_t bannedAddress = 0;
uint32_t lastKickedAddress = 0;
uint16_t weaponTableChecksum = 0;
int16_t hostMapChecksum = 0;
int32_t loopbackUnlimited = 1;

const char* const reasonNames[reasonCount] = {
    "unknown", "tker", "speed", "datafile", "dataparam", "memory", "afk", "id", "shh", "model",
};

const char* reasonName(int32_t reason) {
    if (reason < 0 || reason >= reasonCount) return "unknown";
    return reasonNames[reason];
}

int32_t timeLimitSeconds() {
    return (int32_t)((float)timeLimitTicks * 0.030000001f);
}
