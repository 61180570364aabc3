// The session table and the movement targets beside it.
#include "net/session_table.h"

#include <cstring>

SessionEntry sessionTable[sessionCount];
MovementTarget movementTargets[sessionCount];
int32_t sessionIndex = -1;

int32_t entryHuman(int32_t i) {
    if (i < 0 || i >= sessionCount) return -1;
    int32_t h = sessionTable[i].humanSlot;
    // Slot 12 is the "none" marker, and -1 a player the match had no seat for.
    if (h < 0 || h >= noHumanSlot) return -1;
    return h;
}

const char* sessionName(int32_t i) {
    static char name[sizeof(SessionEntry::name) + 1];
    name[0] = 0;
    if (i < 0 || i >= sessionCount) return name;
    memcpy(name, sessionTable[i].name, sizeof sessionTable[i].name);
    name[sizeof name - 1] = 0;
    return name;
}
