// The walk graph. Spots are the floors at the centres of a 0.5 grid; a spot is
// joined to the floors of its eight neighbours when the step between them is
// one the movement rules take: a height change of at most a step (the
// movement climbs 0.32 while walking) with ground under the half-way point
// and nothing at body height in the way; a drop off a ledge of up to 3 (more
// hurts); a jump up onto a ledge of up to 0.9 with head room over the take-off;
// and from the brink of a gap, a jump across to ground as high up to 2.5 away.
#include "bot/walk_graph.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "world/collision.h"
#include "world/standing_floors.h"

WalkGraph walkGraph;

namespace {

// Heights of the body the side and centre probes test, over the feet.
constexpr float bodyLow = 1.0f;
constexpr float bodyHigh = 1.7f;
// A spot next to a wall costs more, so that paths keep to open floor.
constexpr float nearWallCost = 1.6f;
constexpr float jumpCost = 2.0f;
constexpr float dropCost = 1.5f;

float headroomOf[maxWalkNodes];

const int neighbourX[8] = {1, 0, -1, 0, 1, -1, -1, 1};
const int neighbourZ[8] = {0, 1, 0, -1, 1, 1, -1, -1};

Vec3 at(const WalkNode& n, float lift) { return Vec3{n.x, n.y + lift, n.z}; }

bool clearBetween(const WalkNode& a, float liftA, const WalkNode& b, float liftB) {
    return !segmentBlocked(at(a, liftA), at(b, liftB));
}

void addEdge(int from, int to, uint8_t kind, float cost) {
    WalkNode& n = walkGraph.nodes[from];
    for (int i = 0; i < n.edgeCount; i++)
        if (n.edges[i].to == to) return;
    if (n.edgeCount >= walkEdgesPerNode) return;
    n.edges[n.edgeCount++] = WalkEdge{to, cost, kind};
}

float distance(const WalkNode& a, const WalkNode& b) {
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return sqrtf(dx * dx + dy * dy + dz * dz);
}

// A walk between neighbouring spots a and b: a step, with ground under the
// half-way point at either height; or a slope, with ground all along at the
// heights in between.
bool walkable(const WalkNode& a, const WalkNode& b) {
    float rise = fabsf(b.y - a.y);
    if (rise <= walkStepHeight) {
        float mx = (a.x + b.x) * 0.5f, mz = (a.z + b.z) * 0.5f;
        if (!floorNear(mx, (a.y + b.y) * 0.5f, mz, rise * 0.5f + 0.05f)) return false;
    } else {
        float run = sqrtf((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
        if (rise > run * walkSlopeRise) return false;
        for (float t : {0.25f, 0.5f, 0.75f}) {
            float x = a.x + (b.x - a.x) * t, y = a.y + (b.y - a.y) * t, z = a.z + (b.z - a.z) * t;
            if (!floorNear(x, y, z, 0.06f)) return false;
        }
    }
    return clearBetween(a, bodyLow, b, bodyLow) && clearBetween(a, bodyHigh, b, bodyHigh);
}

// The floors of cell (i, k), or 0 outside the grid.
int nodesOfCell(int i, int k, int* first) {
    if (i < 0 || k < 0 || i >= walkGraph.cellsX || k >= walkGraph.cellsZ) return 0;
    *first = walkGraph.cellFirst[i][k];
    return walkGraph.cellNodes[i][k];
}

// A drop from the higher spot a to the lower b: nothing at body height over
// the lower spot between here and there.
bool droppable(const WalkNode& a, const WalkNode& b) {
    float fall = a.y - b.y;
    return clearBetween(a, bodyLow, b, fall + bodyLow) && clearBetween(a, bodyHigh, b, fall + bodyHigh);
}

// Whether the floor of spot n slopes (a ramp's, a wedge's) rather than lies flat.
bool slopedFloor(const WalkNode& n) {
    int face = segmentNearestHit(Vec3{n.x, n.y + 0.3f, n.z}, Vec3{n.x, n.y - 0.3f, n.z});
    return face >= 0 && faceNormal(face).y < 0.995f;
}

// A jump from the lower spot a up onto b: the head has room over the take-off
// and the body clears the ledge's edge at its own height. Never onto a ramp
// from its side: the body lands on the edge of a slope and falls off again
// (a ramp is walked up from its foot).
bool climbable(int a, const WalkNode& na, const WalkNode& nb) {
    float rise = nb.y - na.y;
    return headroomOf[a] >= rise + standingHeadroom && clearBetween(na, rise + bodyLow, nb, bodyLow) &&
           clearBetween(na, rise + bodyHigh, nb, bodyHigh) && !slopedFloor(nb);
}

// Joins spot a with the floors of its neighbours in the four directions
// that visit every pair of neighbouring cells once.
void joinPairs(int a) {
    const WalkNode& na = walkGraph.nodes[a];
    static const int forward[4] = {0, 1, 4, 5};
    for (int d : forward) {
        int first = 0;
        int count = nodesOfCell(na.cellX + neighbourX[d], na.cellZ + neighbourZ[d], &first);
        for (int j = 0; j < count; j++) {
            int b = first + j;
            const WalkNode& nb = walkGraph.nodes[b];
            float rise = nb.y - na.y;
            float run = distance(na, nb);
            if (fabsf(rise) <= walkStepHeight * 2.0f && walkable(na, nb)) {
                addEdge(a, b, WalkStep, run);
                addEdge(b, a, WalkStep, run);
                continue;
            }
            if (fabsf(rise) <= walkStepHeight || fabsf(rise) > walkDropHeight) continue;
            int low = rise > 0.0f ? a : b, high = rise > 0.0f ? b : a;
            const WalkNode& nl = walkGraph.nodes[low];
            const WalkNode& nh = walkGraph.nodes[high];
            if (droppable(nh, nl)) addEdge(high, low, WalkDrop, run * dropCost);
            if (fabsf(rise) <= walkJumpHeight && climbable(low, nl, nh))
                addEdge(low, high, WalkJump, run * jumpCost);
        }
    }
}

// From the brink of a gap (a neighbouring cell with no floor at all), looks
// across it for ground about as high, up to the reach of a running jump.
void jumpGaps(int a) {
    const WalkNode& na = walkGraph.nodes[a];
    if (headroomOf[a] < 3.0f) return;
    for (int d = 0; d < 8; d++) {
        int first = 0;
        if (nodesOfCell(na.cellX + neighbourX[d], na.cellZ + neighbourZ[d], &first) > 0) continue;
        for (int s = 2; s <= (int)(walkJumpReach / walkGraph.cell); s++) {
            int far = 0;
            int n = nodesOfCell(na.cellX + neighbourX[d] * s, na.cellZ + neighbourZ[d] * s, &far);
            for (int j = 0; j < n; j++) {
                const WalkNode& nc = walkGraph.nodes[far + j];
                float rise = nc.y - na.y;
                if (rise > 0.3f || rise < -1.5f) continue;
                if (!clearBetween(na, bodyLow + 0.3f, nc, bodyLow) ||
                    !clearBetween(na, bodyHigh + 0.3f, nc, bodyHigh))
                    continue;
                addEdge(a, far + j, WalkJump, distance(na, nc) * jumpCost);
            }
            if (n > 0) break;
        }
    }
}

}  // namespace

void buildWalkGraph() {
    WalkGraph& g = walkGraph;
    g.nodeCount = 0;
    g.cellsX = g.cellsZ = 0;
    float minX, minY, minZ, maxX, maxY, maxZ;
    if (!levelBounds(&minX, &minY, &minZ, &maxX, &maxY, &maxZ)) return;
    float width = maxX - minX, depth = maxZ - minZ;
    g.cell = walkCellSize;
    float largest = width > depth ? width : depth;
    if (largest / g.cell > (float)walkGridMax) g.cell = largest / (float)walkGridMax;
    g.cellsX = (int)(width / g.cell);
    g.cellsZ = (int)(depth / g.cell);
    if (g.cellsX > walkGridMax) g.cellsX = walkGridMax;
    if (g.cellsZ > walkGridMax) g.cellsZ = walkGridMax;
    // Centre the grid on the level so that the cells sit evenly inside it.
    g.x0 = minX + (width - (float)g.cellsX * g.cell) * 0.5f;
    g.z0 = minZ + (depth - (float)g.cellsZ * g.cell) * 0.5f;
    for (int i = 0; i < g.cellsX; i++) {
        for (int k = 0; k < g.cellsZ; k++) {
            g.cellFirst[i][k] = g.nodeCount;
            g.cellNodes[i][k] = 0;
            float x = g.x0 + ((float)i + 0.5f) * g.cell;
            float z = g.z0 + ((float)k + 0.5f) * g.cell;
            StandingFloor floors[maxStandingFloors];
            int n = standingFloorsAt(x, z, floors, walkFloorsPerCell);
            for (int f = 0; f < n && g.nodeCount < maxWalkNodes; f++) {
                // Under the line where the host counts a human as fallen out.
                if (floors[f].y < -9.0f) continue;
                WalkNode& node = g.nodes[g.nodeCount];
                node.x = x;
                node.y = floors[f].y;
                node.z = z;
                node.cellX = (int16_t)i;
                node.cellZ = (int16_t)k;
                node.edgeCount = 0;
                node.nearWall = 0;
                headroomOf[g.nodeCount] = floors[f].headroom;
                g.nodeCount++;
                g.cellNodes[i][k]++;
            }
        }
    }
    for (int a = 0; a < g.nodeCount; a++) joinPairs(a);
    for (int a = 0; a < g.nodeCount; a++) {
        jumpGaps(a);
        // Fewer than eight ways out: a wall, a brink or a step is beside it.
        g.nodes[a].nearWall = g.nodes[a].edgeCount < 8 ? 1 : 0;
    }
    // Costs of edges into spots by walls.
    for (int a = 0; a < g.nodeCount; a++) {
        WalkNode& n = g.nodes[a];
        for (int e = 0; e < n.edgeCount; e++)
            if (g.nodes[n.edges[e].to].nearWall) n.edges[e].cost *= nearWallCost;
    }
}

int walkNodeAt(float x, float y, float z) {
    const WalkGraph& g = walkGraph;
    if (g.nodeCount == 0 || !std::isfinite(x) || !std::isfinite(z)) return -1;
    int ci = (int)floorf((x - g.x0) / g.cell), ck = (int)floorf((z - g.z0) / g.cell);
    int best = -1;
    float bestScore = 1e9f;
    for (int ring = 0; ring <= 3 && best < 0; ring++) {
        for (int i = ci - ring; i <= ci + ring; i++) {
            for (int k = ck - ring; k <= ck + ring; k++) {
                if (i != ci - ring && i != ci + ring && k != ck - ring && k != ck + ring) continue;
                int first = 0;
                int count = nodesOfCell(i, k, &first);
                for (int j = 0; j < count; j++) {
                    const WalkNode& n = g.nodes[first + j];
                    float dy = y - n.y;
                    // The floor under the feet, or a little above them on a step.
                    if (dy < -0.6f) continue;
                    float dx = x - n.x, dz = z - n.z;
                    float score = dx * dx + dz * dz + dy * dy * 4.0f;
                    if (score < bestScore) {
                        bestScore = score;
                        best = first + j;
                    }
                }
            }
        }
    }
    return best;
}

namespace {

float gScore[maxWalkNodes];
int32_t cameFrom[maxWalkNodes];
uint32_t visitMark[maxWalkNodes];
uint32_t closedMark[maxWalkNodes];
uint32_t searchNumber;

struct HeapEntry {
    float f;
    int32_t node;
};
HeapEntry heap[maxWalkNodes * 4];
int heapSize;

void heapPush(float f, int32_t node) {
    if (heapSize >= (int)(sizeof heap / sizeof heap[0])) return;
    int i = heapSize++;
    while (i > 0) {
        int p = (i - 1) / 2;
        if (heap[p].f <= f) break;
        heap[i] = heap[p];
        i = p;
    }
    heap[i] = HeapEntry{f, node};
}

HeapEntry heapPop() {
    HeapEntry top = heap[0];
    HeapEntry last = heap[--heapSize];
    int i = 0;
    for (;;) {
        int c = 2 * i + 1;
        if (c >= heapSize) break;
        if (c + 1 < heapSize && heap[c + 1].f < heap[c].f) c++;
        if (heap[c].f >= last.f) break;
        heap[i] = heap[c];
        i = c;
    }
    if (heapSize > 0) heap[i] = last;
    return top;
}

float estimate(int a, int b) { return distance(walkGraph.nodes[a], walkGraph.nodes[b]); }

// A new search from spot from: marks of earlier searches no longer count.
void startSearch(int from, float priority) {
    searchNumber++;
    if (searchNumber == 0) {
        memset(visitMark, 0, sizeof visitMark);
        memset(closedMark, 0, sizeof closedMark);
        searchNumber = 1;
    }
    heapSize = 0;
    gScore[from] = 0.0f;
    cameFrom[from] = -1;
    visitMark[from] = searchNumber;
    heapPush(priority, from);
}

// Takes the open spot of lowest priority and closes it; -1 when none is left.
int closeNextSpot() {
    while (heapSize > 0) {
        int a = heapPop().node;
        if (closedMark[a] == searchNumber) continue;
        closedMark[a] = searchNumber;
        return a;
    }
    return -1;
}

// Opens the spots next to a whose way through a is shorter than any found
// yet and costs at most maxCost, ranked toward to (by way alone when to < 0).
void openNeighbours(int a, int to, float maxCost) {
    const WalkNode& n = walkGraph.nodes[a];
    for (int k = 0; k < n.edgeCount; k++) {
        int b = n.edges[k].to;
        if (closedMark[b] == searchNumber) continue;
        float cost = gScore[a] + n.edges[k].cost;
        if (cost > maxCost) continue;
        if (visitMark[b] == searchNumber && cost >= gScore[b]) continue;
        visitMark[b] = searchNumber;
        gScore[b] = cost;
        cameFrom[b] = a;
        heapPush(to >= 0 ? cost + estimate(b, to) : cost, b);
    }
}

bool search(int from, int to) {
    const WalkGraph& g = walkGraph;
    if (from < 0 || to < 0 || from >= g.nodeCount || to >= g.nodeCount) return false;
    startSearch(from, estimate(from, to));
    for (int a = closeNextSpot(); a >= 0; a = closeNextSpot()) {
        if (a == to) return true;
        openNeighbours(a, to, INFINITY);
    }
    return false;
}

}  // namespace

int findWalkPath(int from, int to, int32_t* path, int maxCount) {
    if (maxCount <= 0 || !search(from, to)) return 0;
    int count = 0;
    for (int n = to; n != -1; n = cameFrom[n]) count++;
    // Keep the start of a path too long for the buffer: the walker re-plans.
    int skip = count > maxCount ? count - maxCount : 0;
    int write = (count > maxCount ? maxCount : count) - 1;
    for (int n = to; n != -1; n = cameFrom[n]) {
        if (skip > 0) {
            skip--;
            continue;
        }
        path[write--] = n;
    }
    return count > maxCount ? maxCount : count;
}

bool walkReachable(int from, int to) { return search(from, to); }

namespace {

// A body standing on spot n is out of the sight of eyes at eye: its eyes,
// its chest and both its sides at shoulder height behind blocks.
bool hiddenAt(Vec3 eye, const WalkNode& n) {
    float dx = n.x - eye.x, dz = n.z - eye.z;
    float d = sqrtf(dx * dx + dz * dz);
    if (d < 0.01f) return false;
    float sx = -dz / d * 0.4f, sz = dx / d * 0.4f;
    return segmentBlocked(eye, at(n, 1.9f)) && segmentBlocked(eye, at(n, 1.1f)) &&
           segmentBlocked(eye, Vec3{n.x + sx, n.y + 1.5f, n.z + sz}) &&
           segmentBlocked(eye, Vec3{n.x - sx, n.y + 1.5f, n.z - sz});
}

}  // namespace

namespace {

bool nearTaken(const WalkNode& n, const float* taken, int takenCount) {
    for (int k = 0; k < takenCount; k++) {
        float dx = n.x - taken[2 * k], dz = n.z - taken[2 * k + 1];
        if (dx * dx + dz * dz < walkCoverApart * walkCoverApart) return true;
    }
    return false;
}

}  // namespace

int findWalkCover(int from, float eyeX, float eyeY, float eyeZ, float maxCost, const float* taken, int takenCount,
                  int32_t* path, int maxCount) {
    const WalkGraph& g = walkGraph;
    if (maxCount <= 0 || from < 0 || from >= g.nodeCount) return 0;
    // Nearest first (Dijkstra), so that the first hidden spot is the
    // nearest by the way there.
    startSearch(from, 0.0f);
    Vec3 eye{eyeX, eyeY, eyeZ};
    int found = -1;
    for (int a = closeNextSpot(); a >= 0; a = closeNextSpot()) {
        if (a != from && hiddenAt(eye, g.nodes[a]) && !nearTaken(g.nodes[a], taken, takenCount)) {
            found = a;
            break;
        }
        openNeighbours(a, -1, maxCost);
    }
    if (found < 0) return 0;
    int count = 0;
    for (int n = found; n != -1; n = cameFrom[n]) count++;
    if (count > maxCount) return 0;
    int write = count - 1;
    for (int n = found; n != -1; n = cameFrom[n]) path[write--] = n;
    return count;
}

const WalkEdge* walkEdgeBetween(int from, int to) {
    if (from < 0 || from >= walkGraph.nodeCount) return nullptr;
    const WalkNode& n = walkGraph.nodes[from];
    for (int k = 0; k < n.edgeCount; k++)
        if (n.edges[k].to == to) return &n.edges[k];
    return nullptr;
}
