#pragma once
// What every machine does with the relayed weapon messages and the host's hit
// announcements. The session code decodes a message and passes its raw values
// here; every slot, row and identifier is checked before use, and a value out
// of range changes nothing.
#include <cstdint>

// Shot: the shooter's muzzle effects (not for this client's own human, which
// showed them when it fired), then the bullet with the message's id.
void applyShot(float x, float y, float z, float yaw, float pitch, int speed, int penetration,
               int team, int life, int power, int shooter, int32_t bulletId);
// ShotgunBlast: muzzle effects as for a shot, then the six pellets of the seed.
void applyShotgunBlast(float x, float y, float z, float yaw, float pitch, int32_t seed,
                       int shooter);
// GrenadeThrown: the thrower's arm swings up (not this client's own), the grenade flies.
void applyGrenadeThrown(float x, float y, float z, float yaw, float pitch, float speed, int fuse,
                        int active, int thrower, int32_t grenadeId);
// WeaponDropped: the item lies in the level under the message's id.
void applyWeaponDropped(float x, float y, float z, float yaw, int weapon, int magazine,
                        int reserve, float moveYaw, float speed, float velY, int32_t itemId);
// WeaponInHand: the human's active slot now holds the weapon.
void applyWeaponInHand(int weapon, int humanSlot);
// WeaponPickedUp on a client: the item leaves the level; this client's own
// human takes its rounds too and changes to it.
void applyWeaponPickedUp(int humanSlot, int32_t itemId);
// FallDamage on the host: the sender's human loses the low 16 bits of damage
// and is its own last attacker.
void applyFallDamage(int humanSlot, int32_t damage);
// HitReport on a client: sprites, damage, shaken aim, sound, a random hit
// direction, and the bullet retired when it stops there.
void applyHitReport(float x, float y, float z, int damage, int32_t bulletId, int victim,
                    int stops);
// GrenadeBurst on a client: the grenade with that id explodes at the position.
void applyGrenadeBurst(float x, float y, float z, int32_t grenadeId);
// WallMarkMade on a client: a blood splash at the point on the face with that normal.
void applyWallMarkMade(float x, float y, float z, float normalX, float normalY, float normalZ);
