#pragma once
// Grenades in flight: gravity, drag and bounces off block faces.
#include <cstdint>

constexpr int grenadeCount = 18;
// A thrown grenade's speed (units a tick) and the ticks until it bursts.
constexpr float grenadeThrowSpeed = 0.8f;
constexpr int grenadeFuse = 100;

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
// The place and speed of a grenade just thrown from (x, y, z).
void launchGrenade(Grenade& g, float x, float y, float z, float yaw, float pitch, float speed);
// One tick of a grenade's flight: the step, a bounce off the face it struck
// (with its sound when heard), gravity and drag. A bot foresees a throw
// with it, unheard.
void moveGrenade(Grenade& g, bool heard);
// The first live grenade with this id, or -1.
int findGrenade(int32_t id);
void updateGrenades();
void clearGrenades();
