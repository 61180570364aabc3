#pragma once
// What a dedicated server tells its service manager: READY once it listens
// (having checked that a mission of its rotation can start), a STATUS line
// with the mission and the players as they change, WATCHDOG pings from the
// tick itself when the unit asks for them (a tick that hangs stops them),
// and STOPPING at the end.
#include <cstdint>

// Once per tick on a host.
void serviceStatusStep();
// The server ends (or drains, with closing): said at once.
void tellServiceStopping();
void tellServiceClosing();
// The STATUS text of the moment, for tests and the step.
void formatServiceStatus(char* out, int32_t size);
