// Frame time of a full match picture (scene and HUD) against an empty frame
// (clear and present), and the time from nothing to the first drawn frame,
// on llvmpipe, at 640 x 480, 1280 x 960 and 1920 x 1080: each an X server of
// that size of its own with a window manager (matchbox), the game's window
// full screen on it. The busiest built-in mission (the most level faces,
// with a sky) from the generated data tree, 12 humans in view in all poses
// and all 65 effects alive; the match frame at render scale 100, 75 and 50.
// Run as: taskset -c A,B <build>/bench/bench_render
// BENCH_RENDER_PICTURE=<file.png> also writes the measured match picture.
// cpu_ms is the whole process's CPU per frame (the rasteriser's threads
// included): steadier than the wall time on a shared machine. vs_640 sets it
// against the floor of its kind in the same run: the empty frame, and the
// match frame at render scale 100, both at 640 x 480, and a bare fill of the
// picture's pixels (memset; vs_fill: the empty frame against the fill of its
// own size). The empty scaled frame is the empty frame with an empty scene
// picture scaled up over it: the floor of a match frame at that scale.
// Five runs of each; the median is the figure to read, the others show the
// spread.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/room_hooks.h"
#include "common/game_state.h"
#include "common/player_settings.h"
#include "common/png_file.h"
#include "common/units.h"
#include "front/window_hooks.h"
#include "fx/effect_presets.h"
#include "fx/effects.h"
#include "hud/frame.h"
#include "hud/hud_rules.h"
#include "render/device.h"
#include "render/renderer.h"
#include "render/screenshot.h"
#include "sim/cameras.h"
#include "sim/human.h"
#include "sim/mission_start.h"
#include "window/window.h"
#include "world/block_geometry.h"
#include "world/briefing.h"
#include "world/collision.h"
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

// Where the crowd stands, seen from a spot at (0, 0) facing +z: four abreast,
// three deep, world units.
Vec3 crowdSpot(int placed) { return Vec3{(float)(placed % 4) * 1.2f - 1.8f, 0.0f, 2.5f + (float)(placed / 4) * 1.5f}; }

Vec3 turnedFrom(Vec3 feet, float yaw, Vec3 local) {
    float s = sinf(yaw), c = cosf(yaw);
    return Vec3{feet.x + local.x * c + local.z * s, feet.y + local.y, feet.z - local.x * s + local.z * c};
}

// A seat and a direction from which the whole crowd stands on open ground in
// plain sight and no wall is right in front of the eye: the picture is the
// one a player standing there sees, not the inside of a wall.
bool openView(Vec3 feet, float yaw) {
    Vec3 eye = {feet.x, feet.y + eyeHeight, feet.z};
    if (pointInBlocks(eye) || wallGuardSides(eye.x, eye.y, eye.z, yaw, -0.1f) != 0) return false;
    for (int placed = 0; placed < 12; placed++) {
        Vec3 spot = turnedFrom(feet, yaw, crowdSpot(placed));
        Vec3 chest = {spot.x, spot.y + 1.2f, spot.z};
        if (pointInBlocks(spot.x, spot.y + 0.3f, spot.z) || pointInBlocks(chest) || segmentBlocked(eye, chest))
            return false;
    }
    return true;
}

Vec3 viewFeet;
float viewYaw;

void findOpenView() {
    viewFeet = Vec3{0, 0, 0};
    viewYaw = 0;
    for (int i = 0; i < humanCount; i++) {
        const Human& h = humans[i];
        if (h.state == Empty) continue;
        for (int turn = 0; turn < 16; turn++) {
            float yaw = h.yaw + (float)turn * 3.14159265f / 8.0f;
            if (!openView(Vec3{h.x, h.y, h.z}, yaw)) continue;
            viewFeet = Vec3{h.x, h.y, h.z};
            viewYaw = yaw;
            return;
        }
    }
    fprintf(stderr, "no seat has an open view; the crowd stands at the origin\n");
}

