// The network step, in the order it has always run: the network serves each
// connection and the match judges it before the next is served, so that
// what either says reaches the other clients in the same order.
#include "match/network_step.h"

#include "common/game_state.h"
#include "common/message_log.h"
#include "common/network_settings.h"
#include "match/host_bots.h"
#include "match/host_match.h"
#include "match/moderation.h"
#include "net/host_session.h"
#include "net/host_state.h"
#include "net/session.h"
#include "net/session_messages.h"
#include "net/session_table.h"
#include "net/shooter_lag.h"
#include "net/transport.h"
#include "world/mission_table.h"

namespace {

// The checks of one served connection: a full one is closed; the others
// are judged, then pinged.
void connectionChecks(int32_t c) {
    if (closeFilledConnection(c)) return;
    moderateConnection(c);
    pingConnection(c);
}

}  // namespace

void hostConnectionStep() {
    int32_t slots = playerSlots();
    connectedPlayers = 0;
    for (int32_t c = 0; c <= slots; c++) {
        HostConnection& hc = hostConnections[c];
        int32_t status = connStatus(c);
        if (status == ConnOpen && closeIdleConnection(c, slots)) status = ConnClosing;
        if (status == ConnOpen) {
            if (hc.closeAfterFlush == 1 && connectionFlushed(c)) {
                markConnectionClosing(c);
                status = ConnClosing;
            } else if (c == slots) {
                if (hc.closeAfterFlush == 0) {
                    postNotice(c, "server is full", colourWhite);
                    hc.closeAfterFlush = 1;
                }
                continue;
            } else {
                while (connStatus(c) == ConnOpen && handleNextMessage(c)) {
                }
                // Only admitted players count: a match started for connections
                // that have not joined yet would seat nobody and end at once.
                if (sessionTable[c].active) connectedPlayers += 1;
                if (hc.closeAfterFlush == 0) connectionChecks(c);
                status = connStatus(c);
            }
        }
        if (status == ConnClosing) endHostConnection(c, slots);
    }
    if (gameState == Playing) runMatchClock();
    updateShooterViews();
    // What a server browser is told, fresh to a third of a second.
    if (frameCount % 10 == 0) {
        bool playing = gameState == Playing && validMission(currentMission);
        publishServerInfo(connectedPlayers, maxPlayers.load(), playing ? missionTable[currentMission].shortName : "");
    }
}

void networkStep() {
    int32_t now = followNetState();
    if (now == NetUp) {
        if (netRole == RoleHost) {
            hostConnectionStep();
            updateHostBots();
            // Recorded only: the clients have their own copy from the pings.
            if (replayMode == ReplayRecording && gameState == Playing && frameCount % 167 == 0) sessionHooks.recordSessionTable();
        } else {
            clientStep();
        }
    }
    if (replayMode == ReplayPlayback) {
        sessionHooks.playbackStep();
        clientStep();
    }
    if (netRole == RoleHost) runPendingAction();
    // What the step queued goes out now (a host's at the end of the tick).
    handOverMessages();
}
