#pragma once
// Blood marks on walls: squares lying flat on a block face that wait, then fade.
#include <cstdint>

#include "common/vector3.h"

constexpr int wallMarkCount = 5;

struct WallMark {
    float x, y, z;           // centre
    float driftX, driftY, driftZ;  // added to the position every tick
    Vec3 axis1;              // first in-plane unit axis
    Vec3 axis2;              // axis1 a quarter turn about the face normal
    float size;              // half-extent along each axis
    float growth;            // added to size every tick once fading has begun
    uint8_t alpha;
    int8_t fading;           // added to alpha every tick once fading has begun
    uint8_t texture;
    int16_t life;            // 0 free; -1 no count
    int16_t delay;           // ticks before fading begins
};

extern WallMark wallMarks[wallMarkCount];

// Lays a mark at p on the face with unit normal n, turned by rotation radians
// about n; drift may be null. On the host it is also announced to the clients.
// Nothing happens when all slots are in use.
void addWallMark(Vec3 p, const Vec3* drift, Vec3 n, float rotation, float size, float growth,
                 int alpha, int fading, int texture, int life, int delay);
// The blood splash every bullet hit and every announced mark uses.
void addBloodSplash(Vec3 p, Vec3 n, float size, int alpha, int delay);
void updateWallMarks();
void clearWallMarks();
