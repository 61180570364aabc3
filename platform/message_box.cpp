#include "platform/message_box.h"

#include <cstdarg>
#include <cstdio>

#include "common/game_state.h"
#include "platform/desktop_calls.h"

void errorBox(const char* caption, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Standard error always gets it, so that logs of a windowed run show it too.
    fprintf(stderr, "%s: %s\n", caption, text);
    if (headlessRun) return;
    desktopCalls.showMessageBox(caption, text);
}
