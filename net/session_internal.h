#pragma once
// The pieces of the host and client sessions that call each other.
#include <cstdint>

// Host.
void hostConnectionStep();
void runMatchClock();
void runPendingAction();
// Fills every human's controller from the session table: -1 for all, then
// each active entry's seat.
void rebuildControllers();
// Copies each active entry's human into its movement target with steps 0.
void setTargetsFromHumans();
// The number of alive controlled humans of a team (0 RED, 1 BLUE).
int32_t aliveControlled(int32_t team);

// Client.
void sendJoinRequest();
void clientStep();
void startClientMatch(int32_t mission);
// The human the client controls in this match, -1 for none.
int32_t ownHuman();