// All 65 effect slots alive among the crowd. A firefight's sprites come from
// the game's own kinds (blood, puffs, dust, flashes, smoke, cases) in turn,
// with their own sizes; large: every one the size of the largest of them (a
// bullet's hit puff), a heavier picture than gunfire makes.
void fillEffects(bool large) {
    clearEffects();
    Vec3 step = {0, 0, 0.25f}, up = {0, 0.01f, 0};
    for (int kind = 0; effects[effectCount - 1].life == 0 && kind < 4 * effectCount; kind++) {
        Vec3 at = {0, 1, 0};
        switch (kind % 8) {
        case 0: spawnBloodSpray(at, step, 0.03f); break;
        case 1: spawnBloodDrop(at); break;
        case 2: spawnHitPuff(at, step); break;
        case 3: spawnWallDust(at, step); break;
        case 4: spawnImpactPuffs(at, step); break;
        case 5: spawnMuzzleFlash(at, 30, false); break;
        case 6: spawnGunSmoke(at, step, 30); break;
        default: spawnEmptyCase(at, up, 30); break;
        }
    }
    for (int i = 0; i < effectCount; i++) {
        Effect& e = effects[i];
        Vec3 at = turnedFrom(viewFeet, viewYaw,
                             Vec3{(float)(i % 13) * 0.4f - 2.4f, 1.0f + (float)(i / 13) * 0.3f, 2.0f + (float)(i % 5) * 0.7f});
        e.x = at.x;
        e.y = at.y;
        e.z = at.z;
        e.life = 100;
        if (large) {
            e.size = 0.3f;
            e.alpha = 160;
            e.darkness = 0;
            e.texture = (uint8_t)(12 + i % 3);
        }
    }
}

// The seats' humans stand in a crowd ahead of the camera, the effects among them.
void fillMatch(bool largeEffects = false) {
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
        if (i == localSlot) {
            h.x = viewFeet.x;
            h.y = viewFeet.y;
            h.z = viewFeet.z;
            h.yaw = h.bodyYaw = viewYaw;
            continue;
        }
        Vec3 spot = turnedFrom(viewFeet, viewYaw, crowdSpot(placed));
        h.x = spot.x;
        h.y = spot.y + 0.01f;
        h.z = spot.z;
        h.yaw = h.bodyYaw = (float)placed * 0.5f;
        h.animFrame = (uint8_t)(placed * 7 % 21);
        h.weapon[0] = (int8_t)(1 + placed % 20);
        h.activeSlot = 0;
        placed++;
    }
    fillEffects(largeEffects);
    cameraX = viewFeet.x;
    cameraY = viewFeet.y + eyeHeight;
    cameraZ = viewFeet.z;
    cameraYaw = viewYaw;
    cameraPitch = -0.1f;
}

// The screen sizes measured: each its own X server of that size with a
// window manager, the game's window full screen on it as a player has it.
struct ScreenSize {
    int width, height;
};
constexpr ScreenSize screenSizes[] = {{640, 480}, {1280, 960}, {1920, 1080}};
int currentSize = -1;
bool sizeFailed = false;
bool missionFound = false;

// Floors of this run, at 640 x 480: the empty frame, the match frame at
// render scale 100 and the fill of a picture's pixels (ms of the process's
// CPU per frame).
double emptyFloorMs = 0, matchFloorMs = 0, fillFloorMs = 0;
// The fill of each size's picture in this run.
double fillMsAt[3] = {0, 0, 0};

void tearDownWindow() {
    if (!ready) return;
    releaseModels();
    releaseRenderer();
    platformStop();
    stopOwnXServer();
    ready = false;
}

// Waits until the window (full screen) covers the whole screen.
bool windowFills(int width, int height) {
    for (int i = 0; i < 500; i++) {
        while (pumpWindowEvent()) {
        }
        int w = 0, h = 0;
        drawableSize(&w, &h);
        if (w == width && h == height) return true;
        usleep(10000);
    }
    return false;
}

bool setUp(int size) {
    if (ready && size == currentSize) return true;
    if (sizeFailed && size == currentSize) return false;
    tearDownWindow();
    currentSize = size;
    sizeFailed = true;
    const ScreenSize& s = screenSizes[size];
    if (!startOwnXServerOfSize(s.width, s.height)) return false;
    if (!startWindowManager()) {
        fprintf(stderr, "no window manager (matchbox-window-manager) to run\n");
        return false;
    }
    if (chdir(KORVANE_RUN_DIR) != 0) return false;
    connectRoomHooks();
    connectWindowHooks();  // mission starts load the renderer's textures, as in the game
    if (!platformStart(false) || !createMainWindow(true, 1)) return false;
    if (!windowFills(s.width, s.height)) {
        fprintf(stderr, "the window never filled the %d x %d screen\n", s.width, s.height);
        return false;
    }
    if (!createRenderer() || !loadModels()) return false;
    if (!missionFound) findBusiestMission();
    missionFound = true;
    startBusiestMission();
    findOpenView();
    fprintf(stderr, "%d x %d: mission %d (%s): %d level faces, sky %d, seen from (%.1f, %.1f, %.1f)\n", s.width,
            s.height, busiestMission, missionTable[busiestMission].shortName, levelFaces(), skyNumber, viewFeet.x,
            viewFeet.y, viewFeet.z);
    ready = true;
    sizeFailed = false;
    return true;
}

