#pragma once
// What every machine does with the relayed weapon messages and the host's hit
// announcements. The session code decodes a message and passes its record,
// raw values and all, here; this is the one place that checks them: a human slot outside the
// table or naming a human not in the match, a weapon row outside the weapon
// table or an unknown identifier changes nothing.
//
// ownHuman is the receiving machine's own human, whose effects were already
// shown when it acted; -1 on the host and where there is none (playback).
#include <cstdint>

#include "common/messages.h"

// True when a human slot taken from a message names a human of this match:
// inside the table and not Empty.
bool presentHuman(int slot);

// Shot: the shooter's muzzle effects (not for the own human), then the bullet
// with the message's id.
void applyShot(const ShotMessage& shot, int ownHuman);
// ShotgunBlast: muzzle effects as for a shot, then the six pellets of the
// seed. A negative seed would leave the pellet generator where it was and give
// every machine a different pattern, so it is ignored.
void applyShotgunBlast(const ShotgunBlastMessage& blast, int ownHuman);
// GrenadeThrown: the thrower's arm swings up (not the own human's), the grenade flies.
void applyGrenadeThrown(const GrenadeThrownMessage& grenade, int ownHuman);
// WeaponDropped: the item lies in the level under the message's id.
void applyWeaponDropped(const WeaponDroppedMessage& drop);
// WeaponInHand: the human's active slot now holds the weapon (0: empty hand).
void applyWeaponInHand(const WeaponInHandMessage& inHand);
// WeaponPickedUp: the item leaves the level; the own human takes its rounds
// too and changes to it, any other taker only shows it in the hand.
void applyWeaponPickedUp(const WeaponPickedUpMessage& pickUp, int ownHuman);
// FallDamage on the host: the sender's human (looked up by the host) loses the low 16 bits of damage
// and is its own last attacker. A fall never heals: a negative amount is ignored.
void applyFallDamage(int humanSlot, const FallDamageMessage& fall);
// HitReport on a client: sprites, damage, shaken aim, sound, a random hit
// direction, and the bullet retired when it stops there.
void applyHitReport(const HitReportMessage& hit);
// GrenadeBurst on a client: the grenade with that id explodes at the position.
void applyGrenadeBurst(const GrenadeBurstMessage& burst);
// WallMarkMade on a client: a blood splash at the point on the face with that normal.
void applyWallMarkMade(const WallMarkMadeMessage& mark);
