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
static bool bandSetsOn;
// The block count the grid was built for; a level changed without a rebuild
// goes without the grid.
static int gridBlockCount;
static float gridX0, gridZ0;
static float cellSizeX, cellSizeZ;
static float cellsPerUnitX, cellsPerUnitZ, layersPerUnit;  // multiplying is quicker than dividing
// Layers split the blocks' height range evenly; the lowest and highest reach
// on to heightReach beyond it.
static float layerY0, layerHeight, gridYLow, gridYHigh;
// Per band, the blocks whose zone mask holds it.
static BlockSet bandBlocksX[4], bandBlocksZ[4];
static BlockSet cellBlocks[gridCellsPerSide][gridCellsPerSide][gridLayers];  // not ruled out
static uint8_t cellFaceMasks[gridCellsPerSide][gridCellsPerSide][gridLayers][maxBlocks];

// Cells are tested padded by this much, well over the error of finding a
// point's cell by float arithmetic on a level of at most gridLimit units.
constexpr float cellPad = 0.01f;
constexpr float gridLimit = 5000.0f;
// Height above and below the blocks still covered, for bodies and bullets
// just over the level.
constexpr float heightReach = 50.0f;
// A segment spanning more cells than this tests every block instead.
constexpr int segmentCellLimit = 48;

struct Box {
    double lo[3], hi[3];
};

static double largest(double a, double b) { return a > b ? a : b; }

// The faces of the block (bit f for face f) that every point of the box is
// clearly in front of. inside tells that every point is clearly behind all
// six, so that no part of the box can be ruled out either.
static uint8_t facesMissedByBox(const Box& box, int block, bool& inside) {
    double far = 0;  // the 1-norm of the box's farthest corner
    for (int k = 0; k < 3; k++) far += largest(fabs(box.lo[k]), fabs(box.hi[k]));
    uint8_t mask = 0;
    inside = true;
    for (int f = 0; f < facesPerBlock; f++) {
        int id = faceIdOf(block, f);
        Vec3 c = faceCentres[id];
        Vec3 n = faceNormals[id];
        double normal[3] = {n.x, n.y, n.z};
        double atCentre = (double)c.x * n.x + (double)c.y * n.y + (double)c.z * n.z;
        double highest = atCentre, lowest = atCentre;
        for (int k = 0; k < 3; k++) {
            double atLo = normal[k] * box.lo[k], atHi = normal[k] * box.hi[k];
            highest -= atLo < atHi ? atLo : atHi;
            lowest -= atLo < atHi ? atHi : atLo;
        }
        double size = fabs((double)c.x) + fabs((double)c.y) + fabs((double)c.z);
        double margin = 0.005 + 1.0e-4 * (size + far);
        if (highest < -margin) mask |= (uint8_t)(1 << f);  // false for NaN
        if (!(lowest > margin)) inside = false;
    }
    return mask;
}

// Cells x0..x1, layers y0..y1, cells z0..z1 (exclusive ends), padded.
struct CellRange {
    int lo[3], hi[3];
};

static Box boxOf(const CellRange& r) {
    Box b;
    b.lo[0] = (double)gridX0 + (double)r.lo[0] * cellSizeX - cellPad;
    b.hi[0] = (double)gridX0 + (double)r.hi[0] * cellSizeX + cellPad;
    b.lo[1] = r.lo[1] == 0 ? (double)gridYLow : (double)layerY0 + (double)r.lo[1] * layerHeight - cellPad;
    b.hi[1] = r.hi[1] == gridLayers ? (double)gridYHigh
                                    : (double)layerY0 + (double)r.hi[1] * layerHeight + cellPad;
    b.lo[2] = (double)gridZ0 + (double)r.lo[2] * cellSizeZ - cellPad;
    b.hi[2] = (double)gridZ0 + (double)r.hi[2] * cellSizeZ + cellPad;
    return b;
}

// Marks the block in every cell of the range it may reach, and where it
// cannot, which faces rule it out; whole parts are settled at once while
// they can be.
static void markBlock(int block, const CellRange& r) {
    bool inside;
    uint8_t missed = facesMissedByBox(boxOf(r), block, inside);
    if (inside) {
        for (int x = r.lo[0]; x < r.hi[0]; x++)
            for (int z = r.lo[2]; z < r.hi[2]; z++)
                for (int y = r.lo[1]; y < r.hi[1]; y++)
                    cellBlocks[x][z][y].words[block / 64] |= 1ull << (block % 64);
        return;
    }
    if (missed != 0) {
        for (int x = r.lo[0]; x < r.hi[0]; x++)
            for (int z = r.lo[2]; z < r.hi[2]; z++)
                for (int y = r.lo[1]; y < r.hi[1]; y++) cellFaceMasks[x][z][y][block] = missed;
        return;
    }
    int wide = 0;  // split along the axis with the most cells
    for (int k = 1; k < 3; k++)
        if (r.hi[k] - r.lo[k] > r.hi[wide] - r.lo[wide]) wide = k;
    if (r.hi[wide] - r.lo[wide] == 1) {
        cellBlocks[r.lo[0]][r.lo[2]][r.lo[1]].words[block / 64] |= 1ull << (block % 64);
        return;
    }
    int middle = (r.lo[wide] + r.hi[wide]) / 2;
    CellRange low = r, high = r;
    low.hi[wide] = middle;
    high.lo[wide] = middle;
    markBlock(block, low);
    markBlock(block, high);
}

