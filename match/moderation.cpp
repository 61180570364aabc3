#include "match/moderation.h"

#include <cstdio>

#include "common/game_state.h"
#include "common/message_log.h"
#include "common/network_settings.h"
#include "net/host_state.h"
#include "net/protocol.h"
#include "net/session_messages.h"
#include "net/session_table.h"
#include "net/transport.h"
#include "sim/human.h"

bool autoKickBans(uint32_t address, uint32_t lastKicked) {
    if (address == 0 || isLoopbackAddress(address)) return false;
    return address == lastKicked;
}

namespace {

void autoKick(int32_t c) {
    HostConnection& hc = hostConnections[c];
    uint32_t address = peerAddress(c);
    const char* verb = "kicked";
    if (autoKickBans(address, lastKickedAddress)) {
        bannedAddress = address;
        verb = "banned";
    } else {
        lastKickedAddress = address;
    }
    char text[128];
    snprintf(text, sizeof text, "%s auto %s (%s) %02X-%02X-%02X", sessionTable[c].name, verb,
             reasonName(hc.lastReason), hc.envIdOf[0], hc.envIdOf[1], hc.envIdOf[2]);
    announce(text, colourYellow);
    hc.closeAfterFlush = 1;
}

}  // namespace

void moderateConnection(int32_t c) {
    HostConnection& hc = hostConnections[c];
    int32_t h = entryHuman(c);
    if (gameState == Playing && hc.inMatch) {
        if (frameCount % paceCheckTicks == 0) hc.paceBalance -= 1.0f;
        if (hc.paceBalance > paceBalanceLimit) {
            hc.lastReason = KickSpeed;
            hc.suspicion += tooFastSuspicion;
        }
        if (h >= 0 && timeLimitTicks - remainingTicks >= idleGraceTicks && frameCount % idleCheckTicks == 0) {
            float dx = humans[h].x - hc.startX;
            float dz = humans[h].z - hc.startZ;
            if (dx < idleDistance && dx > -idleDistance && dz < idleDistance && dz > -idleDistance) {
                hc.lastReason = KickIdle;
                hc.suspicion += idleSuspicion;
            }
        }
    }
    if (sessionTable[c].active && hc.suspicion >= kickSuspicion) autoKick(c);
}
