// The coarse block grid the collision queries start from.
//
// Why leaving a block out is safe: a point behind a face always has
// (centre - p) . normal > -1e-5 * |centre - p| as the face test computes it
// (see collision.cpp), and rounding moves that dot product by far less than
// 1e-5 of the coordinates. The dot product is affine in p, so its largest
// value over a box is found exactly from the box's bounds; when even that is
// below -(0.005 + 1e-4 * (|centre| + |p|) in the 1-norm), no point of the box
// is behind the face, so none is inside the block.
#include "world/block_grid.h"

#include <cmath>
#include <cstring>

#include "world/block_geometry.h"

static bool gridOn;
// The block count the grid was built for; a level changed without a rebuild
// goes without the grid.
static int gridBlockCount;
static float gridX0, gridZ0, gridY0, gridY1;
static float cellSizeX, cellSizeZ;
static BlockSet cellBlocks[gridCellsPerSide][gridCellsPerSide];

// Cells are tested padded by this much, well over the error of finding a
// point's cell by float division on a level of at most gridLimit units.
constexpr float cellPad = 0.01f;
constexpr float gridLimit = 10000.0f;
// Height above and below the blocks still covered, for bodies and bullets
// just over the level.
constexpr float heightReach = 50.0f;
// A segment spanning more cells than this tests every block instead.
constexpr int segmentCellLimit = 48;

struct Box {
    double lo[3], hi[3];
};

static double largest(double a, double b) { return a > b ? a : b; }

// True when every point of the box is clearly in front of one face of the block.
static bool boxMissesBlock(const Box& box, int block) {
    double far = 0;  // the 1-norm of the box's farthest corner
    for (int k = 0; k < 3; k++) far += largest(fabs(box.lo[k]), fabs(box.hi[k]));
    for (int f = 0; f < facesPerBlock; f++) {
        int id = faceIdOf(block, f);
        Vec3 c = faceCentres[id];
        Vec3 n = faceNormals[id];
        double normal[3] = {n.x, n.y, n.z};
        double highest = (double)c.x * n.x + (double)c.y * n.y + (double)c.z * n.z;
        for (int k = 0; k < 3; k++) {
            double atLo = normal[k] * box.lo[k], atHi = normal[k] * box.hi[k];
            highest -= atLo < atHi ? atLo : atHi;
        }
        double size = fabs((double)c.x) + fabs((double)c.y) + fabs((double)c.z);
        double margin = 0.005 + 1.0e-4 * (size + far);
        if (highest < -margin) return true;  // false for NaN: the block stays
    }
    return false;
}

static Box cellRange(int x0, int x1, int z0, int z1) {
    Box b;
    b.lo[0] = (double)gridX0 + (double)x0 * cellSizeX - cellPad;
    b.hi[0] = (double)gridX0 + (double)x1 * cellSizeX + cellPad;
    b.lo[1] = gridY0;
    b.hi[1] = gridY1;
    b.lo[2] = (double)gridZ0 + (double)z0 * cellSizeZ - cellPad;
    b.hi[2] = (double)gridZ0 + (double)z1 * cellSizeZ + cellPad;
    return b;
}

// Marks the block in every cell of x0..x1 x z0..z1 (exclusive ends) it may
// reach, splitting the range while whole parts can be ruled out at once.
static void markBlock(int block, int x0, int x1, int z0, int z1) {
    if (boxMissesBlock(cellRange(x0, x1, z0, z1), block)) return;
    if (x1 - x0 == 1 && z1 - z0 == 1) {
        cellBlocks[x0][z0].words[block / 64] |= 1ull << (block % 64);
        return;
    }
    int xm = x1 - x0 > 1 ? (x0 + x1) / 2 : x1;
    int zm = z1 - z0 > 1 ? (z0 + z1) / 2 : z1;
    markBlock(block, x0, xm, z0, zm);
    if (xm < x1) markBlock(block, xm, x1, z0, zm);
    if (zm < z1) markBlock(block, x0, xm, zm, z1);
    if (xm < x1 && zm < z1) markBlock(block, xm, x1, zm, z1);
}

