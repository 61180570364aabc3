#pragma once
// The constant weapon table: 23 rows of 29 signed 16-bit columns. Its 1334
// bytes are checksummed on the wire, so the record has no padding and the
// values must never change.
#include <cstdint>

struct WeaponSpec {
    int16_t damage;           // hit points of a bullet
    int16_t penetration;      // humans a bullet may still pass through
    int16_t fireInterval;     // ticks between shots or throws
    int16_t bulletSpeed;      // steps of 0.25 per tick
    int16_t magazineSize;     // rounds
    int16_t reloadTime;       // ticks
    int16_t recoil;           // spread points per shot; arm kick recoil * 0.5 degrees
    int16_t spreadMin;        // bounds of recoilSpread with this weapon in hand
    int16_t spreadMax;
    int16_t handOffset[3];    // hundredths of a unit from the shoulder
    int16_t muzzleOffset[3];
    int16_t ejectOffset[3];
    int16_t holdPose;         // arms mesh: 8 two-handed, 9 one-handed, 27 empty hands
    int16_t singleShot;       // 1: one shot per press
    int16_t scope;            // 0 none, 1 telescopic, 2 sniper
    int16_t weaponTexture;    // texture table index
    int16_t weaponMesh;       // mesh table index
    int16_t weaponScale;      // percent
    int16_t shellLift;        // x 0.012 per tick
    int16_t shellSide;        // x 0.012 per tick
    int16_t fireSound;        // a SoundNumber
    int16_t fireVolume;       // percent
    int16_t silenced;         // 1: small muzzle flash
};
static_assert(sizeof(WeaponSpec) == 58, "the weapon table is checksummed byte for byte");

constexpr int weaponCount = 23;
constexpr int weaponColumns = 29;
extern const WeaponSpec weaponTable[weaponCount];
// Names padded with spaces to 12 characters, as the HUD shows them.
extern const char* const weaponNames[weaponCount];

enum WeaponRow : int8_t {
    WeaponNone = 0,
    WeaponGlockSemi = 4,
    WeaponGrenade = 13,
    WeaponCase = 15,
    WeaponGlockFull = 16,
    WeaponShotgun = 19,  // M1: fires a spread of pellets
};

inline bool validWeapon(int row) { return row >= 0 && row < weaponCount; }