double processCpuMs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

// The frame's CPU per frame (the whole process), against the floor of its
// kind when this is not the floor itself.
void reportAgainstFloor(benchmark::State& state, double cpuMs, double* floorMs, bool isFloor) {
    double perFrame = cpuMs / (double)state.iterations();
    state.counters["cpu_ms"] = perFrame;
    if (isFloor) *floorMs = perFrame;
    else if (*floorMs > 0) state.counters["vs_640"] = perFrame / *floorMs;
}

void BM_EmptyFrame(benchmark::State& state) {
    int size = (int)state.range(0);
    if (!setUp(size)) {
        state.SkipWithError("no OpenGL window, window manager or data tree");
        return;
    }
    double cpu = processCpuMs();
    for (auto _ : state) {
        beginPicture(0xFF0F0F0Fu);
        presentPicture();
        benchmark::DoNotOptimize(drawCallCount);
    }
    double perFrame = (processCpuMs() - cpu) / (double)state.iterations();
    reportAgainstFloor(state, processCpuMs() - cpu, &emptyFloorMs, size == 0);
    if (fillMsAt[size] > 0) state.counters["vs_fill"] = perFrame / fillMsAt[size];
    state.counters["picture_pixels"] = (double)picturePixelWidth() * picturePixelHeight();
}

// What no frame of a size can go below: one pass writing every pixel of
// its picture (four bytes each) from one thread, as the clear colour does.
// Its vs_640 is how the size alone weighs; cpu_ms beside the empty frame's
// says how near that frame is to the bare fill.
uint8_t fillPixels[1920 * 1080 * 4];

void BM_PictureFill(benchmark::State& state) {
    const ScreenSize& s = screenSizes[state.range(0)];
    size_t bytes = (size_t)s.width * s.height * 4;
    int value = 0;
    double cpu = processCpuMs();
    for (auto _ : state) {
        memset(fillPixels, value++ & 255, bytes);
        benchmark::DoNotOptimize(fillPixels);
        benchmark::ClobberMemory();
    }
    reportAgainstFloor(state, processCpuMs() - cpu, &fillFloorMs, state.range(0) == 0);
    fillMsAt[state.range(0)] = (processCpuMs() - cpu) / (double)state.iterations();
}

// The empty frame with an empty scene picture at a render scale scaled up
// over it: what a scaled match frame pays before anything is drawn, the
// scene picture's clear and the scale-up. vs_match_640: against the match
// frame at 640 x 480 and render scale 100 of this run.
void BM_EmptyScaledFrame(benchmark::State& state) {
    int size = (int)state.range(0);
    if (!setUp(size)) {
        state.SkipWithError("no OpenGL window, window manager or data tree");
        return;
    }
    int scale = (int)state.range(1);
    double cpu = processCpuMs();
    for (auto _ : state) {
        beginPicture(0xFF0F0F0Fu);
        beginScenePicture(scale);
        endScenePicture();
        presentPicture();
        benchmark::DoNotOptimize(drawCallCount);
    }
    double perFrame = (processCpuMs() - cpu) / (double)state.iterations();
    state.counters["cpu_ms"] = perFrame;
    if (emptyFloorMs > 0) state.counters["vs_640"] = perFrame / emptyFloorMs;
    if (matchFloorMs > 0) state.counters["vs_match_640"] = perFrame / matchFloorMs;
}

