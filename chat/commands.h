#pragma once
// The command lines of cmd.txt and the command interpreter of the chat line.
#include <cstdint>

constexpr int32_t commandLineCount = 4;  // run by F5..F8
constexpr int32_t commandLineMax = 127;
extern char commandLines[commandLineCount][commandLineMax + 1];

// Reads ./cmd.txt; a missing file or line leaves that line empty.
void readCommandFile();
// Reads another file into the command lines, for tools and tests.
void readCommandFileFrom(const char* path);
// Interprets the chat line as a command; a line that is none does nothing.
// Returns false when its first word is no command at all (a command of the
// other role still counts as known).
bool runCommand();
// The decimal value a command takes from its argument: leading blanks and a
// sign are allowed, the digits end at the first other character, text that
// is no number gives 0, and values beyond int32 stop at its limits.
int32_t commandNumber(const char* argument);
