/*
 * Replaces the session's whole hook table, so hooks set earlier and not named here are reset;
 * further ones must be added after this call.
 */
#include "app/room_hooks.h"

#include "app/score_file.h"
#include "match/claim_checks.h"
#include "match/host_bots.h"
#include "net/session.h"
#include "net/sim_messages.h"
#include "replay/replay.h"

void connectRoomHooks() {
    sessionHooks = SessionHooks{
        .clientSessionEnded = writeScoreFile,
        .recordSessionTable = recordSessionTable,
        .playbackStep = playbackStep,
        .joinRefused = noteRefusedJoin,
    };
    connectSimMessages();
    connectClaimChecks();
}