void matchFrames(benchmark::State& state, bool largeEffects, int size, bool isFloor) {
    if (!setUp(size)) {
        state.SkipWithError("no OpenGL window, window manager or data tree");
        return;
    }
    fillMatch(largeEffects);
    int32_t before = drawCallCount;
    timespec threadStart, threadEnd;
    double cpu = processCpuMs();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &threadStart);
    for (auto _ : state) {
        drawFrame();
        // Effects stay alive: the frame must draw all 65 every time.
        for (Effect& e : effects) e.life = 100;
    }
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &threadEnd);
    reportAgainstFloor(state, processCpuMs() - cpu, &matchFloorMs, isFloor);
    const double frames = (double)state.iterations();
    // The drawing thread's own share (vertices, set-up, binning, the program's
    // code); the rest of the CPU column is the rasteriser's threads.
    state.counters["main_ms"] = benchmark::Counter(
        ((double)(threadEnd.tv_sec - threadStart.tv_sec) * 1e3 + (double)(threadEnd.tv_nsec - threadStart.tv_nsec) / 1e6) /
        frames);
    state.counters["draws"] = benchmark::Counter((double)(drawCallCount - before) / frames);
    // Pixels the rasteriser shaded per frame, in whole pictures of 640 x 480:
    // steady from run to run, unlike the times on a shared machine. Counted
    // in frames of their own after the measured ones, so that the measured
    // frames are the ones a player gets: while a count runs the rasteriser
    // keeps every draw it is given, even one a later opaque draw covers.
    constexpr int countedFrames = 3;
    uint64_t shaded = 0;
    bool counting = true;
    for (int i = 0; i < countedFrames; i++) {
        counting = startCountingShadedPixels() && counting;
        drawFrame();
        shaded += stopCountingShadedPixels();
        for (Effect& e : effects) e.life = 100;
    }
    if (counting) state.counters["pictures"] = benchmark::Counter((double)shaded / countedFrames / (640.0 * 480.0));
    // The measured picture, to compare before and after a change to the renderer.
    const char* dump = getenv(largeEffects ? "BENCH_RENDER_PICTURE_LARGE" : "BENCH_RENDER_PICTURE");
    if (dump != nullptr && size == 0) {
        static unsigned char picture[640 * 480 * 4];
        capturePicture(picture);
        drawFrame();
        if (!writePng(dump, picture, 640, 480, 4)) fprintf(stderr, "cannot write %s\n", dump);
    }
}

// The match frame at a screen size and render scale: the scene drawn at
// this percentage of the picture's size and scaled up, the HUD at full size.
void BM_MatchFrame(benchmark::State& state) {
    int size = (int)state.range(0);
    renderScale = (int32_t)state.range(1);
    matchFrames(state, false, size, size == 0 && renderScale == 100);
    renderScale = 100;
}

void BM_MatchFrameLargeEffects(benchmark::State& state) { matchFrames(state, true, (int)state.range(0), false); }

// Window, device, start-up textures, models, the mission's level, sky and
// skins, and the first drawn frame, from nothing.
void BM_StartUpToFirstFrame(benchmark::State& state) {
    if (!setUp((int)state.range(0))) {
        state.SkipWithError("no OpenGL window, window manager or data tree");
        return;
    }
    for (auto _ : state) {
        releaseModels();
        releaseRenderer();
        destroyMainWindow();
        createMainWindow(true, 1);
        createRenderer();
        loadModels();
        startBusiestMission();
        fillMatch();
        drawFrame();
    }
}

// In order of the screen sizes, so that each X server is started once.
int registerFrameBenchmarks() {
    for (int size = 0; size < (int)(sizeof screenSizes / sizeof screenSizes[0]); size++) {
        char name[64];
        snprintf(name, sizeof name, "BM_PictureFill/%dx%d", screenSizes[size].width, screenSizes[size].height);
        benchmark::RegisterBenchmark(name, BM_PictureFill)->Arg(size)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly(true);
        snprintf(name, sizeof name, "BM_EmptyFrame/%dx%d", screenSizes[size].width, screenSizes[size].height);
        benchmark::RegisterBenchmark(name, BM_EmptyFrame)->Arg(size)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly(true);
        for (int scale : {75, 50}) {
            snprintf(name, sizeof name, "BM_EmptyScaledFrame/%dx%d/scale:%d", screenSizes[size].width,
                     screenSizes[size].height, scale);
            benchmark::RegisterBenchmark(name, BM_EmptyScaledFrame)->Args({size, scale})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly(true);
        }
        for (int scale : {100, 75, 50}) {
            snprintf(name, sizeof name, "BM_MatchFrame/%dx%d/scale:%d", screenSizes[size].width,
                     screenSizes[size].height, scale);
            benchmark::RegisterBenchmark(name, BM_MatchFrame)->Args({size, scale})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly(true);
        }
        if (size == 0) {
            benchmark::RegisterBenchmark("BM_MatchFrameLargeEffects/640x480", BM_MatchFrameLargeEffects)->Arg(size)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly(true);
            benchmark::RegisterBenchmark("BM_StartUpToFirstFrame/640x480", BM_StartUpToFirstFrame)->Arg(size)->Unit(benchmark::kMillisecond)->Iterations(5);
        }
    }
    return 0;
}
const int registered = registerFrameBenchmarks();

}  // namespace
