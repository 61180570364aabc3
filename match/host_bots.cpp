// The host's bots. A bot is a separate process, a headless client with the
// bot at the keys, so that it joins and plays through the same connection,
// checks and messages as a person: the host trusts it no more than anyone.
// The host knows its bots by the names it gave them on their command line,
// on connections from loopback.
#include "match/host_bots.h"

#include <cstdio>
#include <cstring>

#include "common/game_state.h"
#include "common/message_log.h"
#include "common/network_settings.h"
#include "net/host_state.h"
#include "net/session_messages.h"
#include "net/session_table.h"
#include "net/transport.h"
#include "platform/child_process.h"
#include "sim/human.h"

namespace {

struct HostBot {
    int32_t pid;       // 0 for a free record
    int32_t startedAt; // frameCount when started, -1 once let go
    int32_t joined;    // it has been seen in the session table
    char name[21];
    char refusal[72];  // why the host refused its join, "" when it did not
    int32_t skill;     // 1..5
};

HostBot hostBots[hostBotMax];
// frameCount at which the next bot may start.
int32_t nextStartAt = -1000;
// Bots that ended without ever joining, one after another: each doubles the
// wait before the next start, up to half a minute, for as long as the host
// wants bots. After a few, a match start no longer waits for them.
int32_t failedStarts = 0;
constexpr int32_t failedStartsMax = 3;
constexpr int32_t firstRetryTicks = 33;
constexpr int32_t longestRetryTicks = 1000;
// "bot-Ada: refused: you are not welcome 05-50-AD": the last failed start.
char lastFailure[128];

// Ticks between two starts, so that they join one after another, and the
// time a started bot has to join before it counts as failed.
constexpr int32_t startSpacing = 8;
constexpr int32_t joinTicks = 333;

const char* const botNames[hostBotMax] = {"Ada", "Bram", "Cleo", "Dov", "Edda", "Finn",
                                          "Greta", "Hugo", "Ines", "Jory", "Kai", "Lena"};

int32_t slotsForPlayers() {
    int32_t players = maxPlayers;
    if (players < 1) return 1;
    return players > sessionCount ? sessionCount : players;
}

bool fromLoopback(int32_t c) { return isLoopbackNetAddress(peerNetAddress(c)); }

// The bot record of session entry c, or -1.
int32_t botOfEntry(int32_t c) {
    if (c < 0 || c >= sessionCount || !sessionTable[c].active || !fromLoopback(c)) return -1;
    for (int32_t b = 0; b < hostBotMax; b++)
        if (hostBots[b].pid > 0 && !strncmp(hostBots[b].name, sessionTable[c].name, sizeof hostBots[b].name))
            return b;
    return -1;
}

// The session entry of bot b, or -1 while it has not joined.
int32_t entryOfBot(int32_t b) {
    for (int32_t c = 0; c < sessionCount; c++)
        if (botOfEntry(c) == b) return c;
    return -1;
}

int32_t people() {
    int32_t n = 0;
    for (int32_t c = 0; c < sessionCount; c++)
        if (sessionTable[c].active && hostConnections[c].closeAfterFlush == 0 && botOfEntry(c) < 0) n++;
    return n;
}

// How many bots the host wants now: people plus bots at the target, and
// never the last free player slot, so that a person can always join.
int32_t wantedBots() {
    int32_t p = people();
    int32_t want = hostBotTarget - p;
    int32_t room = slotsForPlayers() - 1 - p;
    // A practice host counts its bots alone and keeps the seat of its one player.
    if (practiceHost) {
        want = hostBotTarget;
        room = slotsForPlayers() - (p > 1 ? p : 1);
    }
    if (want > room) want = room;
    if (want > hostBotMax) want = hostBotMax;
    return want < 0 ? 0 : want;
}

int32_t retryTicks() {
    int32_t wait = firstRetryTicks;
    for (int32_t k = 1; k < failedStarts && wait < longestRetryTicks; k++) wait *= 2;
    return wait < longestRetryTicks ? wait : longestRetryTicks;
}

// Logs why bot b could not start and puts the next start off.
void noteFailedStart(const HostBot& b, const char* why) {
    failedStarts++;
    snprintf(lastFailure, sizeof lastFailure, "%s: %s", b.name, why);
    logLine(lastFailure, colourYellow);
    nextStartAt = frameCount + retryTicks();
}

void forgetEnded() {
    for (int32_t k = 0; k < hostBotMax; k++) {
        HostBot& b = hostBots[k];
        int32_t ended = -1;
        if (b.pid <= 0 || childRunning(b.pid, &ended)) continue;
        if (!b.joined && b.startedAt >= 0) {
            char why[96];
            if (b.refusal[0])
                snprintf(why, sizeof why, "refused: %s", b.refusal);
            else if (ended > 128)
                snprintf(why, sizeof why, "ended before joining (signal %d)", (int)(ended - 128));
            else
                snprintf(why, sizeof why, "ended before joining (exit code %d)", (int)ended);
            noteFailedStart(b, why);
        }
        b = HostBot{};
    }
}

// Starts one more bot of a skill (1..5), asking for a team (0 none, 1 RED,
// 2 BLUE): its record, or -1.
int32_t startOne(int32_t skill, int32_t team) {
    int32_t free = -1;
    for (int32_t b = 0; b < hostBotMax && free < 0; b++)
        if (hostBots[b].pid == 0) free = b;
    if (free < 0) return -1;
    // A name no bot and no person uses.
    char name[21] = "";
    for (const char* base : botNames) {
        snprintf(name, sizeof name, "bot-%s", base);
        bool used = false;
        for (const HostBot& b : hostBots) used = used || (b.pid > 0 && !strcmp(b.name, name));
        for (int32_t c = 0; c < sessionCount; c++)
            used = used || (sessionTable[c].active && !strncmp(sessionTable[c].name, name, sizeof name));
        if (!used) break;
        name[0] = 0;
    }
    if (!name[0]) return -1;
    if (skill < 1 || skill > 5) skill = hostBotSkill < 1 || hostBotSkill > 5 ? 3 : hostBotSkill;
    char port[16], skillText[8];
    snprintf(port, sizeof port, "%d", serverPort());
    snprintf(skillText, sizeof skillText, "%d", (int)skill);
    const char* path = ownProgramPath();
    const char* argv[] = {path, "--headless", "--join", "127.0.0.1", "--port", port, "--bot", "--bot-skill",
                          skillText, "--name", name, team ? "--team" : nullptr, team == 1 ? "red" : "blue", nullptr};
    int32_t pid = startChildProcess(path, argv);
    nextStartAt = frameCount + startSpacing;
    if (pid <= 0) {
        HostBot failed{};
        memcpy(failed.name, name, sizeof name);
        noteFailedStart(failed, "the program cannot be started");
        return -1;
    }
    hostBots[free] = HostBot{};
    hostBots[free].pid = pid;
    hostBots[free].startedAt = frameCount;
    hostBots[free].skill = skill;
    memcpy(hostBots[free].name, name, sizeof name);
    return free;
}

void letGo(int32_t b) {
    int32_t c = entryOfBot(b);
    if (c >= 0) {
        char text[64];
        snprintf(text, sizeof text, "%s left", sessionTable[c].name);
        announce(text, colourYellow);
        hostConnections[c].closeAfterFlush = 1;
        strcpy(hostConnections[c].quitReason, "(bot)");
    }
    stopChildProcess(hostBots[b].pid);
    // The record stays until the process has ended, so that its name is
    // not handed out twice.
}

// The bot to let go first: one that has not joined yet, else one of the
// team that had more players in the last match, the newest first.
int32_t botToLetGo() {
    int32_t perTeam[2] = {0, 0};
    for (int32_t c = 0; c < sessionCount; c++) {
        int32_t h = entryHuman(c);
        if (sessionTable[c].active && h >= 0 && humans[h].team < 2) perTeam[humans[h].team]++;
    }
    int32_t larger = perTeam[1] > perTeam[0] ? 1 : (perTeam[0] > perTeam[1] ? 0 : -1);
    int32_t pick = -1, pickScore = -1;
    for (int32_t b = 0; b < hostBotMax; b++) {
        if (hostBots[b].pid <= 0 || hostBots[b].startedAt < 0) continue;
        int32_t c = entryOfBot(b);
        if (c >= 0 && hostConnections[c].closeAfterFlush) continue;
        int32_t score = 1;
        if (c < 0) {
            score = 3;
        } else {
            int32_t h = entryHuman(c);
            if (larger >= 0 && h >= 0 && humans[h].team == larger) score = 2;
        }
        if (score > pickScore || (score == pickScore && hostBots[b].startedAt > hostBots[pick].startedAt)) {
            pick = b;
            pickScore = score;
        }
    }
    return pick;
}

// Bots running and not on their way out.
int32_t stayingBots() {
    int32_t n = 0;
    for (int32_t b = 0; b < hostBotMax; b++) {
        if (hostBots[b].pid <= 0 || hostBots[b].startedAt < 0) continue;
        int32_t c = entryOfBot(b);
        if (c >= 0 && hostConnections[c].closeAfterFlush) continue;
        n++;
    }
    return n;
}

}  // namespace

