#include "common/utf8_text.h"

#include <cstring>

namespace {

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

int32_t utf8PrefixLength(const char* text, int32_t maxBytes) {
    if (maxBytes <= 0) return 0;
    int32_t length = static_cast<int32_t>(strnlen(text, static_cast<size_t>(maxBytes) + 1));
    if (length <= maxBytes) return length;
    // text[maxBytes] exists: step back while it would start inside a
    // character. A character has at most three continuation bytes; bytes that
    // are no UTF-8 at all are cut where the room ends.
    int32_t cut = maxBytes;
    while (cut > 0 && maxBytes - cut < 3 && continuationByte(text[cut])) cut--;
    return continuationByte(text[cut]) ? maxBytes : cut;
}

void copyUtf8Prefix(char* out, int32_t outSize, const char* text) {
    if (outSize <= 0) return;
    int32_t n = utf8PrefixLength(text, outSize - 1);
    memmove(out, text, static_cast<size_t>(n));
    out[n] = 0;
}
