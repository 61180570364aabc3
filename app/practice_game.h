#pragma once
// A practice game: the game starts a dedicated host of its own program as a
// child on a free loopback port, unannounced, with the bots asked for, and
// joins it as a player. The host ends with the game on every way out: the
// game ends it, the kernel tells it when the game is killed (the child's
// parent-death signal), and the host itself watches for its parent's end.
#include <cstdint>

// Starts the host for practiceBots, practiceSkill and practiceMission (with
// the data tree dataDir, null for the usual one) and waits until it accepts
// connections; points serverAddress and serverPortText at it. False, with
// the reason on standard error, when no host could be started.
bool startPracticeHost(const char* dataDir);
// Ends the host when one runs (waiting a little for its own shutdown).
void endPracticeHost();
// The host's process id, 0 when none runs.
int32_t practiceHostProcess();
