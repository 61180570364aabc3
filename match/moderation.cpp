/*
 * Turns suspicion into kicks and bans. It adds up in each HostConnection, from the idle and pace
 * checks here and from team kills in creditDeath, and the latest cause stays in lastReason.
 * moderateConnection runs the checks for a player still in the match, then kicks at the limit
 * whether or not a match is on. startMatch supplies the place, view and pace balance that the
 * checks start from.
 */
#include "match/moderation.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/game_state.h"
#include "common/message_log.h"
#include "common/network_settings.h"
#include "match/server_counters.h"
#include "net/address_bans.h"
#include "net/host_state.h"
#include "net/protocol.h"
#include "net/session_messages.h"
#include "net/session_table.h"
#include "net/transport.h"
#include "sim/human.h"

// Only the latest kick counts: A kicked twice running is banned, but A, B, A gives three kicks.
// Loopback is exempt, and the host's own bots all share it.
bool autoKickBans(const NetAddress& address, const NetAddress& lastKicked) {
    if (!netAddressKnown(address) || isLoopbackNetAddress(address)) return false;
    return sameNetAddress(address, lastKicked);
}

namespace {

void autoKick(int32_t c) {
    HostConnection& hc = hostConnections[c];
    NetAddress address = peerNetAddress(c);
    const char* verb = "kicked";
    if (autoKickBans(address, lastKickedAddress)) {
        char reason[addressBanReasonMax + 1];
        snprintf(reason, sizeof reason, "auto-%s", reasonName(hc.lastReason));
        addAddressBan(singleAddressBan(address, reason));
        verb = "banned";
    } else {
        lastKickedAddress = address;
    }
    char text[128];
    snprintf(text, sizeof text, "%s auto %s (%s) %02X-%02X-%02X", sessionTable[c].name, verb,
             reasonName(hc.lastReason), hc.envIdOf[0], hc.envIdOf[1], hc.envIdOf[2]);
    bool banned = verb[0] == 'b';
    if (banned)
        countBan(reasonName(hc.lastReason));
    else
        countKick(reasonName(hc.lastReason));
    LogEvent event{.kind = banned ? "ban" : "kick", .slot = -1, .name = nullptr, .otherSlot = c,
                   .otherName = sessionTable[c].name, .reason = reasonName(hc.lastReason)};
    beginLogEvent(&event);
    announce(text, colourYellow);
    endLogEvent();
    // The connection closes only after its last flush, so the announcement can still go out to
    // him.
    hc.closeAfterFlush = 1;
}

// Standing where the match put him with a view that has not turned: idle.
// Told once before it would cost him the kick, so that he can show he is there.
void checkIdle(int32_t c, int32_t h) {
    HostConnection& hc = hostConnections[c];
    const MovementTarget& view = movementTargets[c];
    // The turn is measured since the previous check but the place since the match start, so a
    // player away from his starting spot is not idle however still he stands.
    float turned = fabsf(view.yaw - hc.idleYaw) + fabsf(view.pitch - hc.idlePitch);
    hc.idleYaw = view.yaw;
    hc.idlePitch = view.pitch;
    float dx = humans[h].x - hc.startX;
    float dz = humans[h].z - hc.startZ;
    bool standing = dx < idleDistance && dx > -idleDistance && dz < idleDistance && dz > -idleDistance;
    if (!standing || turned > idleTurnMinimum) {
        // Only the warning is made ready again; the suspicion already gathered stays.
        hc.idleWarned = 0;
        return;
    }
    hc.lastReason = KickIdle;
    hc.suspicion += idleSuspicion;
    // Warns once the kick is at most idleWarningChecks idle checks away: with a limit of 10, 1 a
    // check and 3 checks ahead, that is at 7.
    if (!hc.idleWarned && hc.suspicion < kickSuspicion &&
        hc.suspicion + (float)idleWarningChecks * idleSuspicion >= kickSuspicion) {
        postNotice(c, idleWarningText, colourYellow);
        hc.idleWarned = 1;
    }
}

}  // namespace

void moderateConnection(int32_t c) {
    HostConnection& hc = hostConnections[c];
    int32_t h = entryHuman(c);
    if (gameState == Playing && hc.inMatch) {
        // The balance drains by one every paceCheckTicks; while it stays above the limit, each
        // call adds suspicion.
        if (frameCount % paceCheckTicks == 0) hc.paceBalance -= 1.0f;
        if (hc.paceBalance > paceBalanceLimit) {
            hc.lastReason = KickSpeed;
            hc.suspicion += tooFastSuspicion;
        }
        if (h >= 0 && timeLimitTicks - remainingTicks >= idleGraceTicks && frameCount % idleCheckTicks == 0)
            checkIdle(c, h);
    }
    if (sessionTable[c].active && hc.suspicion >= kickSuspicion) autoKick(c);
}
