#include "common/message_log.h"

#include <cstdio>
#include <cstring>

#include "common/terminal_text.h"
#include "common/utf8_text.h"

LogEntry logLines[logLineCount];
int32_t logWritePos = 0;
int32_t logEcho = 0;
void (*consoleAnswerTap)(const char* text) = nullptr;
void (*logFileTap)(const char* text) = nullptr;

void logLine(const char* text, uint32_t colour) {
    if (!text) text = "";
    // Cut at a character, and without a character a formatted line lost its end of.
    size_t len = (size_t)utf8UncutLength(text, utf8PrefixLength(text, logTextMax));
    LogEntry& e = logLines[logWritePos];
    memcpy(e.text, text, len);
    e.text[len] = '\0';
    e.length = (int32_t)len;
    e.colour = colour;
    logWritePos = (logWritePos + 1) % logLineCount;
    // The line keeps its bytes on the screen; a terminal sees its control
    // characters in caret form (names and chat come from the network).
    if (logEcho) printTerminalLine(stdout, e.text);
    if (consoleAnswerTap) consoleAnswerTap(e.text);
    if (logFileTap) logFileTap(e.text);
}

void logWhite(const char* text) { logLine(text, 0xFFFFFFFFu); }
