// The host's match: the start with its seating, the clock, the pending end
// or next mission, deaths with their kill credit, and the wipe-out win.
#include <cstdio>
#include <cstring>

#include "common/game_state.h"
#include "common/message_log.h"
#include "common/network_settings.h"
#include "common/random.h"
#include "common/units.h"
#include "match/claim_checks.h"
#include "match/host_bots.h"
#include "match/host_match.h"
#include "match/moderation.h"
#include "match/server_counters.h"
#include "net/host_state.h"
#include "net/match_clock_view.h"
#include "net/protocol.h"
#include "net/session.h"
#include "net/session_messages.h"
#include "net/session_table.h"
#include "net/transport.h"
#include "sim/cameras.h"
#include "sim/human.h"
#include "sim/mission_start.h"
#include "world/briefing.h"
#include "world/mission_check.h"
#include "world/mission_table.h"
#include "world/seat_table.h"

namespace {

// Some missions cannot seat the players into balanced teams at all; the
// seating then keeps its last attempt instead of trying forever.
const int32_t seatingAttempts = 64;

// An admitted player not on the way out (kicked, or a bot let go).
bool seatable(int32_t i) { return sessionTable[i].active && hostConnections[i].closeAfterFlush == 0; }

// Deals the seats once; startMatch calls it again until the teams are even. The random order
// decides whose team wish is tried first. Wishes are met only by exchanging two slots, so the team
// sizes of the deal stay as they were.
void seatOnce() {
    int32_t order[sessionCount];
    for (int32_t i = 0; i < sessionCount; i++) order[i] = i;
    for (int32_t n = 0; n < 26; n++) {
        int32_t a = gameRandMod(sessionCount);
        int32_t b = gameRandMod(sessionCount);
        if (a != b) {
            int32_t t = order[a];
            order[a] = order[b];
            order[b] = t;
        }
    }
    shuffleSeats(5);
    for (int32_t i = 0; i < sessionCount; i++) {
        if (seatable(i))
            sessionTable[i].humanSlot = (int16_t)getSeat(i);
        else if (sessionTable[i].active)
            sessionTable[i].humanSlot = noHumanSlot;
    }
    // Team wishes: swap with the first player on the wished-for side who did
    // not wish for it himself.
    for (int32_t k = 0; k < sessionCount; k++) {
        int32_t i = order[k];
        if (!seatable(i)) continue;
        int32_t wish = hostConnections[i].teamWish;
        if (wish != 1 && wish != 2) continue;
        int32_t wantedTeam = wish - 1;
        int32_t hi = entryHuman(i);
        if (hi < 0 || humans[hi].team == wantedTeam) continue;
        for (int32_t m = 0; m < sessionCount; m++) {
            int32_t j = order[m];
            // Nobody with the same wish is moved, so a wish once met stays met. A partner who
            // wished for the other side is served by the same swap.
            if (j == i || !seatable(j) || hostConnections[j].teamWish == wish) continue;
            int32_t hj = entryHuman(j);
            if (hj < 0 || humans[hj].team != wantedTeam) continue;
            int16_t t = sessionTable[i].humanSlot;
            sessionTable[i].humanSlot = sessionTable[j].humanSlot;
            sessionTable[j].humanSlot = t;
            break;
        }
    }
    // Comes after the last swap, since startMatch judges the balance by aliveControlled, which
    // reads controllers and not the session table.
    rebuildControllers();
}

// Finds the killer through lastAttacker and that human's controller, and books the death in the
// session table with one announced line. A victim nobody controls is neither counted nor
// announced.
void creditDeath(int32_t victimHuman) {
    Human& victim = humans[victimHuman];
    int32_t victimEntry = victim.controller;
    if (victimEntry < 0 || victimEntry >= sessionCount) return;
    // Ends the pace and idle checks of moderateConnection for him until startMatch sets it again.
    hostConnections[victimEntry].inMatch = 0;
    SessionEntry& victimSession = sessionTable[victimEntry];
    victimSession.deaths += 1;
    // Only the top byte changes, so the team colour stays: 0xFF2040C0 would become 0x782040C0.
    victimSession.listColour = (victimSession.listColour & 0x00FFFFFF) | 0x78000000;
    uint32_t colour = teamColour(victim.team == 0 ? 1 : 0);
    char text[160];
    LogEvent event{.kind = "death", .slot = -1, .name = nullptr, .otherSlot = victimEntry,
                   .otherName = victimSession.name, .reason = nullptr};
    int32_t killerHuman = victim.lastAttacker;
    int32_t killerEntry = validHumanSlot(killerHuman) ? humans[killerHuman].controller : -1;
    if (killerHuman == victimHuman || killerEntry < 0 || killerEntry >= sessionCount) {
        // A fall, a grenade of one's own, or a killer nobody controls.
        snprintf(text, sizeof text, "%s died", victimSession.name);
    } else {
        SessionEntry& killerSession = sessionTable[killerEntry];
        // A killer whose player has left gets no credit and no blame: the
        // slot may already belong to somebody else.
        bool present = killerSession.active != 0;
        event.slot = killerEntry;
        event.name = killerSession.name;
        if (humans[killerHuman].team != victim.team) {
            if (present) killerSession.kills += 1;
            snprintf(text, sizeof text, "%s killed %s", killerSession.name, victimSession.name);
            event.kind = "kill";
        } else {
            char label[64];
            if (present) {
                snprintf(label, sizeof label, "%s", killerSession.name);
            } else {
                const uint8_t* id = hostConnections[killerEntry].envIdOf;
                snprintf(label, sizeof label, "%s(%02X-%02X-%02X)", killerSession.name, id[0], id[1], id[2]);
            }
            if (present) {
                killerSession.kills -= 1;
                // Only added up here; moderateConnection compares it with the limit, and
                // lastReason names the cause of the kick.
                hostConnections[killerEntry].suspicion += teamKillSuspicion;
                hostConnections[killerEntry].lastReason = KickTeamKiller;
            }
            snprintf(text, sizeof text, "%s killed %s (TK)", label, victimSession.name);
            event.kind = "teamkill";
        }
    }
    beginLogEvent(&event);
    announce(text, colour);
    endLogEvent();
}

// Scores alive and dead alike and leaves the end to runPendingAction, 100 ticks later (3 s at 30
// ms a tick). The pending action also keeps checkWipeOut from scoring the same win again.
void wipeOut(int32_t losingTeam) {
    if (losingTeam == 0) announce("red team was wiped out - BLUE team win", colourBlue);
    else announce("blue team was wiped out - RED team win", colourRed);
    for (int32_t i = 0; i < sessionCount; i++) {
        if (!sessionTable[i].active) continue;
        int32_t h = entryHuman(i);
        if (h < 0) continue;
        if (humans[h].team == losingTeam) sessionTable[i].score -= 1;
        else sessionTable[i].score += 1;
    }
    pendingAction = PendingEndMatch;
    pendingCountdown = 100;
}

}  // namespace

