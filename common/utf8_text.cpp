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

int32_t decodeUtf8(const char* text, int32_t length, int32_t* used) {
    *used = length > 0 ? 1 : 0;
    if (length <= 0) return -1;
    const uint8_t* p = (const uint8_t*)text;
    uint8_t lead = p[0];
    if (lead < 0x80) return lead;
    int32_t need;
    uint32_t value;
    // The second byte's range excludes the overlong forms, the surrogates and
    // everything beyond U+10FFFF, so that a broken start is found at once.
    uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return -1;
    }
    for (int32_t k = 1; k <= need; k++) {
        if (k >= length) return -1;
        uint8_t b = p[k];
        bool fits = k == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
        if (!fits) return -1;
        value = (value << 6) | (b & 0x3F);
        *used = k + 1;
    }
    return (int32_t)value;
}

int32_t utf8GlyphCount(const char* text) {
    int32_t length = (int32_t)strlen(text), count = 0;
    for (int32_t at = 0; at < length; count++) {
        int32_t used = 0;
        decodeUtf8(text + at, length - at, &used);
        at += used;
    }
    return count;
}

int32_t utf8LastCharacterLength(const char* text, int32_t length) {
    int32_t at = 0, last = 0;
    while (at < length) {
        int32_t used = 0;
        decodeUtf8(text + at, length - at, &used);
        last = used;
        at += used;
    }
    return last;
}

int32_t utf8TypableLength(const char* text, int32_t length) {
    int32_t used = 0;
    int32_t c = decodeUtf8(text, length, &used);
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return 0;
    return used;
}

int32_t utf8UncutLength(const char* text, int32_t length) {
    // A cut-off character is a lead byte followed by fewer continuation bytes
    // than it announces, all of them fitting: at most three bytes back.
    const uint8_t* p = (const uint8_t*)text;
    for (int32_t back = 1; back <= 3 && back <= length; back++) {
        uint8_t b = p[length - back];
        if (b >= 0x80 && b <= 0xBF) continue;  // a continuation: look further back
        int32_t need = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xC2 && b <= 0xDF ? 2 : 0;
        if (need <= back) return length;
        int32_t used = 0;
        decodeUtf8(text + length - back, back, &used);
        // Whole so far: every byte present belongs to the character.
        return used == back ? length - back : length;
    }
    return length;
}

void dropCutCharacter(char* text) { text[utf8UncutLength(text, (int32_t)strlen(text))] = 0; }
