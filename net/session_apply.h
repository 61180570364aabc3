#pragma once
// What every receiver does with the relayed and announced messages: plain
// applications of a payload to the world tables. Every slot, index and id in
// a payload is checked here against its table; a bad one changes nothing.
#include <cstdint>

struct PlayerStateMessage;

// ownHuman: the receiving machine's own human (its effects were played when
// it fired), -1 on the host and without one.
void applyWeaponInHand(const uint8_t* payload, int32_t length);
void applyWeaponDropped(const uint8_t* payload, int32_t length);
void applyWeaponPickedUp(const uint8_t* payload, int32_t length, int32_t ownHuman);
void applyShot(const uint8_t* payload, int32_t length, int32_t ownHuman);
void applyShotgunBlast(const uint8_t* payload, int32_t length, int32_t ownHuman);
void applyGrenadeThrown(const uint8_t* payload, int32_t length, int32_t ownHuman);
void applyHitReport(const uint8_t* payload, int32_t length);
void applyGrenadeBurst(const uint8_t* payload, int32_t length);
// Returns the human slot that died, -1 when the message named none.
int32_t applyDeath(const uint8_t* payload, int32_t length);
void applyArticleBroken(const uint8_t* payload, int32_t length);
void applyPlayerLeft(const uint8_t* payload, int32_t length);
void applyWallMarkMade(const uint8_t* payload, int32_t length);
// Into the movement target of session entry `entry` (0..11).
void storeMovementTarget(int32_t entry, const PlayerStateMessage& state);
