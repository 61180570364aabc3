#pragma once
// The messages the simulation sends. A client's actions go to the host (slot
// 0), which relays them; the host's decisions go to every client.
#include <cstdint>

#include "common/vector3.h"

// From the client of the acting human.
void sendShot(Vec3 origin, float yaw, float pitch, int speed, int penetration, int team, int life,
              int power, int shooter, int32_t bulletId);
void sendShotgunBlast(Vec3 origin, float yaw, float pitch, int32_t seed, int shooter);
void sendGrenadeThrown(Vec3 origin, float yaw, float pitch, float speed, int fuse, int active,
                       int thrower, int32_t grenadeId);
void sendWeaponDropped(Vec3 position, float yaw, int weapon, int magazine, int reserve,
                       float moveYaw, float speed, float velY, int32_t itemId);
void sendWeaponInHand(int weapon, int humanSlot);
void sendFallDamage(int32_t damage);

// From the host.
void sendHitReport(Vec3 position, int damage, int32_t bulletId, int victim, bool stops);
void sendArticleBroken(int article);
void sendWallMarkMade(Vec3 point, Vec3 normal);
void sendGrenadeBurst(Vec3 position, int32_t grenadeId);
void sendWeaponPickedUp(int humanSlot, int32_t itemId);
