#pragma once
// The shotgun's pellet pattern, derived from a seed so that every machine
// makes the same six pellets from the same shot.
#include <cstdint>

#include "common/vector3.h"

constexpr int pelletsPerShot = 6;

// A negative seed leaves the generator as it was.
void pelletSeed(int32_t s);
// The next value, 0..65535.
int32_t pelletNext();
// The six bullets of one shot from the given origin and aim; the shooter must
// be a valid human slot (its team is the bullets' team).
void spawnPellets(Vec3 origin, float yaw, float pitch, int32_t seed, int shooter);
