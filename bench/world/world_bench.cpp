// Collision queries and a whole mission start on the largest built-in
// mission (by block count); without the data tree, a generated level of 160
// blocks in a grid stands in for it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/game_state.h"
#include "common/random.h"
#include "sim/mission_start.h"
#include "tests/support/block_box.h"
#include "world/block_geometry.h"
#include "world/collision.h"
#include "world/mission_table.h"

namespace {

// Index of the mission the benchmarks run on; -1 means that loadLevel fell back to the generated
// grid.
int benchMission = -1;

// Sixteen blocks to a row, 60 units apart and 40 wide, which leaves gaps of 20. Block 17 starts at
// x = -420, y = 0, z = -240.
Block gridBlock(int i) {
    float x0 = (float)(i % 16) * 60 - 480, z0 = (float)(i / 16) * 60 - 300, y0 = (i % 3) * 5.0f - 10;
    return boxBlock(x0, y0, z0, x0 + 40, y0 + 30, z0 + 40, i % 10);
}

// Loads the level once per process: the library may call a benchmark function several times, and
// later calls return at the guard.
void loadLevel() {
    static bool done = false;
    if (done) return;
    done = true;
    headlessRun = 1;
    running = 1;
    if (chdir(KORVANE_RUN_DIR) == 0) {
        int best = -1;
        for (int m = 0; m < missionCount; m++) {
            std::string path = std::string(missionTable[m].directory) + "temp.bd1";
            FILE* f = fopen(path.c_str(), "rb");
            if (!f) continue;
            uint8_t head[312];
            size_t n = fread(head, 1, sizeof head, f);
            fclose(f);
            // The block count is the 16-bit number at offset 310, so a file shorter than 312 bytes
            // cannot be judged and is passed over.
            if (n < 312) continue;
            int16_t count;
            memcpy(&count, head + 310, 2);
            // A strict comparison: of missions with equal counts, the first in the table wins.
            if (count > best) {
                best = count;
                benchMission = m;
            }
        }
    }
    if (benchMission >= 0) {
        currentMission = benchMission;
        startMission();
        return;
    }
    // Static storage starts out zeroed, so the bytes before the count that the loop does not fill
    // are zero.
    static uint8_t bytes[blockFileMaxSize];
    int16_t count = maxBlocks;
    memcpy(bytes + blockNamesSize, &count, 2);
    for (int i = 0; i < maxBlocks; i++) {
        Block b = gridBlock(i);
        memcpy(bytes + blockNamesSize + 2 + i * blockRecordSize, &b, sizeof b);
    }
    parseBlockData(bytes, sizeof bytes);
    buildBlockGeometry();
}

// Probe points spread over the level's extent, in world units.
Vec3 probes[1024];
// Finds the box around all block corners and scatters the probes evenly in it, so some may fall
// inside blocks and others in open space.
void makeProbes() {
    loadLevel();
    // The bounds start inside out, so the first corner replaces both.
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (int b = 0; b < blockCount; b++)
        for (int c = 0; c < 8; c++) {
            // Corners are stored in tenths of a unit: 400 becomes 40.0.
            float v[3] = {blocks[b].cornerX[c] * 0.1f, blocks[b].cornerY[c] * 0.1f, blocks[b].cornerZ[c] * 0.1f};
            for (int k = 0; k < 3; k++) {
                lo[k] = fminf(lo[k], v[k]);
                hi[k] = fmaxf(hi[k], v[k]);
            }
        }
    // A fixed seed, set after the level is loaded, gives the same probes on each run over the same
    // level.
    seedGameRand(3);
    for (Vec3& p : probes) {
        float r[3];
        for (int k = 0; k < 3; k++) r[k] = lo[k] + (hi[k] - lo[k]) * (float)gameRand() / 32767.0f;
        p = Vec3{r[0], r[1], r[2]};
    }
}

void BM_pointInBlocks(benchmark::State& state) {
    makeProbes();
    int i = 0;
    // The mask wraps the index at the 1024 probes, and DoNotOptimize keeps the compiler from
    // dropping a query whose result is unused.
    for (auto _ : state) benchmark::DoNotOptimize(pointInBlocks(probes[i++ & 1023]));
    state.SetLabel(benchMission >= 0 ? missionTable[benchMission].shortName : "generated grid");
}
BENCHMARK(BM_pointInBlocks);

void BM_findBlockAt(benchmark::State& state) {
    makeProbes();
    int i = 0;
    for (auto _ : state) {
        int face;
        // Each probe keeps its own slot, as callers do from tick to tick.
        benchmark::DoNotOptimize(findBlockAt(probes[i & 1023], i % probeSlotCount, &face));
        i++;
    }
}
BENCHMARK(BM_findBlockAt);

void BM_segmentNearestHit2Units(benchmark::State& state) {
    makeProbes();
    int i = 0;
    for (auto _ : state) {
        Vec3 a = probes[i++ & 1023];
        Vec3 b{a.x + 1.2f, a.y - 1.2f, a.z + 1.0f};  // about 2 units
        Vec3 hit;
        benchmark::DoNotOptimize(segmentNearestHit(a, b, &hit));
    }
}
BENCHMARK(BM_segmentNearestHit2Units);

void BM_slideAgainstBlocks(benchmark::State& state) {
    makeProbes();
    int i = 0;
    for (auto _ : state) {
        Vec3 p = probes[i & 1023];
        float x = p.x + 0.1f, y = p.y, z = p.z + 0.05f;
        // The move is about 0.11 units sideways from the probe. x, y and z are fresh copies in
        // each pass, so the probes stay unchanged for the next round.
        benchmark::DoNotOptimize(slideAgainstBlocks(Vec3{x, y + 1.0f, z}, x, y, z, p.x, p.y, p.z, i % probeSlotCount, 2));
        benchmark::DoNotOptimize(x);
        i++;
    }
}
BENCHMARK(BM_slideAgainstBlocks);

void BM_missionStartWithoutTextures(benchmark::State& state) {
    loadLevel();
    // The generated grid has no mission to start, so without the data tree this one is skipped.
    if (benchMission < 0) {
        state.SkipWithError("no built-in data tree");
        return;
    }
    for (auto _ : state) {
        // Set again before each start, so every pass asks for the same mission whatever the last
        // one left behind.
        currentMission = benchMission;
        startMission();
    }
    state.SetLabel(missionTable[benchMission].shortName);
}
BENCHMARK(BM_missionStartWithoutTextures)->Unit(benchmark::kMillisecond);

}  // namespace
