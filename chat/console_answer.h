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
};
// While an answer is collected, every message-log line goes into it too.
void beginConsoleAnswer(ConsoleAnswer* answer);
void endConsoleAnswer();
