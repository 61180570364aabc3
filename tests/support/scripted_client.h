#pragma once

// The start of a scripted player: a real client of the game, headless, that
// joins the host at 127.0.0.1:port under a name and then runs the game's own
// main loop with a script in the place of the keyboard and mouse.

// Connects the rooms, loads the mission list, reads the command line the game
// would be given, starts the platform and the game, and sets onStop as the
// handler of SIGINT and SIGTERM (SIGPIPE is ignored). Returns 0 when the
// client is ready (running set), else the exit code to end with: 2 when the
// command line is refused (told on stderr after program's name), 1 when the
// start-up fails.
int startScriptedClient(const char* program, const char* port, const char* name, void (*onStop)(int));
