/*
 * Turns walkable floor and human seats into a list of storeys. The walk graph is built and flooded
 * from the seats, node areas are added up in thin height bins, and one upward pass merges nearby
 * bins. Seats are entered after the areas, since a seat supplies a height only where its bin has
 * no floor. The working arrays are static, so calls must not overlap.
 */
#include "tools/mappic/mission_floors.h"

#include <cmath>

#include "bot/walk_graph.h"
#include "world/points.h"
#include "world/standing_floors.h"

namespace {

constexpr float binHeight = 0.1f;
constexpr int32_t maxBins = 4096;  // 409.6 units of height

float binArea[maxBins];
float binSum[maxBins];  // of the heights in the bin, for their mean
bool binHasHuman[maxBins];
bool reached[maxWalkNodes];
// Nodes are marked in reached before they are queued, so each enters once and one entry per node
// is enough.
int32_t queue[maxWalkNodes];

bool isHuman(const Point& p) { return p.kind == PointHuman || p.kind == PointHumanOneWeapon; }

// Marks every node a human can walk, jump or drop to from a seat; false
// when no seat is on the graph.
bool markReachable() {
    const int32_t nodes = walkGraph.nodeCount;
    for (int32_t i = 0; i < nodes; i++) reached[i] = false;
    int32_t head = 0, tail = 0;
    for (int32_t p = 0; p < pointCount; p++) {
        if (!isHuman(points[p])) continue;
        int32_t start = walkNodeAt(points[p].x, points[p].y, points[p].z);
        if (start < 0 || start >= nodes || reached[start]) continue;
        reached[start] = true;
        queue[tail++] = start;
    }
    if (tail == 0) return false;
    while (head < tail) {
        const WalkNode& n = walkGraph.nodes[queue[head++]];
        for (int e = 0; e < n.edgeCount; e++) {
            int32_t to = n.edges[e].to;
            if (to < 0 || to >= nodes || reached[to]) continue;
            reached[to] = true;
            queue[tail++] = to;
        }
    }
    return true;
}

}  // namespace

int32_t findMissionFloors(MissionFloor* out, int32_t max) {
    if (max > maxMissionFloors) max = maxMissionFloors;
    float minX, minY, minZ, maxX, maxY, maxZ;
    if (max <= 0 || !levelBounds(&minX, &minY, &minZ, &maxX, &maxY, &maxZ)) return 0;
    buildWalkGraph();
    bool fromSeats = markReachable();
    for (int32_t b = 0; b < maxBins; b++) binArea[b] = binSum[b] = 0.0f, binHasHuman[b] = false;
    auto binOf = [&](float y) {
        int32_t b = (int32_t)((y - minY) / binHeight);
        return b < 0 ? 0 : (b >= maxBins ? maxBins - 1 : b);
    };
    const float cellArea = walkGraph.cell * walkGraph.cell;
    for (int32_t i = 0; i < walkGraph.nodeCount; i++) {
        if (fromSeats && !reached[i]) continue;
        float y = walkGraph.nodes[i].y;
        int32_t b = binOf(y);
        binArea[b] += cellArea;
        binSum[b] += y * cellArea;
    }
    for (int32_t p = 0; p < pointCount; p++) {
        // Casting a NaN or infinite height to an integer in binOf would be undefined.
        if (!isHuman(points[p]) || !std::isfinite(points[p].y)) continue;
        int32_t b = binOf(points[p].y);
        if (!binHasHuman[b] && binArea[b] == 0.0f) binSum[b] = points[p].y;  // the one height of the bin
        binHasHuman[b] = true;
    }
    float total = 0.0f;
    for (int32_t b = 0; b < maxBins; b++) total += binArea[b];
    // With 1000 square units of floor a bin needs 30; with 100 the share gives only 3, so the
    // minimum of 8 applies.
    const float needed = fmaxf(storeyMinArea, total * storeyMinShare);
    int32_t count = 0;
    for (int32_t b = 0; b < maxBins; b++) {
        if (binArea[b] < needed && !binHasHuman[b]) continue;
        float y = binArea[b] > 0.0f ? binSum[b] / binArea[b] : binSum[b];
        // Measured from the top of the storey so far, so heights can chain: 0, 1.2 and 2.4 become
        // one storey from 0 to 2.4.
        if (count > 0 && y - out[count - 1].high < storeyGap) {
            out[count - 1].high = y;
            out[count - 1].area += binArea[b];
            continue;
        }
        if (count == max) break;
        out[count++] = MissionFloor{y, y, binArea[b]};
    }
    return count;
}

// Needs floors sorted by low, as the last match wins: with lows 0 and 3, y = 2.3 gives 1 and y = 2
// gives 0. An empty list also gives 0.
int32_t missionFloorOf(const MissionFloor* floors, int32_t count, float y) {
    int32_t k = 0;
    for (int32_t i = 0; i < count; i++)
        if (floors[i].low <= y + 0.75f) k = i;
    return k;
}
