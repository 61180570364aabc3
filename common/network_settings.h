#pragma once
// What the network dialog (or the command line in its place) decides for the
// run: the role is netRole (game_state.h); these are the rest of its results.
// The atomic ones are read by the listener and the lobby announcer threads too.
#include <atomic>
#include <cstdint>

extern char serverAddress[128];   // host name or dotted address a client joins
// The address a host listens on (--bind), IPv4 or IPv6 text; empty: every
// IPv4 address.
extern char bindAddress[64];
extern char serverPortText[8];    // port as typed, at most 5 digits
extern std::atomic<int32_t> maxPlayers;  // host: 2..12
extern int32_t timeLimitTicks;    // host: match length in ticks
extern std::atomic<int32_t> announceOn;  // host: announced on the public lobby
extern char serverTitle[64];      // host: name announced on the lobby
extern char lobbyHost[128];       // lobby web server, "host" or "host:port"
extern char lobbyPath[128];       // the lobby script's path on it
// Host: the port announced on the lobby, 0 for the one it listens on (behind
// a port mapping players reach it at another).
extern int32_t publicPort;
extern int32_t hostBotTarget;     // host: people plus bots kept at this many, 0 no bots
extern int32_t hostBotSkill;      // host: the skill of its bots, 1..5
extern int32_t joinTeamWish;      // client: team wish sent on joining, 0 none, 1 RED, 2 BLUE
extern int32_t autoStartMission;  // headless host: mission started once two players are in, -1 none
// Host: 1 tests every bullet against the bodies as they stand now, never as
// its shooter saw them ("--classic-hits").
extern int32_t classicHits;
// A practice game (--practice, or PRACTICE in the dialog): the game starts a
// host of its own program as a child on a loopback port, with practiceBots
// bots of practiceSkill, and joins it.
extern int32_t practiceGame;
extern int32_t practiceBots;     // 1..11
extern int32_t practiceSkill;    // 1..5
extern int32_t practiceMission;  // the first mission, -1: the rotation's first
// Host: started by a practice game (--practice-host). It listens on loopback
// only, keeps hostBotTarget bots beside the one player and a seat for him,
// starts its first match once he is in, and ends with the game.
extern int32_t practiceHost;

// The port as the transport reads it: the decimal value of the leading digits
// of serverPortText (the dialog keeps at most five), 0 when there are none or
// it is beyond 65535.
int32_t serverPort();
