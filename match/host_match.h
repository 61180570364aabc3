#pragma once
// The host's match: the start with its seating, the clock, the pending end
// or next mission, deaths with their kill credit, and the wipe-out win.
#include <cstdint>

// Host: the deaths of this tick, then the wipe-out test.
void handleDeaths();
void checkWipeOut();
// Host: starts currentMission for everybody.
void startMatch();
// Host: starts `first`; a dedicated host that cannot start its files logs
// why and goes on through the rotation, and when no mission of it can start
// stays at the menu and says so once.
void startRotationMission(int32_t first);
// Whether any mission of the rotation (or the first mission a dedicated host
// was given) has the files it needs; when none has, the reason for the
// first of them in `reason`. A server that could start no match is of no use.
bool rotationCanStart(char* reason, int32_t reasonSize);
// Host, each tick of a match: the time left, its notice and the end.
void runMatchClock();
// Host, each tick: counts down the pending end of a match or the next
// mission, and runs it when due.
void runPendingAction();
// The number of alive controlled humans of a team (0 RED, 1 BLUE).
int32_t aliveControlled(int32_t team);
