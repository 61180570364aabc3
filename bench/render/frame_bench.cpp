// Frame time of a full match picture (scene and HUD) against an empty frame
// (clear and present) in the same run, and the time from nothing to the first
// drawn frame, on the X server's OpenGL. The busiest built-in mission (the
// most level faces, with a sky) from the generated data tree, 12 humans in
// view in all poses and all 65 effects alive.
// Run as: taskset -c 0,1 <build>/bench/bench_render
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "common/game_state.h"
#include "fx/effects.h"
#include "platform/window.h"
#include "render/device.h"
#include "render/renderer.h"
#include "sim/cameras.h"
#include "sim/human.h"
#include "world/block_geometry.h"
#include "world/briefing.h"
#include "world/mission_start.h"
#include "world/mission_table.h"
#include "xvfb_display.h"

namespace {

bool ready = false;
int busiestMission = 0;

int levelFaces() {
    int n = 0;
    for (int k = 0; k < textureSlotCount; k++) n += slotFaceCount[k];
    return n;
}

// Every mission is loaded once; the one with the most faces is kept.
void findBusiestMission() {
    int most = -1;
    for (int m = 0; m < missionCount; m++) {
        currentMission = m;
        loadBriefing();
        startMission();
        if (levelFaces() > most) {
            most = levelFaces();
            busiestMission = m;
        }
    }
}

void startBusiestMission() {
    netRole = 1;
    currentMission = busiestMission;
    loadBriefing();
    startMission();
}

// The seats' humans stand in a crowd ahead of the camera, the effects among them.
void fillMatch() {
    gameState = Playing;
    localSlot = 12;
    firstPersonView = 1;
    stateCounter = 255;
    int placed = 0;
    for (int i = 0; i < humanCount; i++) {
        Human& h = humans[i];
        if (h.state == Empty && i != localSlot) continue;
        h.state = Ready;
        h.health = 100;
        h.controller = -1;
        h.hitDirection = -180;
        if (i == localSlot) continue;
        h.x = (float)(placed % 4) * 1.2f - 1.8f;
        h.z = 2.5f + (float)(placed / 4) * 1.5f;
        h.y = 0.01f;
        h.yaw = h.bodyYaw = (float)placed * 0.5f;
        h.animFrame = (uint8_t)(placed * 7 % 21);
        h.weapon[0] = (int8_t)(1 + placed % 20);
        h.activeSlot = 0;
        placed++;
    }
    for (int i = 0; i < effectCount; i++) {
        Effect& e = effects[i];
        e = Effect{};
        e.x = (float)(i % 13) * 0.4f - 2.4f;
        e.y = 1.0f + (float)(i / 13) * 0.3f;
        e.z = 2.0f + (float)(i % 5) * 0.7f;
        e.size = 0.3f;
        e.alpha = 160;
        e.life = 100;
        e.texture = (uint8_t)(12 + i % 3);
    }
    cameraX = 0;
    cameraY = 1.9f;
    cameraZ = -1.0f;
    cameraYaw = 0;
    cameraPitch = -0.1f;
}

bool setUp() {
    if (ready) return true;
    if (!ensureXDisplay() || chdir(KORVANE_RUN_DIR) != 0) return false;
    if (!platformStart(false) || !createMainWindow(false, 1)) return false;
    if (!createRenderer() || !loadModels()) return false;
    findBusiestMission();
    startBusiestMission();
    fprintf(stderr, "mission %d (%s): %d level faces, sky %d\n", busiestMission,
            missionTable[busiestMission].shortName, levelFaces(), skyNumber);
    ready = true;
    return true;
}

void BM_EmptyFrame(benchmark::State& state) {
    if (!setUp()) {
        state.SkipWithError("no OpenGL window or no data tree");
        return;
    }
    for (auto _ : state) {
        beginPicture(0xFF0F0F0Fu);
        presentPicture();
        benchmark::DoNotOptimize(drawCallCount);
    }
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond);

void BM_MatchFrame(benchmark::State& state) {
    if (!setUp()) {
        state.SkipWithError("no OpenGL window or no data tree");
        return;
    }
    fillMatch();
    int32_t before = drawCallCount;
    for (auto _ : state) {
        drawFrame();
        // Effects stay alive: the frame must draw all 65 every time.
        for (Effect& e : effects) e.life = 100;
    }
    state.counters["draws"] = benchmark::Counter((double)(drawCallCount - before) / (double)state.iterations());
}
BENCHMARK(BM_MatchFrame)->Unit(benchmark::kMillisecond);

// Window, device, start-up textures, models, the mission's level, sky and
// skins, and the first drawn frame, from nothing.
void BM_StartUpToFirstFrame(benchmark::State& state) {
    if (!setUp()) {
        state.SkipWithError("no OpenGL window or no data tree");
        return;
    }
    for (auto _ : state) {
        releaseModels();
        releaseRenderer();
        destroyMainWindow();
        createMainWindow(false, 1);
        createRenderer();
        loadModels();
        startBusiestMission();
        fillMatch();
        drawFrame();
    }
}
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
