#pragma once
// The on-screen message log: a ring of ten coloured lines.
#include <cstdint>

constexpr int logLineCount = 10;
constexpr int logTextMax = 99;

struct LogEntry {
    char text[logTextMax + 1];
    int32_t length;
    uint32_t colour;  // ARGB
};

extern LogEntry logLines[logLineCount];
extern int32_t logWritePos;  // the next line to overwrite, 0..9

void logWhite(const char* text);
void logLine(const char* text, uint32_t colour);
// Empties every line and the chat line, write position 0, chat line closed.
void clearLog();
// Headless runs echo every logged line to standard output.
extern int32_t logEcho;