void buildBlockGrid() {
    memset(cellBlocks, 0, sizeof cellBlocks);
    gridOn = false;
    int count = blockCount;
    gridBlockCount = count;
    if (count <= 0 || count > maxBlocks) return;
    float lo[3] = {gridLimit, gridLimit, gridLimit}, hi[3] = {-gridLimit, -gridLimit, -gridLimit};
    for (int b = 0; b < count; b++) {
        for (int i = 0; i < 8; i++) {
            float v[3] = {blocks[b].cornerX[i] * 0.1f, blocks[b].cornerY[i] * 0.1f,
                          blocks[b].cornerZ[i] * 0.1f};
            for (int k = 0; k < 3; k++) {
                // Also false for NaN: such a level goes without the grid.
                if (!(fabsf(v[k]) <= gridLimit)) return;
                if (v[k] < lo[k]) lo[k] = v[k];
                if (v[k] > hi[k]) hi[k] = v[k];
            }
        }
    }
    gridX0 = lo[0] - 1.0f;
    gridZ0 = lo[2] - 1.0f;
    gridY0 = lo[1] - heightReach;
    gridY1 = hi[1] + heightReach;
    cellSizeX = (hi[0] + 1.0f - gridX0) / (float)gridCellsPerSide;
    cellSizeZ = (hi[2] + 1.0f - gridZ0) / (float)gridCellsPerSide;
    for (int b = 0; b < count; b++) markBlock(b, 0, gridCellsPerSide, 0, gridCellsPerSide);
    gridOn = true;
}

// The cell column of v, or -1 outside the grid (or for NaN).
static int cellOf(float v, float origin, float size) {
    float at = (v - origin) / size;
    if (!(at >= 0.0f && at < (float)gridCellsPerSide)) return -1;
    return (int)at;
}

static bool withinHeight(float y) { return y >= gridY0 && y <= gridY1; }

static bool gridUsable() { return gridOn && gridBlockCount == blockCount; }

static bool isNumber(Vec3 v) { return v.x == v.x && v.y == v.y && v.z == v.z; }

bool blocksNearPoint(Vec3 p, BlockSet& out) {
    if (!gridUsable() || !withinHeight(p.y)) return false;
    int cx = cellOf(p.x, gridX0, cellSizeX), cz = cellOf(p.z, gridZ0, cellSizeZ);
    if (cx < 0 || cz < 0) return false;
    out = cellBlocks[cx][cz];
    return true;
}

bool blocksNearSegment(Vec3 a, Vec3 b, float reach, BlockSet& out) {
    // fminf and fmaxf would pass over a NaN.
    if (!gridUsable() || !isNumber(a) || !isNumber(b) || !(reach >= 0.0f)) return false;
    float lowY = fminf(a.y, b.y) - reach, highY = fmaxf(a.y, b.y) + reach;
    if (!withinHeight(lowY) || !withinHeight(highY)) return false;
    int x0 = cellOf(fminf(a.x, b.x) - reach, gridX0, cellSizeX);
    int x1 = cellOf(fmaxf(a.x, b.x) + reach, gridX0, cellSizeX);
    int z0 = cellOf(fminf(a.z, b.z) - reach, gridZ0, cellSizeZ);
    int z1 = cellOf(fmaxf(a.z, b.z) + reach, gridZ0, cellSizeZ);
    if (x0 < 0 || x1 < 0 || z0 < 0 || z1 < 0) return false;
    if ((x1 - x0 + 1) * (z1 - z0 + 1) > segmentCellLimit) return false;
    out = BlockSet{};
    for (int x = x0; x <= x1; x++)
        for (int z = z0; z <= z1; z++)
            for (int w = 0; w < blockSetWords; w++) out.words[w] |= cellBlocks[x][z].words[w];
    return true;
}