// startMatch balances the teams by this count and checkWipeOut takes zero as a team's loss, so a
// change of what counts here moves both.
int32_t aliveControlled(int32_t team) {
    int32_t n = 0;
    for (int32_t h = 0; h < humanCount; h++) {
        if (humanAlive(humans[h]) && humans[h].controller != -1 && humans[h].team == team) n++;
    }
    return n;
}

void startRotationMission(int32_t first) {
    if (!headlessRun) {
        // A windowed host has its operator at the screen, whom the error
        // box of a broken file tells what is wrong.
        currentMission = first;
        startMatch();
        return;
    }
    // One more than the rotation holds, because first may lie outside it: three rotation missions
    // and such a first make four tries.
    int32_t tries = (rotationLength > 0 ? rotationLength : missionCount) + 1;
    int32_t mission = first;
    for (int32_t i = 0; i < tries; i++) {
        char reason[200];
        if (missionStartable(mission, reason, (int32_t)sizeof reason)) {
            currentMission = mission;
            startMatch();
            return;
        }
        char text[300];
        const char* name = validMission(mission) ? missionTable[mission].shortName : "?";
        snprintf(text, sizeof text, "mission %d (%s) skipped: %s", (int)mission, name, reason);
        logLine(text, colourMagenta);
        mission = nextRotationMission(mission);
        if (mission == first) break;
    }
    logLine("no mission of the rotation can be started; waiting at the menu", colourMagenta);
    rotationStalled = 1;
}

// The emptied reason doubles as the sign that no refusal is kept yet. On true it may still hold an
// earlier mission's refusal, so it has meaning only on false. It must have room for at least one
// character.
bool rotationCanStart(char* reason, int32_t reasonSize) {
    reason[0] = '\0';
    int32_t count = rotationLength > 0 ? rotationLength : missionCount;
    for (int32_t i = -1; i < count; i++) {
        int32_t mission = i < 0 ? autoStartMission : (rotationLength > 0 ? rotationList[i] : i);
        if (i < 0 && mission < 0) continue;
        char why[200];
        if (missionStartable(mission, why, (int32_t)sizeof why)) return true;
        // The first mission's reason stands for all: mostly they share it.
        if (!reason[0]) {
            const char* name = validMission(mission) ? missionTable[mission].shortName : "?";
            snprintf(reason, (size_t)reasonSize, "no mission of the rotation can be started (mission %d (%s): %s)",
                     (int)mission, name, why);
        }
    }
    if (!reason[0]) snprintf(reason, (size_t)reasonSize, "no mission of the rotation can be started");
    return false;
}

