#pragma once
// The client's check of its own human's weapons and rounds. The weapon code
// only ever uses rounds up, moves them from the reserve into the magazine,
// empties a slot or switches a pistol's fire mode; weapons and rounds only
// arrive through a pick-up the host announced. Anything else changed the
// values behind the game's back.
#include <cstdint>

struct WeaponSnapshot {
    int8_t weapon[2];
    int32_t rounds[2];  // magazine + reserve
};

extern WeaponSnapshot selfCheckReference;

// The current values of human h become the reference.
void takeSelfCheckReference(int32_t h);
// Compares human h with the reference, then takes its values as the new
// reference. False when a change was not one the weapon code can make.
bool selfCheckHolds(int32_t h);
// The rule itself, on two snapshots.
bool weaponChangeAllowed(const WeaponSnapshot& before, const WeaponSnapshot& after);
