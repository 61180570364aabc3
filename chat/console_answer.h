#pragma once
// The console's answers: printed on standard output and, while a line sent
// over the admin socket runs, collected for that connection, together with
// the message-log lines the line caused.
#include <cstdint>

// A console answer line: printed on standard output and copied to the answer
// being collected, if any.
void consolePrint(const char* text);
void consolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where the lines printed and logged while a remote line runs are collected
// (the admin socket's answer). Full text is cut at capacity, marked by
// overflow.
struct ConsoleAnswer {
    char* text;
    int32_t length;
    int32_t capacity;
    bool overflow;
    int32_t outcome;  // a ConsoleOutcome: how the command ended
};

// How a console command ended, told to remote callers on the answer's last
// line (korvane-admin's exit code).
enum ConsoleOutcome : int32_t {
    ConsoleDone = 0,
    ConsoleRefused = 1,      // understood, but not done: a bad number, a free slot, a wrong moment
    ConsoleUnknown = 2,      // no such command
};
// The command running now was refused, or was no command; the worse outcome stays.
void consoleRefused();
void consoleUnknown();
// The last line of an answer: "#status 0 done", "#status 1 refused", "#status 2 unknown command".
int32_t formatOutcomeLine(int32_t outcome, char* out, int32_t size);
// While an answer is collected, every message-log line goes into it too.
void beginConsoleAnswer(ConsoleAnswer* answer);
void endConsoleAnswer();
