#pragma once
// The receivers' side of the relayed and announced messages: each payload is
// decoded here and handed to the function of the room that owns what it
// changes. The weapon, shot and hit messages go to sim/weapon_messages.h,
// which checks their slots, rows and ids; the rest are checked here. A bad
// value changes nothing.
#include <cstdint>

#include "common/messages.h"

// ownHuman: the receiving machine's own human (its effects were played when
// it acted), -1 on the host and without one.
void receiveWeaponInHand(const uint8_t* payload, int32_t length);
void receiveWeaponDropped(const uint8_t* payload, int32_t length);
void receiveWeaponPickedUp(const uint8_t* payload, int32_t length, int32_t ownHuman);
void receiveShot(const uint8_t* payload, int32_t length, int32_t ownHuman);
void receiveShotgunBlast(const uint8_t* payload, int32_t length, int32_t ownHuman);
void receiveGrenadeThrown(const uint8_t* payload, int32_t length, int32_t ownHuman);
// humanSlot: the sender's human, which the host has already looked up.
void receiveFallDamage(const uint8_t* payload, int32_t length, int32_t humanSlot);
void receiveHitReport(const uint8_t* payload, int32_t length);
void receiveGrenadeBurst(const uint8_t* payload, int32_t length);
void receiveWallMarkMade(const uint8_t* payload, int32_t length);
// Returns the human slot that died, -1 when the message named none.
int32_t applyDeath(const uint8_t* payload, int32_t length);
void applyArticleBroken(const uint8_t* payload, int32_t length);
void applyPlayerLeft(const uint8_t* payload, int32_t length);
// Into the movement target of session entry `entry` (0..11).
void storeMovementTarget(int32_t entry, const PlayerStateMessage& state);
