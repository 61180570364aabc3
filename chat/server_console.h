#pragma once
// The dedicated server's console: lines typed on standard input, sent over
// the admin socket or read from an exec file run as the host's commands.
#include <cstdint>

#include "chat/console_answer.h"

// Once per tick on a headless host: runs every complete line waiting on stdin.
void pollServerConsole();

// Runs one console line: the console's own commands (status, start, quit,
// banlist, unban, auto, exec, help) first, then the host's chat commands; a
// first word that is neither is answered "unknown command: WORD".
void runConsoleLine(const char* line);
// Drains the server ("quit after-match", SIGUSR1): new joins are refused
// with "server is closing"; the program (app) withdraws from the lobby and
// ends once no match runs.
void beginClosing();
// Runs every line of a file as a console line; blank lines and lines starting
// with '#' are skipped. False (and a message) when the file cannot be read.
bool runConsoleFile(const char* path);

// The status line of player entry c ("number name team score kills deaths
// ping address identity state"); false when the entry is free.
bool formatStatusLine(int32_t c, char* out, int32_t size);
// The same as one JSON object (name, slot, team, score, kills, deaths, ping,
// address, identity, in_match, bot as fields of their own).
bool formatStatusJson(int32_t c, char* out, int32_t size);
