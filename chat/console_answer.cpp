/*
 * Prints console lines on standard output and, between beginConsoleAnswer and endConsoleAnswer,
 * copies them into the caller's buffer. Both printing functions and the message-log tap meet in
 * copyToAnswer, so printed and logged lines keep their order. Without a current answer, copying
 * and outcome marks do nothing.
 */
#include "chat/console_answer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>


#include "common/message_log.h"
#include "common/terminal_text.h"

namespace {

ConsoleAnswer* answer = nullptr;

void copyToAnswer(const char* raw) {
    if (!answer) return;
    // Player names in the answer come from the network.
    char text[512];
    int32_t n = showControlCharacters(raw, text, sizeof text);
    // The 1 is for the line break. With length 90 and capacity 100, 9 characters fit exactly; 10
    // drop the whole line.
    if (answer->length + n + 1 > answer->capacity) {
        answer->overflow = true;
        return;
    }
    memcpy(answer->text + answer->length, text, (size_t)n);
    answer->length += n;
    answer->text[answer->length++] = '\n';
}

}  // namespace

void consolePrint(const char* text) {
    printTerminalLine(stdout, text);
    copyToAnswer(text);
}

void consolePrintf(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    consolePrint(text);
}

void beginConsoleAnswer(ConsoleAnswer* a) {
    answer = a;
    consoleAnswerTap = copyToAnswer;
}

void endConsoleAnswer() {
    answer = nullptr;
    consoleAnswerTap = nullptr;
}

namespace {

void worsen(int32_t outcome) {
    // Relies on the enum's order: a refusal after an unknown command leaves 2.
    if (answer && answer->outcome < outcome) answer->outcome = outcome;
}

}  // namespace

void consoleRefused() { worsen(ConsoleRefused); }
void consoleUnknown() { worsen(ConsoleUnknown); }

int32_t formatOutcomeLine(int32_t outcome, char* out, int32_t size) {
    const char* word = outcome == ConsoleDone ? "done" : outcome == ConsoleRefused ? "refused" : "unknown command";
    int n = snprintf(out, (size_t)size, "#status %d %s\n", (int)outcome, word);
    // snprintf returns the untruncated length, so a cut line counts as size - 1.
    return n < 0 ? 0 : (n >= size ? size - 1 : n);
}
