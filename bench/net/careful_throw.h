#pragma once
// How a careful person throws a grenade: only where the burst, as the game's
// own flight foresees it, is clear of the team-mates it can see and of
// itself. The scripted honest player asks before pressing fire.
#include "common/vector3.h"
#include "sim/human.h"

// Where a grenade thrown now from `me` with this aim bursts: the flight, the
// bounces and the roll until the fuse is out or it lies still.
Vec3 foreseenBurst(const Human& me, float yaw, float pitch);

// Team-mates walk on while the fuse burns and the aim is never exact: a burst
// is kept this far beyond the blast's reach from where each stands now and
// from where it is heading.
constexpr float mateMargin = 4.0f;
constexpr float selfMargin = 1.0f;

// Whether a burst at p hurts none of me's team (slot mySlot is me) nor me in
// the open.
bool burstClear(const Human& me, int mySlot, Vec3 p);

// Whether the fire key may go down now: always with a gun; with a grenade
// only when the throw as aimed and at the edges of its spread bursts clear.
bool throwIsCareful(const Human& me, int mySlot);
