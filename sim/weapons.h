#pragma once
// Firing, throwing, reloading, changing and dropping weapons.
#include "sim/human.h"
#include "world/weapon_table.h"

// The weapon actions of the local human for one tick, after its movement.
void applyWeaponActions(int slot);
// Muzzle flash, smoke, empty case, shot sound and arm kick of one shot.
void fireEffects(int slot);
