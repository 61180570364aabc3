#pragma once
// How the simulation and its effects send their messages. A client's actions
// go to the host (slot 0), which relays them; the host's decisions go to every
// client. The network room is above them: it builds each message from its
// layout and queues it, and its senders are put here at start-up
// (connectSimMessages(), from app/room_hooks.cpp). Until then a message goes
// nowhere, as in a run without a network.
#include <cstdint>

#include "common/vector3.h"

struct SentMessages {
    // From the client of the acting human.
    void (*shot)(Vec3 origin, float yaw, float pitch, int speed, int penetration, int team,
                 int life, int power, int shooter, int32_t bulletId);
    void (*shotgunBlast)(Vec3 origin, float yaw, float pitch, int32_t seed, int shooter);
    void (*grenadeThrown)(Vec3 origin, float yaw, float pitch, float speed, int fuse, int active,
                          int thrower, int32_t grenadeId);
    void (*weaponDropped)(Vec3 position, float yaw, int weapon, int magazine, int reserve,
                          float moveYaw, float speed, float velY, int32_t itemId);
    void (*weaponInHand)(int weapon, int humanSlot);
    void (*fallDamage)(int32_t damage);

    // From the host.
    void (*hitReport)(Vec3 position, int damage, int32_t bulletId, int victim, bool stops);
    void (*articleBroken)(int article);
    void (*wallMarkMade)(Vec3 point, Vec3 normal);
    void (*grenadeBurst)(Vec3 position, int32_t grenadeId);
    void (*weaponPickedUp)(int humanSlot, int32_t itemId);
};

extern SentMessages sentMessages;
// The do-nothing stand-ins the table starts with.
extern const SentMessages noSentMessages;
