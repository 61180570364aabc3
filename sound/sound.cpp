// The sound library loaded at run time, the sound table and positional volume.
#include "sound/sound.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/config_image.h"
#include "common/game_state.h"
#include "common/player_settings.h"
#include "sim/cameras.h"
#include "common/data_path.h"

const char* const soundFiles[soundCount] = {
    "./data/sound/bang1.wav", "./data/sound/bang2.wav", "./data/sound/bang3.wav",
    "./data/sound/bang4.wav", "./data/sound/hit1.wav",  "./data/sound/hit2.wav",
    "./data/sound/hit3.wav",  "./data/sound/bang.wav",  "./data/sound/hyu.wav",
    "./data/sound/ka.wav",    "./data/sound/can.wav",   "./data/sound/cco.wav",
    "./data/sound/dan.wav",   "./data/sound/bang5.wav",
};

namespace {

using DsInit = int32_t (*)(void* window);
using DsLoad = void (*)(const char* path, int32_t number);
using DsPlay = void (*)(int32_t number, int32_t volume);
using DsEnd = void (*)();

struct SoundLibrary {
    void* handle;
    DsInit init;
    DsLoad load;
    DsPlay play;
    DsEnd end;
    bool ready;  // DSinit succeeded and DSend has not been called
};

SoundLibrary soundLibrary;

constexpr float hearingRange = 100.0f;  // 3 x distance; 33.3 world units

// The program's own directory, so that the library shipped beside it wins over
// any other copy on the system. Empty when it cannot be found.
void programDirectory(char* out, size_t size) {
    out[0] = 0;
    char exe[4096];
    ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (length <= 0) return;
    exe[length] = 0;
    char* slash = strrchr(exe, '/');
    if (slash == nullptr) return;
    *slash = 0;
    if ((size_t)snprintf(out, size, "%s", exe) >= size) out[0] = 0;
}

void* openLibrary() {
    char directory[4096];
    programDirectory(directory, sizeof(directory));
    // Beside the program (the build), then where an installation keeps it.
    const char* const places[] = {"%s/%s", "%s/../lib/korvane/%s"};
    for (const char* place : places) {
        if (directory[0] == 0) break;
        char path[4096 + 64];
        snprintf(path, sizeof(path), place, directory, soundLibraryFile);
        if (access(path, F_OK) == 0) {
            void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
            if (handle != nullptr) return handle;
            // A broken copy is worth telling about before falling back to
            // the library path.
            fprintf(stderr, "sound: %s\n", dlerror());
        }
    }
    void* handle = dlopen(soundLibraryFile, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) fprintf(stderr, "sound: %s\n", dlerror());
    return handle;
}

}  // namespace

bool loadSoundLibrary() {
    if (soundLibrary.handle != nullptr) return true;
    // A headless run has no audio device to speak of and needs no library.
    if (headlessRun) return true;
    void* handle = openLibrary();
    if (handle == nullptr) return false;
    soundLibrary.handle = handle;
    soundLibrary.init = (DsInit)dlsym(handle, "DSinit");
    soundLibrary.load = (DsLoad)dlsym(handle, "DSload");
    soundLibrary.play = (DsPlay)dlsym(handle, "DSplay");
    soundLibrary.end = (DsEnd)dlsym(handle, "DSend");
    soundLibrary.ready = false;
    return true;
}

void initSound() {
    if (soundLibrary.handle == nullptr) {
        configImage[CfgSound] = 0;
        return;
    }
    if (!soundOn()) return;
    if (soundLibrary.init == nullptr || soundLibrary.load == nullptr ||
        soundLibrary.play == nullptr || soundLibrary.end == nullptr) {
        // Calling through a missing entry would crash; play silently instead,
        // as when the library cannot start.
        fprintf(stderr, "sound: %s lacks one of DSinit, DSload, DSplay, DSend\n", soundLibraryFile);
        configImage[CfgSound] = 0;
        return;
    }
    // SDL owns the window, so the library gets no window handle.
    int32_t result = soundLibrary.init(nullptr);
    configImage[CfgSound] = (uint8_t)(result & 0xFF);
    if (!soundOn()) return;
    soundLibrary.ready = true;
    for (int number = 0; number < soundCount; number++) {
        char full[dataPathMax];
        soundLibrary.load(dataPath(soundFiles[number], full, (int32_t)sizeof full), number);
    }
}

void playSoundAt(float x, float y, float z, int number, int volume) {
    if (!soundOn() || netRole == RoleHost || !soundLibrary.ready) return;
    if (number < 0 || number >= soundCount) return;
    if (volume < 0) volume = 0;
    if (volume > 100) volume = 100;
    float dx = x - cameraX;
    float dy = y - cameraY;
    float dz = z - cameraZ;
    float d = 3.0f * sqrtf(dx * dx + dy * dy + dz * dz);
    // Also refuses a position that is not a number, whose truncation would be undefined.
    if (!(d < hearingRange)) return;
    int v = (int)((hearingRange - d) * (float)volume * 0.01f);
    // The player's volume setting scales what the game asks for.
    v = v * soundVolume / 100;
    soundLibrary.play(number, v);
}

bool soundStarted() { return soundLibrary.ready; }
bool soundLibraryLoaded() { return soundLibrary.handle != nullptr; }

void shutDownSound() {
    if (soundLibrary.handle == nullptr) return;
    // The switch is on exactly when the library was started; end what was started.
    if (soundLibrary.ready) soundLibrary.end();
    dlclose(soundLibrary.handle);
    soundLibrary = SoundLibrary{};
}
