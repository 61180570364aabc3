#pragma once
// What every machine does with the relayed weapon messages and the host's hit
// announcements. The session code decodes a message and passes its raw values
// here; this is the one place that checks them: a human slot outside the
// table or naming a human not in the match, a weapon row outside the weapon
// table or an unknown identifier changes nothing.
//
// ownHuman is the receiving machine's own human, whose effects were already
// shown when it acted; -1 on the host and where there is none (playback).
#include <cstdint>

// True when a human slot taken from a message names a human of this match:
// inside the table and not Empty.
bool presentHuman(int slot);

// Shot: the shooter's muzzle effects (not for the own human), then the bullet
// with the message's id.
void applyShot(float x, float y, float z, float yaw, float pitch, int speed, int penetration,
               int team, int life, int power, int shooter, int32_t bulletId, int ownHuman);
// ShotgunBlast: muzzle effects as for a shot, then the six pellets of the
// seed. A negative seed would leave the pellet generator where it was and give
// every machine a different pattern, so it is ignored.
void applyShotgunBlast(float x, float y, float z, float yaw, float pitch, int32_t seed,
                       int shooter, int ownHuman);
// GrenadeThrown: the thrower's arm swings up (not the own human's), the grenade flies.
void applyGrenadeThrown(float x, float y, float z, float yaw, float pitch, float speed, int fuse,
                        int active, int thrower, int32_t grenadeId, int ownHuman);
// WeaponDropped: the item lies in the level under the message's id.
void applyWeaponDropped(float x, float y, float z, float yaw, int weapon, int magazine,
                        int reserve, float moveYaw, float speed, float velY, int32_t itemId);
// WeaponInHand: the human's active slot now holds the weapon (0: empty hand).
void applyWeaponInHand(int weapon, int humanSlot);
// WeaponPickedUp: the item leaves the level; the own human takes its rounds
// too and changes to it, any other taker only shows it in the hand.
void applyWeaponPickedUp(int humanSlot, int32_t itemId, int ownHuman);
// FallDamage on the host: the sender's human loses the low 16 bits of damage
// and is its own last attacker. A fall never heals: a negative amount is ignored.
void applyFallDamage(int humanSlot, int32_t damage);
// HitReport on a client: sprites, damage, shaken aim, sound, a random hit
// direction, and the bullet retired when it stops there.
void applyHitReport(float x, float y, float z, int damage, int32_t bulletId, int victim,
                    int stops);
// GrenadeBurst on a client: the grenade with that id explodes at the position.
void applyGrenadeBurst(float x, float y, float z, int32_t grenadeId);
// WallMarkMade on a client: a blood splash at the point on the face with that normal.
void applyWallMarkMade(float x, float y, float z, float normalX, float normalY, float normalZ);
