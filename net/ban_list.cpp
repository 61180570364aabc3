// The host's ban list of machine identities and its file banlist.txt.
#include "net/ban_list.h"

#include "common/file_replace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

uint8_t banList[banListSize][3];
char banListFile[256] = "";
int32_t banCount = 0;

namespace {

int32_t hexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return 16;
}

uint8_t hexPair(const char* line, int32_t at) {
    // An unreadable high digit counts as 0, since 16 * 16 % 256 is 0, so "G5" reads as 05. An
    // unreadable low digit sets bit 0x10, so a missing pair reads as 0x10.
    return static_cast<uint8_t>(((hexDigit(line[at]) * 16) % 256) | hexDigit(line[at + 1]));
}

}  // namespace

void loadBanListFrom(const char* path) {
    banCount = 0;
    FILE* file = fopen(path, "r");
    if (!file) return;
    // Lines are read in pieces of at most 15 characters; each piece counts as
    // a line. Characters past a piece's end read as non-digits.
    char line[16];
    while (banCount < banListSize) {
        // Clearing the buffer keeps digits of the previous line from showing through behind a
        // shorter one.
        memset(line, 0, sizeof line);
        if (!fgets(line, sizeof line, file)) break;
        // An empty line ends the list, and whatever follows it is ignored.
        if (line[0] == '\n') break;
        // The pairs sit at fixed columns 0, 3 and 6, as in "AB-CD-EF"; the separators are not
        // checked.
        banList[banCount][0] = hexPair(line, 0);
        banList[banCount][1] = hexPair(line, 3);
        banList[banCount][2] = hexPair(line, 6);
        banCount++;
    }
    fclose(file);
}

bool saveBanListTo(const char* path) {
    char text[banListSize * 10 + 1];
    int32_t n = 0;
    for (int32_t i = 0; i < banCount && i < banListSize; i++)
        n += snprintf(text + n, sizeof text - (size_t)n, "%02X-%02X-%02X\n", banList[i][0], banList[i][1],
                      banList[i][2]);
    // Written beside the list, flushed and renamed over it, so a crash
    // while writing never leaves a half-written list behind.
    if (!replaceFile(path, text, (size_t)n)) {
        fprintf(stderr, "net: cannot replace %s: %s\n", path, strerror(errno));
        return false;
    }
    return true;
}

void loadBanList() {
    if (!banListFile[0]) {
        banCount = 0;
        return;
    }
    loadBanListFrom(banListFile);
}

bool saveBanList() { return !banListFile[0] || saveBanListTo(banListFile); }

// Changes only the list in memory; saveBanList writes it out. An identity already listed takes a
// second slot.
void addBan(const uint8_t id[3]) {
    if (banCount >= banListSize) {
        // Shifts entries 1 to 9 down over the oldest, leaving slot 9 for the new one.
        memmove(banList[0], banList[1], sizeof banList[0] * (banListSize - 1));
        banCount = banListSize - 1;
    }
    if (banCount < 0) banCount = 0;
    memcpy(banList[banCount], id, 3);
    banCount++;
}

bool isBanned(const uint8_t id[3]) {
    for (int32_t i = 0; i < banCount && i < banListSize; i++)
        if (memcmp(banList[i], id, 3) == 0) return true;
    return false;
}

// Moves the kept entries forward in their order: removing A from A B A C leaves B C. kept never
// passes i, so no entry is overwritten before it has been checked.
bool removeBan(const uint8_t id[3]) {
    int32_t kept = 0;
    int32_t count = banCount < banListSize ? banCount : banListSize;
    for (int32_t i = 0; i < count; i++)
        if (memcmp(banList[i], id, 3) != 0) memmove(banList[kept++], banList[i], 3);
    bool removed = kept != count;
    banCount = kept;
    return removed;
}
