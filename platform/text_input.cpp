#include "platform/text_input.h"

#include "common/game_state.h"

// Typed characters wait here between the window's events and the tick.
static char typed[64];
static int typedHead = 0;
static int typedCount = 0;

void pushTypedText(const char* utf8) {
    for (const unsigned char* p = (const unsigned char*)utf8; *p; p++) {
        // The chat line holds single-byte text: keep printable ASCII only.
        if (*p < 0x20 || *p > 0x7E) continue;
        if (typedCount == (int)sizeof typed) return;
        typed[(typedHead + typedCount) % (int)sizeof typed] = (char)*p;
        typedCount++;
    }
}

int takeTypedChar() {
    if (typedCount == 0) return 0;
    int c = (unsigned char)typed[typedHead];
    typedHead = (typedHead + 1) % (int)sizeof typed;
    typedCount--;
    return c;
}

void clearTypedText() { typedHead = typedCount = 0; }

bool textInputAvailable() { return headlessRun == 0; }
