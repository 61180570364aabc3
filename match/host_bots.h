#pragma once
// The host's bots: headless bot clients on loopback, started as the host's
// own child processes, that keep people plus bots at hostBotTarget.
#include <cstdint>

constexpr int32_t hostBotMax = 12;

// The players in the session who are no bots of the host's.
int32_t hostPeople();
// Whether session entry c is one of the host's bots.
bool entryIsBot(int32_t c);
// The active session entries, told apart as people and the host's bots; an
// entry that closes after its last flush still counts (not so hostPeople).
void countAdmitted(int32_t* people, int32_t* bots);
// Once per host tick: starts the bots that are missing; between matches lets
// the ones that are too many go.
void updateHostBots();
// At a match start, before the seating: bots beyond the target leave, from
// the larger team of the last match first. Returns how many were let go.
int32_t trimHostBots();
// "addbot [SKILL] [red|blue]": one more bot of that skill (0: the host's
// --bot-skill) that asks for that team (0 none, 1 RED, 2 BLUE), started at
// once whatever the wait after failed starts; false when no seat is left for
// it. What was done goes to said ("bots: 3 with the players; bot-Cleo
// starts, skill 4, for RED").
bool addHostBot(int32_t skill, int32_t team, char* said, int32_t size);
// "bots N": people plus bots kept at N from now on (never the last seat);
// the new bots have the host's --bot-skill. What was done goes to said.
void setHostBotCount(int32_t count, char* said, int32_t size);
// The skill of the bot of session entry c, 0 when c is no bot of this host.
int32_t hostBotSkillOfEntry(int32_t c);
// While bot starts fail, why the last one failed ("bot-Ada: refused: you are
// not welcome 05-50-AD"); "" otherwise.
const char* failingBotStart();
// The host refused the join request of connection c, which asked for name:
// if that is one of its bots, the reason is told when the bot has ended.
void noteRefusedJoin(int32_t c, const char* name, const char* reason);
// "kickbot": one bot fewer; entry c, or the newest bot when c is -1. False
// when there is no such bot.
bool kickHostBot(int32_t c);
// Ends every bot process (the host's shutdown).
void endHostBots();
// True while bots the host wants are still to start or to join (for at most
// the time a bot has to join).
bool hostBotsJoining();
