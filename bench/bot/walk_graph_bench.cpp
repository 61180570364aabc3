// The bots' walk graph on the built-in mission with the largest floor area:
// building it at mission start, and one path query between the two seats of
// opposite teams farthest apart. The floor is one collision query per cell of
// the same grid (pointInBlocks at every spot), the least any floor search
// over the level can cost.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "bot/walk_graph.h"
#include "common/game_state.h"
#include "sim/human.h"
#include "sim/mission_start.h"
#include "world/block_geometry.h"
#include "world/briefing.h"
#include "world/collision.h"
#include "world/mission_table.h"
#include "world/seat_table.h"
#include "world/standing_floors.h"

namespace {

// Stays -1 until a mission is chosen, which makes it both loadMission's run-once guard and the
// benchmarks' sign that nothing could be loaded.
int benchMission = -1;
int farFrom = -1, farTo = -1;

// Each benchmark calls this before its timed loop, so the loading is never measured, and whichever
// runs first does it for the others.
void loadMission() {
    if (benchMission >= 0) return;
    headlessRun = 1;
    running = 1;
    if (chdir(KORVANE_RUN_DIR) != 0) return;
    float bestArea = -1.0f;
    for (int m = 0; m < missionCount; m++) {
        currentMission = m;
        loadBriefing();
        startMission();
        float x0, y0, z0, x1, y1, z1;
        if (running != 1 || !levelBounds(&x0, &y0, &z0, &x1, &y1, &z1)) continue;
        // Floor area from the x and z extents alone, height ignored: a level 40 by 30 scores 1200.
        // Among equals the first mission wins.
        float area = (x1 - x0) * (z1 - z0);
        if (area > bestArea) bestArea = area, benchMission = m;
    }
    if (benchMission < 0) return;
    // The search leaves the last mission tried in the globals, so the winner has to be loaded
    // again before the graph is built from it.
    currentMission = benchMission;
    loadBriefing();
    startMission();
    buildWalkGraph();
    float farthest = -1.0f;
    for (int i = 0; i < seatCount; i++)
        for (int j = 0; j < seatCount; j++) {
            int a = getSeat(i), b = getSeat(j);
            if (a < 0 || b < 0 || humans[a].team == humans[b].team) continue;
            float dx = humans[a].x - humans[b].x, dz = humans[a].z - humans[b].z;
            // Squared distances order the pairs just as well without a root. Starting from -1 lets
            // even a pair at distance 0 count.
            if (dx * dx + dz * dz > farthest) {
                farthest = dx * dx + dz * dz;
                farFrom = walkNodeAt(humans[a].x, humans[a].y, humans[a].z);
                farTo = walkNodeAt(humans[b].x, humans[b].y, humans[b].z);
            }
        }
    fprintf(stderr, "mission %d (%s): %d blocks, %d spots\n", benchMission,
            missionTable[benchMission].directory, blockCount, walkGraph.nodeCount);
}

void BM_FloorOneQueryPerCell(benchmark::State& state) {
    loadMission();
    if (benchMission < 0) return state.SkipWithError("no data tree");
    const WalkGraph& g = walkGraph;
    for (auto _ : state) {
        int inside = 0;
        for (int i = 0; i < g.cellsX; i++)
            for (int k = 0; k < g.cellsZ; k++)
                inside += pointInBlocks(g.x0 + (i + 0.5f) * g.cell, 0.05f, g.z0 + (k + 0.5f) * g.cell);
        benchmark::DoNotOptimize(inside);
    }
    state.SetLabel("floor");
}
BENCHMARK(BM_FloorOneQueryPerCell)->Unit(benchmark::kMillisecond);

void BM_BuildWalkGraph(benchmark::State& state) {
    loadMission();
    if (benchMission < 0) return state.SkipWithError("no data tree");
    for (auto _ : state) {
        // Replaces the shared graph. The path benchmark's two spot numbers come from the earlier
        // build, so a rebuild must number the spots the same way.
        buildWalkGraph();
        benchmark::DoNotOptimize(walkGraph.nodeCount);
    }
    state.counters["spots"] = walkGraph.nodeCount;
}
BENCHMARK(BM_BuildWalkGraph)->Unit(benchmark::kMillisecond);

void BM_PathAcrossTheMission(benchmark::State& state) {
    loadMission();
    if (farFrom < 0 || farTo < 0) return state.SkipWithError("no seats");
    static int32_t path[maxWalkPath];
    int n = 0;
    for (auto _ : state) {
        n = findWalkPath(farFrom, farTo, path, maxWalkPath);
        benchmark::DoNotOptimize(n);
    }
    // The result of the last query; both ends are fixed, so the queries all ask for the same path.
    state.counters["path_spots"] = n;
}
BENCHMARK(BM_PathAcrossTheMission)->Unit(benchmark::kMicrosecond);

}  // namespace
