#pragma once
// The session table shared by host and clients: one entry per network
// player, indexed by the player's connection slot on the host.
#include <cstdint>

#include "common/messages.h"

const int32_t sessionCount = 12;
const int32_t noHumanSlot = 12;  // humanSlot of an entry without a human in the match

// SessionEntry (common/messages.h) is sent as it is in SessionTable and Ping.
static_assert(sizeof(SessionEntry) == 44, "SessionEntry travels as 44 bytes");

// Where an entry's human is being moved to, from its latest PlayerState.
struct MovementTarget {
    float x, y, z;
    float yaw, pitch, bodyYaw;
    uint8_t animKind;
    int8_t animStep;
    int32_t steps;
};

// A target where a pose stands: a reported PlayerState or a human itself,
// both of which name these members alike.
template <typename Pose>
MovementTarget movementTargetOf(const Pose& pose, int32_t steps) {
    return {.x = pose.x, .y = pose.y, .z = pose.z, .yaw = pose.yaw, .pitch = pose.pitch, .bodyYaw = pose.bodyYaw,
            .animKind = pose.animKind, .animStep = pose.animStep, .steps = steps};
}

extern SessionEntry sessionTable[sessionCount];
extern MovementTarget movementTargets[sessionCount];
extern int32_t sessionIndex;  // client: own entry from Welcome, -1 before it

// The human slot of entry i when it names a real human in the match, else -1.
int32_t entryHuman(int32_t i);
// The player's name of entry i, whole even when it fills its field without
// a NUL; "" for an index outside the table. The text stands until the next call.
const char* sessionName(int32_t i);
