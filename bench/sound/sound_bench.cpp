// playSoundAt runs inside the tick, many times in a fire fight: it has to hand
// the sound to the library's mixer and return, never wait for the device.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/config_image.h"
#include "common/game_state.h"
#include "sim/cameras.h"
#include "sound/sound.h"

namespace {

// A short tone in every sound slot, in a scratch run directory.
bool makeSounds(const std::string& dir) {
    // The path goes into the shell between single quotes, so dir must not hold a single quote
    // itself.
    std::string command = "mkdir -p '" + dir + "/data/sound'";
    if (system(command.c_str()) != 0) return false;
    const uint32_t frames = 4410;  // 0.1 s at 44100 Hz, stereo, 16 bit
    for (int number = 0; number < soundCount; number++) {
        std::string path = dir + "/" + soundFiles[number];
        FILE* f = fopen(path.c_str(), "wb");
        if (f == nullptr) return false;
        auto u32 = [&](uint32_t v) { fwrite(&v, 4, 1, f); };
        auto u16 = [&](uint16_t v) { fwrite(&v, 2, 1, f); };
        fwrite("RIFF", 1, 4, f);
        // The RIFF size counts everything after this field: 4 bytes of "WAVE", 24 of format chunk,
        // 8 of data header, then the samples, here 36 + 17640 = 17676.
        u32(36 + frames * 4);
        fwrite("WAVEfmt ", 1, 8, f);
        u32(16); u16(1); u16(2); u32(44100); u32(44100 * 4); u16(4); u16(16);
        fwrite("data", 1, 4, f);
        u32(frames * 4);
        for (uint32_t i = 0; i < frames * 2; i++) {
            // i / 2 gives both channels of a frame the same value. The sign flips every 50 frames,
            // a square wave of 441 Hz.
            int16_t s = (int16_t)((i / 2) % 100 < 50 ? 4000 : -4000);
            fwrite(&s, 2, 1, f);
        }
        fclose(f);
    }
    return true;
}

void BM_playSoundAt(benchmark::State& state) {
    char pattern[] = "/tmp/korvane_sound_bench_XXXXXX";
    char cwd[4096];
    // The order matters: the old directory is noted before anything changes, mkdtemp fills in
    // pattern in place, and the sounds must exist before the run moves in beside them.
    if (getcwd(cwd, sizeof(cwd)) == nullptr || mkdtemp(pattern) == nullptr || !makeSounds(pattern) || chdir(pattern) != 0) {
        state.SkipWithError("cannot make the scratch sounds");
        return;
    }
    // Set before the library is loaded, so that SDL picks its dummy driver and needs no real audio
    // device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    headlessRun = 0;
    netRole = 1;
    configImage[CfgSound] = 1;
    if (!loadSoundLibrary()) {
        state.SkipWithError("libezds.so not found");
        return;
    }
    initSound();
    if (!soundOn()) {
        state.SkipWithError("the sound library did not start");
        shutDownSound();
        return;
    }
    cameraX = cameraY = cameraZ = 0;
    int number = 0;
    for (auto _ : state) {
        playSoundAt(1.0f, 0.0f, 2.0f, number, 90);
        // Steps through the sound slots and wraps to 0 after the last.
        number = (number + 1) % soundCount;
    }
    shutDownSound();
    if (chdir(cwd) != 0) fprintf(stderr, "cannot return to %s\n", cwd);
    std::string command = std::string("rm -rf '") + pattern + "'";
    if (system(command.c_str()) != 0) fprintf(stderr, "cannot remove %s\n", pattern);
}
BENCHMARK(BM_playSoundAt);

}  // namespace
