/*
 * Holds the host's session state as plain globals with their starting values, and the small
 * lookups that turn it into a next mission, a reason's name or a match length.
 */
#include "net/host_state.h"

#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>

#include "common/network_settings.h"
#include "world/mission_table.h"

HostConnection hostConnections[connectionSlotCount];

int32_t autoRotate = 1;
int32_t pendingAction = PendingNone;
int32_t pendingCountdown = 0;
int32_t nextMission = 0;
std::atomic<int32_t> connectedPlayers{0};
int32_t remainingTicks = 0;
int32_t hostClosing = 0;
int32_t deferredStartMission = -1;
NetAddress lastKickedAddress{};
uint16_t weaponTableChecksum = 0;
int16_t hostMapChecksum = 0;
std::atomic<int32_t> loopbackUnlimited{1};

bool waitingLimited(const NetAddress& address) {
    return !(loopbackUnlimited.load() && isLocalHostNetAddress(address));
}
int16_t rotationList[rotationListMax];
int32_t rotationLength = 0;
int32_t rotationStalled = 0;

int32_t nextRotationMission(int32_t last) {
    // Capped so that a larger rotationLength cannot index past the array.
    int32_t length = rotationLength < rotationListMax ? rotationLength : rotationListMax;
    if (length <= 0) return nextMissionAfter(last);
    // The modulo wraps the end round: in {4, 9, 2}, last 2 sits at i = 2 and gives entry 0,
    // mission 4.
    for (int32_t i = 0; i < length; i++)
        if (rotationList[i] == last) return rotationList[(i + 1) % length];
    return rotationList[0];
}

const char* const reasonNames[reasonCount] = {
    "unknown", "tker", "speed", "datafile", "dataparam", "memory", "afk", "id", "shh", "model",
};

const char* reasonName(int32_t reason) {
    // Checked before indexing, since a client's SelfCheckFailed message supplies its own number.
    if (reason < 0 || reason >= reasonCount) return "unknown";
    return reasonNames[reason];
}

int32_t timeLimitSeconds() {
    // The cast drops the fraction: 110 ticks make about 3.3 and return 3.
    return (int32_t)((float)timeLimitTicks * 0.030000001f);
}
