#pragma once
// Grenades in flight: gravity, drag and bounces off block faces.
#include <cstdint>

constexpr int grenadeCount = 18;

struct Grenade {
    float x, y, z;
    float velX, velY, velZ;  // units per tick
    float drawYaw;           // throw yaw plus pi
    uint8_t active;          // 0 free
    uint8_t fuse;            // ticks until the host makes it explode
    int32_t thrower;         // human slot
    int32_t id;              // carried by the burst message
};

extern Grenade grenades[grenadeCount];

// Fills the first free slot; the caller sets thrower and id. Returns the slot
// or -1 when all are active.
int spawnGrenade(float x, float y, float z, float yaw, float pitch, float speed, int fuse,
                 int active);
// The first live grenade with this id, or -1.
int findGrenade(int32_t id);
void updateGrenades();
void clearGrenades();
