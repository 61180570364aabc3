/*
 * Builds the quoted string piece by piece, each piece one escape or one whole character, copied
 * only if it fits entirely, so a cut never splits either.
 */
#include "common/json_text.h"

#include <cstdio>
#include <cstring>

#include "common/utf8_text.h"

int32_t jsonString(const char* text, char* out, int32_t outSize) {
    // Two quotes and the terminator need 3 bytes.
    if (outSize < 3) {
        if (outSize > 0) out[0] = '\0';
        return 0;
    }
    int32_t n = 0;
    out[n++] = '"';
    int32_t length = (int32_t)strlen(text);
    int32_t at = 0;
    while (at < length) {
        char piece[8];
        int32_t pieceLength = 0;
        int32_t used = 1;
        unsigned char c = (unsigned char)text[at];
        if (c == '"' || c == '\\') {
            piece[0] = '\\';
            piece[1] = (char)c;
            pieceLength = 2;
        } else if (c == '\n') {
            memcpy(piece, "\\n", 2);
            pieceLength = 2;
        } else if (c < 0x20 || c == 0x7F) {
            pieceLength = snprintf(piece, sizeof piece, "\\u%04x", c);
        } else if (c < 0x80) {
            piece[0] = (char)c;
            pieceLength = 1;
        } else if (decodeUtf8(text + at, length - at, &used) >= 0) {
            memcpy(piece, text + at, (size_t)used);
            pieceLength = used;
        } else {
            used = 1;
            pieceLength = snprintf(piece, sizeof piece, "\\u%04x", c);
        }
        // The 2 reserves the closing quote and terminator: with outSize 8 and n 1, five bytes fit,
        // six do not.
        if (n + pieceLength + 2 > outSize) break;
        memcpy(out + n, piece, (size_t)pieceLength);
        n += pieceLength;
        at += used;
    }
    out[n++] = '"';
    out[n] = '\0';
    return n;
}
