#pragma once
// The session table shared by host and clients: one entry per network
// player, indexed by the player's connection slot on the host.
#include <cstdint>

const int32_t sessionCount = 12;
const int32_t noHumanSlot = 12;  // humanSlot of an entry without a human in the match

// Sent as it is in SessionTable and Ping: 44 bytes, little-endian.
struct SessionEntry {
    char name[21];        // NUL-terminated, "<none>" when free
    uint8_t unused[3];
    int32_t ping;         // milliseconds, -1 unknown
    int32_t active;       // 1 while a player holds the entry
    uint32_t listColour;  // ARGB colour in the score list
    int16_t score;
    int16_t kills;
    int16_t deaths;
    int16_t humanSlot;    // 0..12, 12 none; -1 when the match had no seat for it
};
static_assert(sizeof(SessionEntry) == 44, "SessionEntry travels as 44 bytes");

// Where an entry's human is being moved to, from its latest PlayerState.
struct MovementTarget {
    float x, y, z;
    float yaw, pitch, bodyYaw;
    uint8_t animKind;
    int8_t animStep;
    int32_t steps;
};

extern SessionEntry sessionTable[sessionCount];
extern MovementTarget movementTargets[sessionCount];
extern int32_t sessionIndex;  // client: own entry from Welcome, -1 before it

// The human slot of entry i when it names a real human in the match, else -1.
int32_t entryHuman(int32_t i);
