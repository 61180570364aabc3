#pragma once
// The host's judgement of its players over a match: the pace of their
// reports, standing idle, team kills, the forgiveness at each match start,
// and the automatic kick and ban. The score itself and what the session
// finds in a connection's messages are the network's (net/host_state.h).
#include <cstdint>

#include "net/net_address.h"

// Every paceCheckTicks match ticks a player's pace balance loses one
// report; a client that reports faster than the host ticks runs ahead, and
// beyond paceBalanceLimit reports ahead it is too fast each tick.
const int32_t paceCheckTicks = 6;
const float paceBalanceLimit = 14.0f;
const float tooFastSuspicion = 1.5f;
// After idleGraceTicks of a match, every idleCheckTicks: a player whose
// human stands within idleDistance (metres, along x and z) of where the
// match put him, and whose view has not turned since the last check, gains
// idleSuspicion.
const int32_t idleGraceTicks = 1000;
const int32_t idleCheckTicks = 17;
const float idleDistance = 0.042f;
const float idleSuspicion = 0.05f;
// Turning the view counts as being there: a reported yaw and pitch that
// moved by more than this (radians, together) since the last check.
const float idleTurnMinimum = 0.01f;
// A player whose standing idle would get him kicked within this many more
// checks (about five seconds) is told so, once for each stretch.
const int32_t idleWarningChecks = 10;
const char* const idleWarningText = "move or you will be kicked";
// Killing a human of one's own team.
const float teamKillSuspicion = 1.2f;
// At each match start a player keeps this share of his score, less
// matchStartPardon.
const float matchStartKeptShare = 0.95f;
const float matchStartPardon = 0.06f;

// Once per host tick for each admitted connection c still to be served: the
// pace and idle checks while c plays, then the kick once c's score reached
// kickSuspicion.
void moderateConnection(int32_t c);
// Whether an automatic kick from address (IPv4, network order) becomes an
// address ban: the second in a row from one address does, except from a
// loopback address, which every local bot and the host's own machine share.
bool autoKickBans(const NetAddress& address, const NetAddress& lastKicked);
