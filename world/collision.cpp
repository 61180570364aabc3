// The collision queries: every body in the game asks these against the
// blocks, each block a convex solid bounded by its six face planes.
#include "world/collision.h"

#include <cmath>
#include <cstring>

#include "common/units.h"
#include "world/block_geometry.h"
#include "world/block_grid.h"

// For each block and probe slot the face the probe was last seen in front of.
// Not reset between missions: it only steers which face is tested first.
// Kept by probe slot first: one query reads one short row.
static uint8_t entryFaceMemory[probeSlotCount][maxBlocks];

// Behind means angleBetween(normalized centre - p, normal) <= quarterTurnSixPlaces,
// which holds for exactly the normalized dot products a hair above 0. Far
// from that threshold (beyond 1e-5 of the length, well outside rounding) the
// sign of the plain dot product decides without the square root and the arc
// cosine; close to it, and for lengths whose squares could lose their
// precision or overflow, the exact test runs. So a point behind a face always
// has raw > -1e-5 * |centre - p|, which the segment reject below relies on.
static inline __attribute__((always_inline)) bool behindFace(Vec3 p, int id) {
    Vec3 v = sub3(faceCentres[id], p);
    Vec3 n = faceNormals[id];
    float raw = v.x * n.x + v.y * n.y + v.z * n.z;
    float lengthSquared = v.x * v.x + v.y * v.y + v.z * v.z;
    if (raw * raw >= 1.0e-10f * lengthSquared && lengthSquared >= 1.0e-30f &&
        lengthSquared <= 1.0e30f) {
        if (raw > 0.0f) return true;
        if (raw < 0.0f) return false;
    }
    normalize3(v);
    return angleBetween(v, n) <= quarterTurnSixPlaces;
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

// The blocks of a set in index order, below the block count.
static int listBlocks(const BlockSet& set, uint8_t* list) {
    int n = 0;
    for (int w = 0; w < blockSetWords; w++)
        for (uint64_t bits = set.words[w]; bits != 0; bits &= bits - 1) {
            int b = w * 64 + __builtin_ctzll(bits);
            if (b < blockCount) list[n++] = (uint8_t)b;
        }
    return n;
}

static void keepCommon(BlockSet& set, const BlockSet& other) {
    for (int w = 0; w < blockSetWords; w++) set.words[w] &= other.words[w];
}

bool pointInBlocks(Vec3 p) {
    int bx = bandOf(p.x, bandLimitX), bz = bandOf(p.z, bandLimitZ);
    // The answer does not depend on the order the blocks are tried in, and
    // the grid only leaves out blocks that cannot hold p.
    BlockSet near, banded;
    if (blocksNearPoint(p, near) && blocksInBands(bx, bz, banded)) {
        keepCommon(near, banded);
        uint8_t list[maxBlocks];
        int n = listBlocks(near, list);
        for (int i = 0; i < n; i++)
            if (insideBlock(p, list[i])) return true;
        return false;
    }
    for (int b = 0; b < blockCount; b++) {
        if (!candidate(b, bx, bz)) continue;
        if (insideBlock(p, b)) return true;
    }
    return false;
}

// The memory of a block that p is not inside: the first face from the
// remembered one that p is not behind; false when p is behind all six.
static bool rejectingFace(Vec3 p, int b, int start, int& rejecting) {
    int f = start;
    for (int i = 0; i < facesPerBlock; i++) {
        if (!behindFace(p, faceIdOf(b, f))) {
            rejecting = f;
            return true;
        }
        f = f == facesPerBlock - 1 ? 0 : f + 1;
    }
    return false;
}

int findBlockAt(Vec3 p, int probeSlot, int* entryFace) {
    bool remember = probeSlot >= 0 && probeSlot < probeSlotCount;
    static const uint8_t noMemory[maxBlocks] = {};
    const uint8_t* memory = remember ? entryFaceMemory[probeSlot] : noMemory;
    int bx = bandOf(p.x, bandLimitX), bz = bandOf(p.z, bandLimitZ);
    // A face the grid knows p is in front of would reject p at once, leaving
    // the memory as it is; such blocks need no test at all.
    const uint8_t* missed = facesMissedNear(p);
    uint8_t list[maxBlocks];
    int listed = 0;
    BlockSet banded;
    if (blocksInBands(bx, bz, banded)) {
        listed = listBlocks(banded, list);
    } else {
        for (int b = 0; b < blockCount && b < maxBlocks; b++)
            if (candidate(b, bx, bz)) list[listed++] = (uint8_t)b;
    }
    int found = -1, foundFace = 0;
    for (int k = 0; k < listed; k++) {
        int b = list[k];
        int start = memory[b];
        if (missed && ((missed[b] >> start) & 1)) continue;
        int rejecting;
        if (rejectingFace(p, b, start, rejecting)) {
            if (remember) entryFaceMemory[probeSlot][b] = (uint8_t)rejecting;
        } else {
            found = b;
            foundFace = start;
        }
    }
    if (entryFace && found >= 0) *entryFace = foundFace;
    return found;
}

static float sizeOf(Vec3 v) { return fabsf(v.x) + fabsf(v.y) + fabsf(v.z); }

// Same expression as length3, so the same float; inline in the face loop.
static inline float distanceOf(Vec3 v) { return sqrtf(v.x * v.x + v.y * v.y + v.z * v.z); }

// True when every point within reach of the segment a..b lies clearly in
// front of one face of the block, so that no face test of the block can find
// a point behind all six. The points the face tests look at are plane
// intersections kept within the segment, a thousandth of a unit further on:
// within 0.0011 plus rounding of the segment. Behind a face needs
// raw > -1e-5 * |centre - p| (see behindFace); the margin covers that, the
// rounding of these dot products and the distance from the segment many
// times over, growing with the coordinates as rounding does. A NaN or an
// infinity anywhere fails the comparisons and keeps the block.
static bool segmentMissesBlock(Vec3 a, Vec3 b, float margin, int block) {
    int base = block * facesPerBlock;
    for (int f = 0; f < facesPerBlock; f++) {
        Vec3 c = faceCentres[base + f];
        Vec3 n = faceNormals[base + f];
        float m = margin + 1.0e-4f * sizeOf(c);
        float fromA = (c.x - a.x) * n.x + (c.y - a.y) * n.y + (c.z - a.z) * n.z;
        if (!(fromA < -m)) continue;
        float fromB = (c.x - b.x) * n.x + (c.y - b.y) * n.y + (c.z - b.z) * n.z;
        if (fromB < -m) return true;
    }
    return false;
}

static float segmentMargin(Vec3 a, Vec3 b, float reach) {
    return 0.005f + reach + 1.0e-4f * (sizeOf(a) + sizeOf(b));
}

// Shared search of segmentBlocked and segmentNearestHit: the faces through
// which the segment enters a block, nearest first when all are wanted.
// Blocks the segment clearly misses are skipped whole; they could not have
// given an entered face.
static int segmentSearch(Vec3 a, Vec3 b, bool firstOnly, Vec3* hit) {
    Vec3 dir = sub3(b, a);
    float len = distanceOf(dir);
    Vec3 step = dir;
    normalize3(step);
    step = scale3(step, 0.001f);
    float margin = segmentMargin(a, b, 0.0f);

    int ax = bandOf(a.x, bandLimitX), az = bandOf(a.z, bandLimitZ);
    bool oneBand = ax == bandOf(b.x, bandLimitX) && az == bandOf(b.z, bandLimitZ);

    // The face tests look within 0.0011 of the segment, plus rounding.
    uint8_t list[maxBlocks];
    int listed = 0;
    BlockSet near;
    BlockSet banded;
    if (blocksNearSegment(a, b, 0.002f + 1.0e-5f * (sizeOf(a) + sizeOf(b)), near)) {
        if (oneBand && blocksInBands(ax, az, banded)) keepCommon(near, banded);
        listed = listBlocks(near, list);
    } else {
        for (int blk = 0; blk < blockCount && blk < maxBlocks; blk++) list[listed++] = (uint8_t)blk;
    }

    int best = -1;
    float bestDist = 0;
    Vec3 bestPoint{};
    for (int k = 0; k < listed; k++) {
        int blk = list[k];
        if (oneBand && !candidate(blk, ax, az)) continue;
        if (segmentMissesBlock(a, b, margin, blk)) continue;
        for (int f = 0; f < facesPerBlock; f++) {
            int id = faceIdOf(blk, f);
            const Plane& pl = facePlanes[id];
            float den = pl.a * dir.x + pl.b * dir.y + pl.c * dir.z;
            if (den == 0.0f) continue;  // the line runs parallel to the plane
            float t = (pl.d + pl.a * a.x + pl.b * a.y + pl.c * a.z) / den;
            Vec3 i = sub3(a, scale3(dir, t));
            float fromA = distanceOf(sub3(i, a));
            if (!(fromA <= len) || !(distanceOf(sub3(i, b)) <= len)) continue;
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
    float t = angle != 0.0f ? halfTurnSixPlaces / angle - 1.0f : 0.0f;
    // A move that leads out through the remembered face (angle under a right
    // angle: the probe came in through another face, as a side probe does
    // when the body turns) would give t above 1, up to tens as the angle
    // nears 0, and carry the body many times its own move, across the level.
    // The movement rules put such a body back every tick while the fall
    // speed of each tick stays with it, so that it hung in a corner and
    // landed dead. A slide never goes farther than the move itself.
    if (t > 1.0f) t = 1.0f;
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