// The order matters: surplus bots leave before the deal, and the bounds, idle references and
// session table are taken from the final seating. An invalid currentMission returns before
// anything is touched.
void startMatch() {
    if (!validMission(currentMission)) return;
    countMatchStarted();
    lastMission = currentMission;
    rotationStalled = 0;
    // Bots beyond the number wanted leave now, before the seats are dealt.
    trimHostBots();
    loadBriefing();
    startMission();
    hostMapChecksum = computeMapChecksum();
    for (int32_t attempt = 0; attempt < seatingAttempts; attempt++) {
        seatOnce();
        // Five players split 3-2 pass; 4-1 gives 3 and is dealt again.
        int32_t d = aliveControlled(0) - aliveControlled(1);
        if (d >= -1 && d <= 1) break;
    }
    // Waits for the final deal, since a slot emptied earlier would be lost to a later attempt.
    for (int32_t h = 0; h < humanCount; h++) {
        if (humans[h].controller == -1) humans[h].state = Empty;
    }
    setTargetsFromHumans();
    boundSeatedHumans();
    for (int32_t i = 0; i < sessionCount; i++) {
        if (!sessionTable[i].active) continue;
        HostConnection& hc = hostConnections[i];
        // Nothing stops this at zero: a player without suspicion starts the match at minus
        // matchStartPardon.
        hc.suspicion = hc.suspicion * matchStartKeptShare - matchStartPardon;
        hc.inMatch = 1;
        hc.paceBalance = 0.0f;
        int32_t h = entryHuman(i);
        if (h < 0) continue;
        sessionTable[i].listColour = teamColour(humans[h].team);
        // checkIdle compares with these: the place stays for the whole match, the view is replaced
        // at each check.
        hc.startX = humans[h].x;
        hc.startZ = humans[h].z;
        hc.idleYaw = humans[h].yaw;
        hc.idlePitch = humans[h].pitch;
        hc.idleWarned = 0;
    }
    uint8_t out[sessionTableLength];
    int32_t n = encodeSessionTable(out, sessionTable);
    broadcastMessage(out, n, SessionTable, -1);
    broadcastRecord(MissionStartMessage{.mission = currentMission}, -1);
    char text[128];
    snprintf(text, sizeof text, "START - %s", missionTable[currentMission].title);
    logLine(text, colourMagenta);
    spectateRandom = 1;
    hudMode = 1;
    firstPersonView = 0;  // the host watches from behind
    localSlot = gameRandMod(humanCount);
    // moderateConnection takes the difference from timeLimitTicks as the time played, so the idle
    // grace begins here.
    remainingTicks = timeLimitTicks;
}

// The tests are for exact values, so each fires at most once a match, and the clock runs on below
// zero while the end is pending. The notice at 1000 ticks tells 30 s; a limit of 1000 or less
// never meets it, as the count is lowered first.
void runMatchClock() {
    remainingTicks -= 1;
    if (remainingTicks == 1000) {
        char text[64];
        formatRemainingNotice(text, sizeof text, remainingTicks * tickMs / 1000);
        announce(text, colourMagenta);
    }
    if (remainingTicks == 0) {
        announce("time is up!", colourMagenta);
        // Replaces whatever was pending: a wipe-out with 40 ticks to go waits 100 again.
        pendingAction = PendingEndMatch;
        pendingCountdown = 100;
    }
}

// A countdown of 100 runs out on the hundredth call. The game state is checked when the action
// falls due, so a mission start that comes due outside the mission menu is dropped.
void runPendingAction() {
    if (pendingAction == PendingNone) return;
    pendingCountdown -= 1;
    if (pendingCountdown > 0) return;
    if (pendingAction == PendingEndMatch) {
        if (gameState == Playing) broadcastMissionEnd();
        returnToMissionSelect();
    } else if (pendingAction == PendingStartMission) {
        if (gameState == MissionSelect) startRotationMission(nextMission);
    }
    pendingAction = PendingNone;
}

// Runs before checkWipeOut, which must count the survivors of this tick. Humans nobody controls
// die here too, with a message to the clients but no credit.
void handleDeaths() {
    for (int32_t i = 0; i < humanCount; i++) {
        Human& h = humans[i];
        if (!humanAlive(h)) continue;
        if (h.y < -10.0f) {
            h.health = 0;
            // As his own attacker he gets a plain death from creditDeath, whoever hit him before
            // the fall.
            h.lastAttacker = i;
        }
        if (h.health > 0) continue;
        broadcastRecord(DeathMessage{.humanSlot = (int16_t)i, .hitDirection = h.hitDirection}, -1);
        h.state = Dying;
        h.stateTimer = 0;
        noteHostDeath(i);
        creditDeath(i);
    }
}

// Both teams can be gone on the same tick: then both calls run, and the point lost and the point
// won cancel out for a player of either team.
void checkWipeOut() {
    if (pendingAction != PendingNone) return;
    bool redGone = aliveControlled(0) == 0;
    bool blueGone = aliveControlled(1) == 0;
    if (redGone) wipeOut(0);
    if (blueGone) wipeOut(1);
}
