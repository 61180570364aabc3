#pragma once
// Firing, throwing, reloading, changing and dropping weapons.
#include "sim/weapon_table.h"

struct Human;

// The weapon actions of the local human for one tick, after its movement.
void applyWeaponActions(int slot);
// Muzzle flash, smoke, empty case, shot sound and arm kick of one shot.
void fireEffects(int slot);
// The row of the weapon in the human's hand; anything outside the table counts as empty.
int weaponInHand(const Human& h);
