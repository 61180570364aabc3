/*
 * Buffers typed UTF-8 text in a 64-byte ring: pushTypedText adds typable characters,
 * takeTypedCharacter removes them oldest first. There is no lock, so both belong on the same
 * thread.
 */
#include "platform/text_input.h"

#include <cstring>

#include "common/game_state.h"
#include "common/utf8_text.h"

// Typed characters wait here between the window's events and the tick; only
// whole characters go in, so one is always taken whole.
static char typed[64];
static int typedHead = 0;
static int typedCount = 0;

void pushTypedText(const char* utf8) {
    int length = (int)strlen(utf8);
    for (int at = 0; at < length;) {
        int used = 0;
        decodeUtf8(utf8 + at, length - at, &used);
        int n = utf8TypableLength(utf8 + at, length - at);
        if (n > 0) {
            // A character that does not fit is dropped whole, along with the rest of the text.
            if (typedCount + n > (int)sizeof typed) return;
            for (int k = 0; k < n; k++) typed[(typedHead + typedCount + k) % (int)sizeof typed] = utf8[at + k];
            typedCount += n;
        }
        at += used;
    }
}

int takeTypedCharacter(char out[4]) {
    if (typedCount == 0) return 0;
    char first[4];
    // A character takes at most 4 bytes and may wrap round the ring's end, so it is laid out in
    // one piece before decoding.
    int available = typedCount < 4 ? typedCount : 4;
    for (int k = 0; k < available; k++) first[k] = typed[(typedHead + k) % (int)sizeof typed];
    int used = 0;
    decodeUtf8(first, available, &used);
    memcpy(out, first, (size_t)used);
    typedHead = (typedHead + used) % (int)sizeof typed;
    typedCount -= used;
    return used;
}

void clearTypedText() { typedHead = typedCount = 0; }

bool textInputAvailable() { return headlessRun == 0; }
