// Floor finding. A block is convex, so a vertical line at (x, z) crosses it in
// one height interval: every face whose normal points up bounds it from
// above, every face pointing down bounds it from below, and an upright face
// decides whether the line passes the block at all. The intervals of all
// blocks, merged, leave free gaps; the bottom of a gap tall enough for a body,
// on a face that is not too steep, is a floor.
#include "world/standing_floors.h"

#include <cmath>

#include "world/block_geometry.h"
#include "world/collision.h"

namespace {

constexpr int areaCells = 32;
constexpr int areaWords = 3;  // 160 blocks, one bit each

struct Extent {
    float minX, minY, minZ, maxX, maxY, maxZ;
};

Extent blockExtents[maxBlocks];
int indexedBlockCount = -1;
Extent level;
float areaX0, areaZ0, areaPerUnitX, areaPerUnitZ;
uint64_t areaBlocks[areaCells][areaCells][areaWords];

// Two solids closer than this count as one: no body fits between them.
constexpr float mergeGap = 0.01f;
// Faces closer to upright than this bound no height.
constexpr float uprightY = 1.0e-4f;

struct Span {
    float lo, hi;
    float topNormalY;
};

int areaCell(float v, float v0, float perUnit) {
    float c = (v - v0) * perUnit;
    if (!(c >= 0.0f)) return 0;
    if (c >= (float)areaCells) return areaCells - 1;
    return (int)c;
}

// The height interval of block b on the vertical line at (x, z); false when
// the line misses it.
bool blockSpan(int b, float x, float z, Span& s) {
    const Extent& e = blockExtents[b];
    if (x < e.minX || x > e.maxX || z < e.minZ || z > e.maxZ) return false;
    s.lo = -1.0e9f;
    s.hi = 1.0e9f;
    s.topNormalY = 1.0f;
    for (int f = 0; f < facesPerBlock; f++) {
        int id = faceIdOf(b, f);
        Vec3 n = faceNormals[id];
        Vec3 c = faceCentres[id];
        float across = n.x * (x - c.x) + n.z * (z - c.z);
        if (n.y > uprightY) {
            float top = c.y - across / n.y;
            if (top < s.hi) {
                s.hi = top;
                s.topNormalY = n.y;
            }
        } else if (n.y < -uprightY) {
            float bottom = c.y - across / n.y;
            if (bottom > s.lo) s.lo = bottom;
        } else if (across > 1.0e-4f) {
            // A line on an upright face plane counts as passing through, so that
            // two blocks that meet there leave no hole between them.
            return false;
        }
    }
    return s.hi > s.lo;
}

void insertSorted(Span* spans, int& count, int capacity, const Span& s) {
    if (count == capacity) return;
    int i = count++;
    while (i > 0 && spans[i - 1].lo > s.lo) {
        spans[i] = spans[i - 1];
        i--;
    }
    spans[i] = s;
}

}  // namespace

void buildStandingFloorIndex() {
    indexedBlockCount = blockCount;
    level = Extent{1e9f, 1e9f, 1e9f, -1e9f, -1e9f, -1e9f};
    for (int b = 0; b < blockCount; b++) {
        Extent e{1e9f, 1e9f, 1e9f, -1e9f, -1e9f, -1e9f};
        for (int k = 0; k < 8; k++) {
            float x = blocks[b].cornerX[k] * 0.1f, y = blocks[b].cornerY[k] * 0.1f,
                  z = blocks[b].cornerZ[k] * 0.1f;
            e.minX = fminf(e.minX, x), e.maxX = fmaxf(e.maxX, x);
            e.minY = fminf(e.minY, y), e.maxY = fmaxf(e.maxY, y);
            e.minZ = fminf(e.minZ, z), e.maxZ = fmaxf(e.maxZ, z);
        }
        // A little slack for the rounding of corners against face planes.
        e.minX -= 0.01f, e.minZ -= 0.01f, e.maxX += 0.01f, e.maxZ += 0.01f;
        blockExtents[b] = e;
        level.minX = fminf(level.minX, e.minX), level.maxX = fmaxf(level.maxX, e.maxX);
        level.minY = fminf(level.minY, e.minY), level.maxY = fmaxf(level.maxY, e.maxY);
        level.minZ = fminf(level.minZ, e.minZ), level.maxZ = fmaxf(level.maxZ, e.maxZ);
    }
    for (auto& row : areaBlocks)
        for (auto& cell : row)
            for (uint64_t& w : cell) w = 0;
    if (blockCount == 0) return;
    float w = fmaxf(level.maxX - level.minX, 0.01f), d = fmaxf(level.maxZ - level.minZ, 0.01f);
    areaX0 = level.minX;
    areaZ0 = level.minZ;
    areaPerUnitX = (float)areaCells / w;
    areaPerUnitZ = (float)areaCells / d;
    for (int b = 0; b < blockCount; b++) {
        const Extent& e = blockExtents[b];
        int x0 = areaCell(e.minX, areaX0, areaPerUnitX), x1 = areaCell(e.maxX, areaX0, areaPerUnitX);
        int z0 = areaCell(e.minZ, areaZ0, areaPerUnitZ), z1 = areaCell(e.maxZ, areaZ0, areaPerUnitZ);
        for (int i = x0; i <= x1; i++)
            for (int k = z0; k <= z1; k++) areaBlocks[i][k][b / 64] |= 1ull << (b % 64);
    }
}

