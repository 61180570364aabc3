#include "common/message_log.h"

#include <cstdio>
#include <cstring>

#include "common/json_text.h"
#include "common/terminal_text.h"
#include "common/utf8_text.h"

LogEntry logLines[logLineCount];
int32_t logWritePos = 0;
int32_t logEcho = 0;
void (*consoleAnswerTap)(const char* text) = nullptr;
void (*logFileTap)(const char* text) = nullptr;
const LogEvent* loggedEvent = nullptr;
int32_t logFormatJson = 0;

void beginLogEvent(const LogEvent* event) { loggedEvent = event; }
void endLogEvent() { loggedEvent = nullptr; }

namespace {

// Appends `"key":` and the value (a JSON string, or a number when text is null).
void appendField(char* out, int32_t outSize, int32_t* n, const char* key, const char* text, int32_t number) {
    if (*n >= outSize - 1) return;
    const char* comma = *n > 1 ? "," : "";
    int32_t w = snprintf(out + *n, (size_t)(outSize - *n), "%s\"%s\":", comma, key);
    if (w < 0 || *n + w >= outSize) {
        *n = outSize - 1;
        return;
    }
    *n += w;
    if (text) {
        *n += jsonString(text, out + *n, outSize - *n);
    } else {
        w = snprintf(out + *n, (size_t)(outSize - *n), "%d", (int)number);
        *n = w < 0 || *n + w >= outSize ? outSize - 1 : *n + w;
    }
}

}  // namespace

int32_t formatLogJson(const char* stamp, const char* text, const LogEvent* e, char* out, int32_t outSize) {
    // Room for the closing brace is kept back from every field.
    int32_t room = outSize - 1;
    // Standard output has no times of its own: a service manager adds them.
    int32_t n = 0;
    out[n++] = '{';
    out[n] = '\0';
    if (stamp && stamp[0]) appendField(out, room, &n, "time", stamp, 0);
    appendField(out, room, &n, "text", text, 0);
    if (e && e->kind) {
        bool kill = strcmp(e->kind, "kill") == 0 || strcmp(e->kind, "teamkill") == 0;
        appendField(out, room, &n, "event", e->kind, 0);
        if (e->slot >= 0) {
            appendField(out, room, &n, kill ? "killer_slot" : "slot", nullptr, e->slot);
            appendField(out, room, &n, kill ? "killer" : "name", e->name ? e->name : "", 0);
        }
        if (e->otherSlot >= 0) {
            appendField(out, room, &n, "victim_slot", nullptr, e->otherSlot);
            appendField(out, room, &n, "victim", e->otherName ? e->otherName : "", 0);
        }
        if (e->reason) appendField(out, room, &n, "reason", e->reason, 0);
    }
    if (n > outSize - 2) n = outSize - 2;
    out[n++] = '}';
    out[n] = '\0';
    return n;
}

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
    if (logEcho && logFormatJson) {
        char line[1024];
        formatLogJson("", e.text, loggedEvent, line, (int32_t)sizeof line);
        fputs(line, stdout);
        fputc('\n', stdout);
        fflush(stdout);
    } else if (logEcho) {
        printTerminalLine(stdout, e.text);
    }
    if (consoleAnswerTap) consoleAnswerTap(e.text);
    if (logFileTap) logFileTap(e.text);
}

void logWhite(const char* text) { logLine(text, 0xFFFFFFFFu); }