void buildBlockGrid() {
    memset(cellBlocks, 0, sizeof cellBlocks);
    memset(cellFaceMasks, 0, sizeof cellFaceMasks);
    bandSetsOn = false;
    memset(bandBlocksX, 0, sizeof bandBlocksX);
    memset(bandBlocksZ, 0, sizeof bandBlocksZ);
    gridOn = false;
    int count = blockCount;
    gridBlockCount = count;
    if (count <= 0 || count > maxBlocks) return;
    for (int b = 0; b < count; b++)
        for (int band = 0; band < 4; band++) {
            if ((blockZoneX[b] >> band) & 1) bandBlocksX[band].words[b / 64] |= 1ull << (b % 64);
            if ((blockZoneZ[b] >> band) & 1) bandBlocksZ[band].words[b / 64] |= 1ull << (b % 64);
        }
    bandSetsOn = true;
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
    cellSizeX = (hi[0] + 1.0f - gridX0) / (float)gridCellsPerSide;
    cellSizeZ = (hi[2] + 1.0f - gridZ0) / (float)gridCellsPerSide;
    layerY0 = lo[1];
    layerHeight = (hi[1] - lo[1] + 0.5f) / (float)gridLayers;
    cellsPerUnitX = 1.0f / cellSizeX;
    cellsPerUnitZ = 1.0f / cellSizeZ;
    layersPerUnit = 1.0f / layerHeight;
    gridYLow = lo[1] - heightReach;
    gridYHigh = hi[1] + heightReach;
    CellRange all{{0, 0, 0}, {gridCellsPerSide, gridLayers, gridCellsPerSide}};
    for (int b = 0; b < count; b++) markBlock(b, all);
    gridOn = true;
}

// The cell column of v, or -1 outside the grid (or for NaN). The rounding of
// the scaled offset stays far inside the cells' padding.
static int cellOf(float v, float origin, float perUnit) {
    float at = (v - origin) * perUnit;
    if (!(at >= 0.0f && at < (float)gridCellsPerSide)) return -1;
    return (int)at;
}

// The layer of height y, or -1 outside the covered heights (or for NaN).
// Heights beyond the blocks' range belong to the lowest or highest layer.
static int layerOf(float y) {
    if (!(y >= gridYLow && y <= gridYHigh)) return -1;
    float at = (y - layerY0) * layersPerUnit;
    if (at < 0.0f) return 0;
    if (at >= (float)(gridLayers - 1)) return gridLayers - 1;
    return (int)at;
}

static bool gridUsable() { return gridOn && gridBlockCount == blockCount; }

static bool isNumber(Vec3 v) { return v.x == v.x && v.y == v.y && v.z == v.z; }

static bool cellAt(Vec3 p, int& cx, int& cy, int& cz) {
    if (!gridUsable()) return false;
    cx = cellOf(p.x, gridX0, cellsPerUnitX);
    cy = layerOf(p.y);
    cz = cellOf(p.z, gridZ0, cellsPerUnitZ);
    return cx >= 0 && cy >= 0 && cz >= 0;
}

bool blocksInBands(int bandX, int bandZ, BlockSet& out) {
    if (!bandSetsOn || gridBlockCount != blockCount || bandX < 0 || bandX > 3 || bandZ < 0 ||
        bandZ > 3)
        return false;
    for (int w = 0; w < blockSetWords; w++)
        out.words[w] = bandBlocksX[bandX].words[w] & bandBlocksZ[bandZ].words[w];
    return true;
}

bool blocksNearPoint(Vec3 p, BlockSet& out) {
    int cx, cy, cz;
    if (!cellAt(p, cx, cy, cz)) return false;
    out = cellBlocks[cx][cz][cy];
    return true;
}

const uint8_t* facesMissedNear(Vec3 p) {
    int cx, cy, cz;
    if (!cellAt(p, cx, cy, cz)) return nullptr;
    return cellFaceMasks[cx][cz][cy];
}

bool blocksNearSegment(Vec3 a, Vec3 b, float reach, BlockSet& out) {
    // fminf and fmaxf would pass over a NaN.
    if (!gridUsable() || !isNumber(a) || !isNumber(b) || !(reach >= 0.0f)) return false;
    int x0 = cellOf(fminf(a.x, b.x) - reach, gridX0, cellsPerUnitX);
    int x1 = cellOf(fmaxf(a.x, b.x) + reach, gridX0, cellsPerUnitX);
    int y0 = layerOf(fminf(a.y, b.y) - reach);
    int y1 = layerOf(fmaxf(a.y, b.y) + reach);
    int z0 = cellOf(fminf(a.z, b.z) - reach, gridZ0, cellsPerUnitZ);
    int z1 = cellOf(fmaxf(a.z, b.z) + reach, gridZ0, cellsPerUnitZ);
    if (x0 < 0 || x1 < 0 || y0 < 0 || y1 < 0 || z0 < 0 || z1 < 0) return false;
    if ((x1 - x0 + 1) * (y1 - y0 + 1) * (z1 - z0 + 1) > segmentCellLimit) return false;
    out = BlockSet{};
    for (int x = x0; x <= x1; x++)
        for (int z = z0; z <= z1; z++)
            for (int y = y0; y <= y1; y++)
                for (int w = 0; w < blockSetWords; w++) out.words[w] |= cellBlocks[x][z][y].words[w];
    return true;
}