int solidSpansAt(float x, float z, SolidSpan* out, int maxCount) {
    if (indexedBlockCount != blockCount) buildStandingFloorIndex();
    if (blockCount == 0 || maxCount <= 0 || !std::isfinite(x) || !std::isfinite(z)) return 0;
    if (x < level.minX || x > level.maxX || z < level.minZ || z > level.maxZ) return 0;
    const uint64_t* cell =
        areaBlocks[areaCell(x, areaX0, areaPerUnitX)][areaCell(z, areaZ0, areaPerUnitZ)];
    Span spans[maxBlocks];
    int spanCount = 0;
    for (int w = 0; w < areaWords; w++)
        for (uint64_t bits = cell[w]; bits != 0; bits &= bits - 1) {
            int b = w * 64 + __builtin_ctzll(bits);
            if (b >= blockCount) break;
            Span s;
            if (blockSpan(b, x, z, s)) insertSorted(spans, spanCount, maxBlocks, s);
        }
    // Merge overlapping solids; the top of a merged solid belongs to the
    // highest of them.
    int merged = 0;
    int i = 0;
    while (i < spanCount && merged < maxCount) {
        Span m = spans[i++];
        while (i < spanCount && spans[i].lo <= m.hi + mergeGap) {
            if (spans[i].hi > m.hi) {
                m.hi = spans[i].hi;
                m.topNormalY = spans[i].topNormalY;
            }
            i++;
        }
        out[merged++] = SolidSpan{m.lo, m.hi, m.topNormalY};
    }
    return merged;
}

int planeFloorsAt(float x, float z, StandingFloor* out, int maxCount) {
    if (maxCount > maxStandingFloors) maxCount = maxStandingFloors;
    if (maxCount <= 0) return 0;
    SolidSpan solids[maxBlocks];
    int n = solidSpansAt(x, z, solids, maxBlocks);
    int found = 0;
    for (int i = 0; i < n && found < maxCount; i++) {
        float above = i + 1 < n ? solids[i + 1].bottom - solids[i].top : 1.0e9f;
        if (above >= standingHeadroom && solids[i].topNormalY >= standingSlopeLimitY)
            out[found++] = StandingFloor{solids[i].top, solids[i].topNormalY, above};
    }
    return found;
}

int standingFloorsAt(float x, float z, StandingFloor* out, int maxCount) {
    StandingFloor found[maxStandingFloors];
    int n = planeFloorsAt(x, z, found, maxStandingFloors);
    int kept = 0;
    for (int i = 0; i < n && kept < maxCount; i++) {
        float y = found[i].y;
        // The centre of the ground ring, the body clearance and the head, as
        // the movement rules test them.
        if (!pointInBlocks(x, y - 0.05f, z)) continue;
        if (segmentBlocked(Vec3{x, y + 1.8f, z}, Vec3{x, y + 0.2f, z})) continue;
        if (pointInBlocks(x, y + 1.94f, z)) continue;
        out[kept++] = found[i];
    }
    return kept;
}

bool floorNear(float x, float y, float z, float tolerance) {
    StandingFloor found[maxStandingFloors];
    int n = planeFloorsAt(x, z, found, maxStandingFloors);
    for (int i = 0; i < n; i++)
        if (fabsf(found[i].y - y) <= tolerance) return true;
    return false;
}

bool levelBounds(float* minX, float* minY, float* minZ, float* maxX, float* maxY, float* maxZ) {
    if (indexedBlockCount != blockCount) buildStandingFloorIndex();
    if (blockCount == 0) return false;
    *minX = level.minX, *minY = level.minY, *minZ = level.minZ;
    *maxX = level.maxX, *maxY = level.maxY, *maxZ = level.maxZ;
    return true;
}
