#pragma once
// The host's bots: headless bot clients on loopback, started as the host's
// own child processes, that keep people plus bots at hostBotTarget.
#include <cstdint>

constexpr int32_t hostBotMax = 12;

// Whether session entry c is one of the host's bots.
bool entryIsBot(int32_t c);
// Once per host tick: starts the bots that are missing; between matches lets
// the ones that are too many go.
void updateHostBots();
// At a match start, before the seating: bots beyond the target leave, from
// the larger team of the last match first. Returns how many were let go.
int32_t trimHostBots();
// "addbot": one more bot; false when no seat is left for it.
bool addHostBot();
// "kickbot": one bot fewer; entry c, or the newest bot when c is -1. False
// when there is no such bot.
bool kickHostBot(int32_t c);
// Ends every bot process (the host's shutdown).
void endHostBots();
// True while bots the host wants are still to start or to join (for at most
// the time a bot has to join).
bool hostBotsJoining();
