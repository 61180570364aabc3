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

// What a logged line tells in fields of its own, for the log in JSON: an
// event's kind and the session slots and names it is about, so that a name
// holding blanks or the words of another line cannot be taken for them.
struct LogEvent {
    const char* kind;       // "kill", "teamkill", "death", "join", "quit", "kick", "ban"
    int32_t slot;           // the one who acts (the killer, the joiner), -1 none
    const char* name;       // that one's name, null none
    int32_t otherSlot;      // the one acted on (the victim), -1 none
    const char* otherName;
    const char* reason;     // a kick's or ban's reason, null none
};
// The event of the lines logged between these two calls (one line, mostly).
void beginLogEvent(const LogEvent* event);
void endLogEvent();
extern const LogEvent* loggedEvent;
// 1: the lines on standard output and in the log file are JSON objects,
// one a line (--log-format json).
extern int32_t logFormatJson;
// One line of the log as a JSON object: its time (empty or null: none), its text and
// the fields of its event (null: none). Returns the length written into out.
int32_t formatLogJson(const char* stamp, const char* text, const LogEvent* event, char* out, int32_t outSize);
