#pragma once
// The on-screen message log: a ring of ten coloured lines. Every room may
// log; the chat room draws nothing of it but clears it with the chat line.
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
// Headless runs echo every logged line to standard output.
extern int32_t logEcho;
// Taps that see every line logged while they are set: the console sets its
// own while it collects the answer to a remote line, the server's log file
// while it is open.
extern void (*consoleAnswerTap)(const char* text);
extern void (*logFileTap)(const char* text);