bool entryIsBot(int32_t c) { return botOfEntry(c) >= 0; }

void countAdmitted(int32_t* people, int32_t* bots) {
    *people = 0;
    *bots = 0;
    for (int32_t c = 0; c < sessionCount; c++) {
        if (!sessionTable[c].active) continue;
        if (entryIsBot(c))
            ++*bots;
        else
            ++*people;
    }
}

int32_t hostPeople() { return people(); }

bool hostBotsJoining() {
    if (failedStarts >= failedStartsMax) return false;
    if (stayingBots() < wantedBots()) return true;
    for (int32_t b = 0; b < hostBotMax; b++)
        if (hostBots[b].pid > 0 && hostBots[b].startedAt >= 0 && entryOfBot(b) < 0) return true;
    return false;
}

int32_t trimHostBots() {
    forgetEnded();
    int32_t gone = 0;
    while (stayingBots() > wantedBots()) {
        int32_t b = botToLetGo();
        if (b < 0) break;
        letGo(b);
        hostBots[b].startedAt = -1;  // on its way out
        gone++;
    }
    return gone;
}

void updateHostBots() {
    if (netRole != RoleHost) return;
    forgetEnded();
    // A bot that never joined is given up on and another started.
    for (int32_t b = 0; b < hostBotMax; b++)
        if (hostBots[b].pid > 0 && hostBots[b].startedAt >= 0 &&
            frameCount - hostBots[b].startedAt > joinTicks && entryOfBot(b) < 0) {
            stopChildProcess(hostBots[b].pid);
            hostBots[b].startedAt = -1;
            char why[64];
            snprintf(why, sizeof why, "did not join within %d s", (int)((joinTicks * 30 + 500) / 1000));
            noteFailedStart(hostBots[b], why);
        }
    for (int32_t b = 0; b < hostBotMax; b++)
        if (hostBots[b].pid > 0 && !hostBots[b].joined && entryOfBot(b) >= 0) {
            hostBots[b].joined = 1;
            failedStarts = 0;
        }
    int32_t want = wantedBots();
    int32_t have = stayingBots();
    if (have < want && frameCount - nextStartAt >= 0) startOne(hostBotSkill, 0);
    if (have > want && gameState != Playing) trimHostBots();
}

