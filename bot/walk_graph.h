#pragma once
// The bots' map of a mission: spots a human can stand on, on a square grid
// over the level, joined where the movement rules can walk, step up, jump or
// drop from one to the next; and the A* search over it. Built at mission start
// from the level's blocks with the game's own collision queries.
#include <cstdint>

constexpr float walkCellSize = 0.5f;
constexpr int walkGridMax = 256;        // cells across x and across z at most
constexpr int walkFloorsPerCell = 4;
constexpr int maxWalkNodes = 48000;
constexpr int walkEdgesPerNode = 12;
constexpr int maxWalkPath = 1024;

// Heights the movement rules allow: a ledge of 0.32 is climbed while
// walking, a slope below 50 degrees is walked up, a jump lifts the feet about
// 1.2 and carries a running human about 3 units, a fall of more than about 3.6
// hurts. A jump is only planned up 0.7: higher, the body meets the ledge's
// edge before its feet are over it and hangs there, hopping.
constexpr float walkStepHeight = 0.32f;
constexpr float walkJumpHeight = 0.7f;
constexpr float walkDropHeight = 3.0f;
constexpr float walkJumpReach = 2.5f;
// The steepest walkable slope's rise over its run (tan 50 degrees), a little under.
constexpr float walkSlopeRise = 1.15f;

enum WalkEdgeKind : uint8_t {
    WalkStep = 0,  // walk, up or down a step or a ramp
    WalkDrop = 1,  // walk off a ledge and fall
    WalkJump = 2,  // jump: up onto a ledge or over a gap
};

struct WalkEdge {
    int32_t to;
    float cost;
    uint8_t kind;
};

struct WalkNode {
    float x, y, z;
    int16_t cellX, cellZ;
    uint8_t edgeCount;
    uint8_t nearWall;  // some neighbour cannot be walked to
    WalkEdge edges[walkEdgesPerNode];
};

struct WalkGraph {
    int32_t nodeCount;
    int32_t cellsX, cellsZ;
    float x0, z0;  // corner of cell (0, 0)
    float cell;
    // Per cell the first of its nodes (lowest floor first) and how many.
    int32_t cellFirst[walkGridMax][walkGridMax];
    uint8_t cellNodes[walkGridMax][walkGridMax];
    WalkNode nodes[maxWalkNodes];
};

extern WalkGraph walkGraph;

// Builds the graph of the loaded level; an empty graph without blocks.
void buildWalkGraph();
// The node a human standing at (x, y, z) is on, or the nearest reachable one
// around it; -1 when none is within a few cells.
int walkNodeAt(float x, float y, float z);
// A* from node a to node b. Writes the nodes from a to b into path (at most
// maxCount) and returns their count; 0 when b cannot be reached.
int findWalkPath(int from, int to, int32_t* path, int maxCount);
// True when b can be reached from a (the same search, without the path).
bool walkReachable(int from, int to);
// Cover: the spot nearest node a by the way (within maxCost) where a body
// is out of the sight of eyes at (eyeX, eyeY, eyeZ), eyes and chest behind a
// block, and not within walkCoverApart of any of the taken spots (x, z
// pairs: where team-mates stand). Writes the path from a to it and returns
// its length; 0 when there is none within reach.
constexpr float walkCoverApart = 1.5f;
int findWalkCover(int from, float eyeX, float eyeY, float eyeZ, float maxCost, const float* taken, int takenCount,
                  int32_t* path, int maxCount);
// The edge from node a to node b, or null.
const WalkEdge* walkEdgeBetween(int from, int to);
