// Frame time of a full match picture (scene and HUD) against an empty frame
// (clear and present), and the time from start-up to the first frame, on the
// X server's OpenGL. A level of the largest size the block file allows, 12
// humans in view and all 65 effects alive.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/game_state.h"
#include "fx/effects.h"
#include "platform/window.h"
#include "render/device.h"
#include "render/renderer.h"
#include "render/scene.h"
#include "render/textures.h"
#include "sim/cameras.h"
#include "sim/human.h"
#include "world/block_geometry.h"
#include "world/mission_resources.h"
#include "world/mission_start.h"
#include "test_files.h"
#include "xvfb_display.h"

namespace {

bool ready = false;

void writeData() {
    std::string dir = "/tmp/korvane_render_bench_" + std::to_string(getpid());
    makeParentDirectories(dir + "/data/x");
    if (chdir(dir.c_str()) != 0) return;
    writeSolidDds("./data/char.dds", 256, 256, 0xFFFFFFFFu);
    writeSolidDds("./data/title.dds", 256, 64, 0xFF808080u);
    writeSolidDds("./data/smoke.dds", 64, 64, 0x80C0C0C0u);
    writeSolidDds("./data/level.dds", 256, 256, 0xFF606060u);
    writeBoxModel("./data/model/up0.x", -0.3f, 0.9f, -0.2f, 0.3f, 1.8f, 0.2f);
    writeBoxModel("./data/model/leg.x", -0.25f, 0.0f, -0.15f, 0.25f, 0.9f, 0.15f);
    writeBoxModel("./data/model/arm00.x", -0.35f, -0.1f, 0.0f, 0.35f, 0.1f, 0.6f);
    writeBoxModel("./data/model/arm01.x", -0.35f, -0.1f, 0.0f, 0.35f, 0.1f, 0.6f);
}

void buildLevel() {
    clearBlockGeometry();
    for (int i = 0; i < maxBlocks; i++) {
        Block& b = blocks[i];
        memset(&b, 0, sizeof b);
        float x0 = (float)(i % 16) * 40 - 320, z0 = (float)(i / 16) * 40 - 40, h = 5.0f + (float)(i % 7) * 6;
        const float xs[4] = {x0, x0 + 30, x0 + 30, x0}, zs[4] = {z0, z0, z0 + 30, z0 + 30};
        for (int k = 0; k < 4; k++) {
            b.cornerX[k] = b.cornerX[k + 4] = xs[k];
            b.cornerZ[k] = b.cornerZ[k + 4] = zs[k];
            b.cornerY[k] = h;
            b.cornerY[k + 4] = -5;
            }
        for (int f = 0; f < 6; f++) b.faceTexture[f] = (i + f) % textureSlotCount;
    }
    blockCount = maxBlocks;
    buildBlockGeometry();
    uploadLevelVertices();
    for (int s = 0; s < textureSlotCount; s++) loadTextureSlot(s, "./data/level.dds", 4);
}

void fillMatch() {
    gameState = Playing;
    netRole = 1;
    localSlot = 0;
    firstPersonView = 1;
    stateCounter = 255;
    for (int& e : skinTextureEntry) e = -1;
    clearHumans();
    for (int i = 0; i < humanCount; i++) {
        Human& h = humans[i];
        h.x = (float)(i % 4) * 1.2f - 1.8f;
        h.z = 3.0f + (float)(i / 4) * 1.5f;
        h.state = Ready;
        h.health = 100;
        h.controller = -1;
        h.hitDirection = -180;
        h.animFrame = (uint8_t)(i % 21);
        h.weapon[0] = (int8_t)(1 + i % 10);
    }
    humans[0].z = -1.0f;
    for (int i = 0; i < effectCount; i++) {
        Effect& e = effects[i];
        e = Effect{};
        e.x = (float)(i % 13) * 0.4f - 2.4f;
        e.y = 1.0f + (float)(i / 13) * 0.3f;
        e.z = 2.0f + (float)(i % 5) * 0.7f;
        e.size = 0.3f;
        e.alpha = 160;
        e.life = 100;
        e.texture = 12;
    }
    cameraX = 0;
    cameraY = 1.9f;
    cameraZ = -1.0f;
    cameraYaw = 0;
    cameraPitch = -0.1f;
}

bool setUp() {
    if (ready) return true;
    if (!ensureXDisplay()) return false;
    writeData();
    if (!platformStart(false) || !createMainWindow(false, 1)) return false;
    if (!createRenderer() || !loadModels()) return false;
    buildLevel();
    fillMatch();
    ready = true;
    return true;
}

void BM_EmptyFrame(benchmark::State& state) {
    if (!setUp()) {
        state.SkipWithError("no OpenGL window");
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
        state.SkipWithError("no OpenGL window");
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

// Device, textures, models and the first drawn frame, from nothing.
void BM_StartUpToFirstFrame(benchmark::State& state) {
    if (!setUp()) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    for (auto _ : state) {
        releaseModels();
        releaseRenderer();
        createRenderer();
        loadModels();
        buildLevel();
        drawFrame();
    }
}
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
