#pragma once
// Child processes of the game: the host's bot clients, a practice game's
// host. They end with this process, also when it is killed.
#include <cstdint>

// Starts the program at path with argv (argv[0] first, null at the end) in
// the working directory, its standard output going nowhere. The child gets
// SIGTERM when this process ends, however it ends. Returns its process id,
// or -1 when it could not be started.
int32_t startChildProcess(const char* path, const char* const* argv);
// True while the child runs; an ended child is reaped, and how it ended goes
// to *ended when asked: its exit code, 128 + the signal that ended it, or -1
// when that cannot be told (it was reaped before).
bool childRunning(int32_t pid, int32_t* ended = nullptr);
// Asks the child to end (SIGTERM).
void stopChildProcess(int32_t pid);
// Ends every child of the list: SIGTERM, then SIGKILL to whatever still runs
// after waitMs, and reaps them.
void endChildProcesses(const int32_t* pids, int32_t count, int32_t waitMs);
// Remembers the process that started this one, for parentHasEnded().
void rememberParent();
// True once the process rememberParent() saw has ended: this one has been
// handed to another parent.
bool parentHasEnded();
// This program's own path, "" when it cannot be told.
const char* ownProgramPath();
