/*
 * Turns control bytes into caret pairs, either into a bounded buffer or straight onto a stream;
 * both ways share one test and one mapping.
 */
#include "common/terminal_text.h"

namespace {

bool controlByte(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Adding 0x40 turns 0x1B into '[' and 0x0A into 'J'.
char caretPartner(unsigned char c) { return c == 0x7F ? '?' : static_cast<char>(c + 0x40); }

}  // namespace

int32_t showControlCharacters(const char* text, char* out, int32_t outSize) {
    if (outSize <= 0) return 0;
    int32_t n = 0;
    for (const char* p = text; *p; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        int32_t width = controlByte(c) ? 2 : 1;
        // One byte stays reserved for the terminator.
        if (n + width > outSize - 1) break;
        if (width == 2) {
            out[n++] = '^';
            out[n++] = caretPartner(c);
        } else {
            out[n++] = *p;
        }
    }
    out[n] = 0;
    return n;
}

void printTerminalLine(FILE* stream, const char* text) {
    for (const char* p = text; *p; p++) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (controlByte(c)) {
            fputc('^', stream);
            fputc(caretPartner(c), stream);
        } else {
            fputc(c, stream);
        }
    }
    fputc('\n', stream);
    fflush(stream);
}
