#pragma once
// Weapons lying in the level, 50 slots. A slot is free when its weapon row is 0.
#include <cstdint>

struct GroundWeapon {
    float x, y, z;          // world units
    float yaw;              // direction it is drawn in
    float velX, velY, velZ; // units per tick
    int8_t weapon;          // weaponTable row; 0 marks a free slot
    uint8_t magazine;
    uint8_t spare;
    uint8_t falling;        // 1 while still falling
    int32_t identifier;     // own slot when placed; drop messages replace it
};

constexpr int groundWeaponCount = 50;
extern GroundWeapon groundWeapons[groundWeaponCount];

// Fills the first free slot; the velocity is (sin moveYaw x speed, velY,
// cos moveYaw x speed). Returns the slot, or -1 when all are taken or the
// weapon row is not a real weapon (outside 1..22).
int placeGroundWeapon(float x, float y, float z, float yaw, int weaponRow, int magazine, int spare,
                      float moveYaw, float speed, float velY);
void clearGroundWeapons();
