#pragma once
// The five collision queries against the blocks of the loaded level.
// Positions are world units. They read the level and change nothing but the
// entry-face memory of findBlockAt.
#include "common/vector3.h"

constexpr int probeSlotCount = 200;

// True when p lies inside at least one block (behind all six face planes).
bool pointInBlocks(Vec3 p);
inline bool pointInBlocks(float x, float y, float z) { return pointInBlocks(Vec3{x, y, z}); }

// The highest-index block holding p, or -1. entryFace (may be null) receives
// the face in front of which probe slot s was last seen outside that block.
// A probe slot outside 0..199 is answered without the memory (entry face 0).
int findBlockAt(Vec3 p, int probeSlot, int* entryFace);

// True when the segment from a to b enters a block.
bool segmentBlocked(Vec3 a, Vec3 b);

// faceId (block * 6 + face) of the nearest face the segment enters, or -1.
// When hit is given it receives the hit point (unchanged on -1).
int segmentNearestHit(Vec3 a, Vec3 b, Vec3* hit = nullptr);

// When probe point q lies inside a block, moves the body (x, y, z) back from
// its previous position (ox, oy, oz) sliding along the face it came through,
// and returns true. Vertical mode: 0 keeps the slid height, 1 may only lower
// it back to the moved height, 2 keeps the moved height.
bool slideAgainstBlocks(Vec3 q, float& x, float& y, float& z, float ox, float oy, float oz,
                        int probeSlot, int mode);

// Puts every entry-face memory back to face 0, as at program start. The
// game never calls it (the memory outlives missions); replays of a fixed
// scenario start from it.
void clearEntryFaceMemory();

// Outward unit normal of a face by its faceId; a zero vector for an id
// outside the loaded level.
Vec3 faceNormal(int faceId);
