#pragma once
// A coarse grid over the level that tells the collision queries
// which blocks could hold a point of a cell, so that they skip the rest
// without changing an answer. A block is left out of a cell only when the
// whole cell (padded) lies clearly in front
// of one of the block's face planes, by a margin well beyond rounding and
// the tolerance of the face test; any doubt keeps the block in. Rebuilt with
// the level geometry.
#include <cstdint>

#include "common/vector3.h"

constexpr int gridCellsPerSide = 24;  // across x and across z
constexpr int gridLayers = 8;         // up the height range of the blocks
constexpr int blockSetWords = 3;  // 160 blocks, one bit each

// One bit per block, block b in word b / 64, bit b % 64.
struct BlockSet {
    uint64_t words[blockSetWords];
};

// Derives the grid from the current blocks and face planes.
void buildBlockGrid();
// The blocks whose zone masks hold x band bandX and z band bandZ (the
// candidates of the collision queries). False when the level changed
// without a rebuild.
bool blocksInBands(int bandX, int bandZ, BlockSet& out);
// The blocks that may hold a point of the cell containing p. False when p is
// outside the grid (or not a number): then no block may be skipped.
bool blocksNearPoint(Vec3 p, BlockSet& out);
// For the cell containing p, per block index the faces (bit f for face f)
// whose planes the whole cell lies clearly in front of, so that p is surely
// not behind them; 0 for a block that may hold p. Null outside the grid.
const uint8_t* facesMissedNear(Vec3 p);
// The blocks that may hold any point within reach of the segment a..b
// (reach in world units, small). False when the segment leaves the grid or
// spans so many cells that testing every block is as quick.
bool blocksNearSegment(Vec3 a, Vec3 b, float reach, BlockSet& out);
