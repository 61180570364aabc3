// The collision queries: every body in the game asks these against the
// blocks, each block a convex solid bounded by its six face planes.
#include "world/collision.h"

#include <cmath>
#include <cstring>

#include "world/block_geometry.h"

// For each block and probe slot the face the probe was last seen in front of.
// Not reset between missions: it only steers which face is tested first.
static uint8_t entryFaceMemory[maxBlocks][probeSlotCount];

// Behind means angleBetween(normalized centre - p, normal) <= 1.570796f,
// which holds for exactly the normalized dot products a hair above 0. Far
// from that threshold (beyond 1e-5 of the length, well outside rounding) the
// sign of the plain dot product decides without the square root and the arc
// cosine; close to it the exact test runs.
static bool behindFace(Vec3 p, int id) {
    Vec3 v = sub3(faceCentres[id], p);
    Vec3 n = faceNormals[id];
    float raw = v.x * n.x + v.y * n.y + v.z * n.z;
    float lengthSquared = v.x * v.x + v.y * v.y + v.z * v.z;
    if (raw * raw >= 1.0e-10f * lengthSquared) {
        if (raw > 0.0f) return true;
        if (raw < 0.0f) return false;
    }
    normalize3(v);
    return angleBetween(v, n) <= 1.570796f;
}

static bool insideBlock(Vec3 p, int block) {
    int base = block * facesPerBlock;
    for (int f = 0; f < facesPerBlock; f++)
        if (!behindFace(p, base + f)) return false;
    return true;
}

static int bandOf(float v, float m) {
    if (v < -m) return 0;
    if (v <= 0) return 1;
    if (v <= m) return 2;
    return 3;
}

static bool candidate(int block, int bandX, int bandZ) {
    return ((blockZoneX[block] >> bandX) & 1) && ((blockZoneZ[block] >> bandZ) & 1);
}

bool pointInBlocks(Vec3 p) {
    int bx = bandOf(p.x, bandLimitX), bz = bandOf(p.z, bandLimitZ);
    for (int b = 0; b < blockCount; b++) {
        if (!candidate(b, bx, bz)) continue;
        if (insideBlock(p, b)) return true;
    }
    return false;
}

int findBlockAt(Vec3 p, int probeSlot, int* entryFace) {
    bool remember = probeSlot >= 0 && probeSlot < probeSlotCount;
    int bx = bandOf(p.x, bandLimitX), bz = bandOf(p.z, bandLimitZ);
    int found = -1, foundFace = 0;
    for (int b = 0; b < blockCount; b++) {
        if (!candidate(b, bx, bz)) continue;
        int start = remember ? entryFaceMemory[b][probeSlot] : 0;
        int rejecting = -1;
        for (int i = 0; i < facesPerBlock; i++) {
            int f = (start + i) % facesPerBlock;
            if (!behindFace(p, faceIdOf(b, f))) {
                rejecting = f;
                break;
            }
        }
        if (rejecting >= 0) {
            if (remember) entryFaceMemory[b][probeSlot] = (uint8_t)rejecting;
        } else {
            found = b;
            foundFace = start;
        }
    }
    if (entryFace && found >= 0) *entryFace = foundFace;
    return found;
}

// Shared search of segmentBlocked and segmentNearestHit: the faces through
// which the segment enters a block, nearest first when all are wanted.
static int segmentSearch(Vec3 a, Vec3 b, bool firstOnly, Vec3* hit) {
    Vec3 dir = sub3(b, a);
    float len = length3(dir);
    Vec3 step = dir;
    normalize3(step);
    step = scale3(step, 0.001f);

    int ax = bandOf(a.x, bandLimitX), az = bandOf(a.z, bandLimitZ);
    bool oneBand = ax == bandOf(b.x, bandLimitX) && az == bandOf(b.z, bandLimitZ);

    int best = -1;
    float bestDist = 0;
    Vec3 bestPoint{};
    for (int blk = 0; blk < blockCount; blk++) {
        if (oneBand && !candidate(blk, ax, az)) continue;
        for (int f = 0; f < facesPerBlock; f++) {
            int id = faceIdOf(blk, f);
            const Plane& pl = facePlanes[id];
            float den = pl.a * dir.x + pl.b * dir.y + pl.c * dir.z;
            if (den == 0.0f) continue;  // the line runs parallel to the plane
            float t = (pl.d + pl.a * a.x + pl.b * a.y + pl.c * a.z) / den;
            Vec3 i = sub3(a, scale3(dir, t));
            float fromA = length3(sub3(i, a));
            if (!(fromA <= len) || !(length3(sub3(i, b)) <= len)) continue;
            if (!insideBlock(add3(i, step), blk)) continue;
            if (firstOnly) return id;
            if (best < 0 || fromA < bestDist) {
                best = id;
                bestDist = fromA;
                bestPoint = i;
            }
        }
    }
    if (best >= 0 && hit) *hit = bestPoint;
    return best;
}

bool segmentBlocked(Vec3 a, Vec3 b) { return segmentSearch(a, b, true, nullptr) >= 0; }

int segmentNearestHit(Vec3 a, Vec3 b, Vec3* hit) { return segmentSearch(a, b, false, hit); }

bool slideAgainstBlocks(Vec3 q, float& x, float& y, float& z, float ox, float oy, float oz,
                        int probeSlot, int mode) {
    int face = 0;
    int block = findBlockAt(q, probeSlot, &face);
    if (block < 0) return false;
    float movedY = y;
    Vec3 v{x - ox, y - oy, z - oz};
    float d = length3(v);
    normalize3(v);
    Vec3 n = faceNormals[faceIdOf(block, face)];
    float angle = angleBetween(v, n);
    // Straight into the face gives t = 0 (stay put), a grazing move t near 1.
    float t = angle != 0.0f ? 3.141592f / angle - 1.0f : 0.0f;
    Vec3 w = add3(v, n);
    normalize3(w);
    Vec3 u = add3(scale3(w, 1.0f - t), scale3(v, t));
    if (u.x == 0.0f && u.y == 0.0f) u = n;
    normalize3(u);
    x = ox + t * d * u.x;
    y = oy + t * d * u.y;
    z = oz + t * d * u.z;
    if (pointInBlocks(Vec3{x, y, z})) {
        x = ox;
        y = oy;
        z = oz;
    }
    if (mode == 1 && y > movedY) y = movedY;
    if (mode == 2) y = movedY;
    return true;
}

void clearEntryFaceMemory() { memset(entryFaceMemory, 0, sizeof entryFaceMemory); }

Vec3 faceNormal(int faceId) {
    if (faceId < 0 || faceId >= blockCount * facesPerBlock) return Vec3{0, 0, 0};
    return faceNormals[faceId];
}
