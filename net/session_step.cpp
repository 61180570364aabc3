// What both roles share in their sessions: the session reset, the change of
// the network's state each step begins with, the controllers and the
// movement of the other players.
#include "common/game_state.h"
#include "common/message_log.h"
#include "net/address_bans.h"
#include "net/ban_list.h"
#include "net/host_state.h"
#include "net/match_clock_view.h"
#include "net/protocol.h"
#include "net/session.h"
#include "net/session_internal.h"
#include "net/session_messages.h"
#include "net/session_table.h"
#include "net/transport.h"
#include "platform/message_box.h"
#include "sim/human.h"

#include <cstring>

char lastHostNotice[100] = "";
int32_t connectionLost = 0;
char connectionLostReason[96] = "";

void resetSession() {
    lastHostNotice[0] = 0;
    connectionLost = 0;
    connectionLostReason[0] = 0;
    for (int32_t i = 0; i < sessionCount; i++) {
        SessionEntry& e = sessionTable[i];
        memset(e.name, 0, sizeof e.name);
        strcpy(e.name, "<none>");
        e.ping = -1;
        e.active = 0;
        e.listColour = colourFreeEntry;
        e.score = e.kills = e.deaths = 0;
    }
    // A connection or listener that came up, or failed, between the start
    // of the network and this reset still has to be seen as a change: or
    // the client never sends its join request and the host never leaves
    // Waiting; or a refused connection or a port already taken goes unseen
    // and the run waits for ever. In playback the state counts as seen.
    seenNetState = netState.load();
    if ((seenNetState == NetUp || seenNetState == NetDown) && replayMode != ReplayPlayback)
        seenNetState = NetStarting;
    for (int32_t c = 0; c < connectionSlotCount; c++) {
        hostConnections[c].closeAfterFlush = 0;
        hostConnections[c].openSeen = 0;
    }
    connectedPlayers = 0;
    sessionIndex = -1;
    pendingAction = PendingNone;
    autoRotate = 1;
    lastKickedAddress = NetAddress{};
    weaponTableChecksum = ownWeaponChecksum();
    if (netRole == RoleHost) {
        loadBanList();
        // A file the start-up read cannot have gone bad unseen: said, and the
        // bans stay as they were.
        char why[160];
        if (!loadAddressBans(why, (int32_t)sizeof why)) logLine(why, colourMagenta);
    }
}

namespace {
void nothing() {}
void noRefusalNoted(int32_t, const char*, const char*) {}
constexpr SessionHooks doingNothing = {
    .clientSessionEnded = nothing,
    .recordSessionTable = nothing,
    .playbackStep = nothing,
    .joinRefused = noRefusalNoted,
};
}  // namespace

const SessionHooks noSessionHooks = doingNothing;
SessionHooks sessionHooks = doingNothing;

int32_t followNetState() {
    int32_t now = netState;
    if (now != seenNetState) {
        if (now == NetUp) {
            if (netRole == RoleHost) {
                logLine("start server!", colourOrange);
            } else {
                logLine("connected!", colourOrange);
                forgetShownClock();
                sendJoinRequest();
            }
            returnToMissionSelect();
        } else if (now == NetDown) {
            // What the host said last (why it closed: a kick, a ban, "server
            // shutting down") arrived before the close; it is shown first.
            if (netRole == RoleClient && seenNetState == NetUp && replayMode != ReplayPlayback) {
                clientStep();
                connectionLost = 1;
                snprintf(connectionLostReason, sizeof connectionLostReason, "%s", clientConnectionEnd());
            }
            logLine("error! disconnect", colourOrange);
            if (netRole == RoleClient && sessionIndex != -1) sessionHooks.clientSessionEnded();
            if (netRole == RoleHost) {
                // A host without its listener serves nobody: say why and end.
                const char* why = listenFailure();
                // Said in the log too, where a supervised server's operator reads it.
                logLine(why[0] ? why : "the server's listener failed", colourOrange);
                errorBox("error", "%s", why[0] ? why : "the server's listener failed");
                runFailed = 1;
                running = 0;
            }
            // Nobody can press "retry" on a client without a window: it ends,
            // and says by its exit code that the game did not end by itself.
            if (netRole == RoleClient && headlessRun && replayMode != ReplayPlayback) {
                runFailed = 1;
                running = 0;
            }
        }
        seenNetState = now;
    }
    return now;
}

void broadcastMissionEnd() { broadcastMessage(nullptr, 0, MissionEnd, -1); }

void rebuildControllers() {
    for (int32_t h = 0; h < humanCount; h++) humans[h].controller = -1;
    for (int32_t i = 0; i < sessionCount; i++) {
        if (!sessionTable[i].active) continue;
        int32_t h = entryHuman(i);
        if (h >= 0) humans[h].controller = i;
    }
}

void setTargetsFromHumans() {
    for (int32_t i = 0; i < sessionCount; i++) {
        if (!sessionTable[i].active) continue;
        int32_t h = entryHuman(i);
        if (h < 0) continue;
        movementTargets[i] = movementTargetOf(humans[h], 0);
    }
}

void moveRemoteHumans() {
    for (int32_t i = 0; i < sessionCount; i++) {
        if (!sessionTable[i].active) continue;
        int32_t h = entryHuman(i);
        if (h < 0) continue;
        if (netRole == RoleClient && h == localSlot) continue;
        Human& s = humans[h];
        // A body that left or lies dead stays where it fell.
        if (s.state == Empty) continue;
        MovementTarget& t = movementTargets[i];
        if (t.steps > 0) {
            float n = (float)t.steps;
            s.x += (t.x - s.x) / n;
            s.y += (t.y - s.y) / n;
            s.z += (t.z - s.z) / n;
            s.yaw += (t.yaw - s.yaw) / n;
            s.pitch += (t.pitch - s.pitch) / n;
            s.bodyYaw += (t.bodyYaw - s.bodyYaw) / n;
            t.steps -= 1;
        }
        s.animKind = t.animKind;
        s.animStep = t.animStep;
    }
}