void noteRefusedJoin(int32_t c, const char* name, const char* reason) {
    if (c < 0 || c >= sessionCount || !fromLoopback(c)) return;
    for (HostBot& b : hostBots)
        if (b.pid > 0 && !b.joined && !strncmp(b.name, name, sizeof b.name))
            snprintf(b.refusal, sizeof b.refusal, "%s", reason);
}

bool addHostBot(int32_t skill, int32_t team, char* said, int32_t size) {
    forgetEnded();
    int32_t total = people() + stayingBots();
    if (hostBotTarget < total) hostBotTarget = total;
    if (hostBotTarget + 1 > slotsForPlayers() - 1) {
        snprintf(said, (size_t)size, "no seat left for a bot");
        return false;
    }
    hostBotTarget += 1;
    // Asked for by the operator: the bot starts now, whatever the wait
    // after failed starts, and the answer says how that went.
    int32_t started = stayingBots() < wantedBots() ? startOne(skill, team) : -1;
    if (started >= 0)
        snprintf(said, (size_t)size, "bots: %d with the players; %s starts, skill %d%s", (int)hostBotTarget,
                 hostBots[started].name, (int)hostBots[started].skill,
                 team == 1 ? ", for RED" : (team == 2 ? ", for BLUE" : ""));
    else
        snprintf(said, (size_t)size, "bots: %d with the players; no bot started now", (int)hostBotTarget);
    return true;
}

void setHostBotCount(int32_t count, char* said, int32_t size) {
    forgetEnded();
    int32_t room = slotsForPlayers() - 1;
    if (count < 0) count = 0;
    if (count > room) count = room;
    hostBotTarget = count;
    snprintf(said, (size_t)size, "bots: %d with the players, skill %d", (int)hostBotTarget, (int)hostBotSkill);
}

int32_t hostBotSkillOfEntry(int32_t c) {
    int32_t b = botOfEntry(c);
    return b >= 0 ? hostBots[b].skill : 0;
}

const char* failingBotStart() { return failedStarts > 0 ? lastFailure : ""; }

bool kickHostBot(int32_t c) {
    forgetEnded();
    int32_t b = c >= 0 ? botOfEntry(c) : botToLetGo();
    if (b < 0 || hostBots[b].startedAt < 0) return false;
    int32_t total = people() + stayingBots();
    hostBotTarget = total - 1 < 0 ? 0 : total - 1;
    letGo(b);
    hostBots[b].startedAt = -1;
    return true;
}

void endHostBots() {
    int32_t pids[hostBotMax];
    int32_t n = 0;
    for (const HostBot& b : hostBots)
        if (b.pid > 0) pids[n++] = b.pid;
    endChildProcesses(pids, n, 1000);
    for (HostBot& b : hostBots) b = HostBot{};
    failedStarts = 0;
    nextStartAt = -1000;
    lastFailure[0] = 0;
}
