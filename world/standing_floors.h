#pragma once
// The heights a human can stand on at a spot (x, z) of the level: the tops of
// the level's solids with room for a body above them and not so steep that
// the movement rules slide a human off. Mission pictures draw them floor by
// floor; the bots' walk graph is built from them.
#include <cstdint>

constexpr int maxStandingFloors = 8;
// A body needs this much free height above its feet (head probe at 2.0).
constexpr float standingHeadroom = 2.0f;
// Steeper floors than 50 degrees slide a human off (normal y below cos 50).
constexpr float standingSlopeLimitY = 0.64278764f;

struct StandingFloor {
    float y;         // height of the feet, world units
    float normalY;   // the upward component of the floor face's normal
    float headroom;  // free height above y up to the next solid (1e9 for open sky)
};

// Rebuilds the per-area block lists the floor search starts from; called with
// the level geometry.
void buildStandingFloorIndex();

// The floors at (x, z), lowest first; returns how many (at most maxCount and
// maxStandingFloors). Each one is a block top that the game's own collision
// queries confirm: the point just under it is inside a block, the body
// between 0.2 and 1.8 above it is free, and its face is walkable.
int standingFloorsAt(float x, float z, StandingFloor* out, int maxCount);

// The same without asking the collision queries to confirm: the floors the
// face planes give. For bulk sampling where a caller confirms what it keeps.
int planeFloorsAt(float x, float z, StandingFloor* out, int maxCount);

// The solids the vertical line at (x, z) passes through, lowest first, those
// with no room for a body between them merged into one (at most maxBlocks).
// The floors above are the tops of these with headroom and a walkable face;
// a mission picture cut at a height draws them all.
struct SolidSpan {
    float bottom, top;  // world units
    float topNormalY;   // the upward component of the top face's normal
};
int solidSpansAt(float x, float z, SolidSpan* out, int maxCount);

// True when a human standing at (x, y, z) has a floor within tolerance of y.
bool floorNear(float x, float y, float z, float tolerance);

// The extent of the level's blocks in world units; false with no level.
bool levelBounds(float* minX, float* minY, float* minZ, float* maxX, float* maxY, float* maxZ);
