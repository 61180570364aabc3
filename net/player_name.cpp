/*
 * Picks a player's name by testing candidates against the other active entries of sessionTable:
 * first the wanted text, or "player" when that is empty, then the same text with rising numbers.
 * The table is only read; the result goes to out alone.
 */
#include "net/player_name.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "common/utf8_text.h"
#include "net/session_table.h"

namespace {

// strcasecmp folds ASCII letters only in the C locale, which the game never leaves.
bool nameTaken(int32_t index, const char* name) {
    if (strcasecmp(name, "<none>") == 0) return true;
    for (int32_t i = 0; i < sessionCount; i++) {
        if (i == index || !sessionTable[i].active) continue;
        // Copied with a NUL of its own, so strcasecmp stops even after 20 full bytes.
        char other[playerNameBytes + 1];
        memcpy(other, sessionTable[i].name, playerNameBytes);
        other[playerNameBytes] = 0;
        if (strcasecmp(other, name) == 0) return true;
    }
    return false;
}

}  // namespace

void choosePlayerName(int32_t index, const char* wanted, char* out) {
    char base[playerNameBytes + 1];
    copyUtf8Prefix(base, sizeof base, wanted);
    if (base[0] == 0) strcpy(base, "player");
    if (!nameTaken(index, base)) {
        strcpy(out, base);
        return;
    }
    // Twelve entries: some suffix up to (13) is always free.
    for (int32_t n = 2; n <= sessionCount + 1; n++) {
        char suffix[8];
        int32_t suffixLength = snprintf(suffix, sizeof suffix, "(%d)", (int)n);
        // The suffix is measured first: "(10)" takes 4 bytes and leaves 16 for the name.
        int32_t keep = utf8PrefixLength(base, playerNameBytes - suffixLength);
        memcpy(out, base, static_cast<size_t>(keep));
        memcpy(out + keep, suffix, static_cast<size_t>(suffixLength) + 1);
        if (!nameTaken(index, out)) return;
    }
}
