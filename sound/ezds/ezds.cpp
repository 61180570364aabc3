// The sound library on SDL2_mixer: one-shot samples mixed on a pool of channels.
#include "sound/ezds/ezds.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <cstdio>

namespace {

constexpr int mixChannels = 32;     // sounds that can overlap
constexpr int outputRate = 44100;   // Hz
constexpr int outputBuffer = 1024;  // sample frames per device callback

Mix_Chunk* samples[ezdsSlotCount];
bool audioOpen = false;

// A free channel, or the one playing longest when all are busy: a new shot
// matters more than the tail of an old one.
int pickChannel() {
    int channel = Mix_GroupAvailable(-1);
    if (channel < 0) channel = Mix_GroupOldest(-1);
    return channel;
}

// The game unloads this library at shutdown, but SDL_mixer must stay: some of
// the decoder and audio libraries it pulls in (OpenMP through FluidSynth,
// PulseAudio's helpers) leak or crash when they are unloaded.
// Pinned as soon as this library is loaded, whether or not sound is switched on.
__attribute__((constructor)) void pinMixer() {
    Dl_info info;
    if (dladdr((void*)&Mix_OpenAudio, &info) == 0 || info.dli_fname == nullptr) return;
    dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

EZDS_EXPORT int32_t DSinit(void* window) {
    (void)window;
    if (audioOpen) return 1;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        fprintf(stderr, "ezds: audio start failed: %s\n", SDL_GetError());
        return 0;
    }
    if (Mix_OpenAudio(outputRate, AUDIO_S16SYS, 2, outputBuffer) != 0) {
        fprintf(stderr, "ezds: cannot open the audio device: %s\n", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    Mix_AllocateChannels(mixChannels);
    audioOpen = true;
    return 1;
}

EZDS_EXPORT void DSload(const char* path, int32_t number) {
    if (!audioOpen || path == nullptr || number < 0 || number >= ezdsSlotCount) return;
    Mix_Chunk* chunk = Mix_LoadWAV(path);
    if (chunk == nullptr) {
        fprintf(stderr, "ezds: cannot load %s: %s\n", path, Mix_GetError());
        return;
    }
    if (samples[number] != nullptr) {
        // A channel may still be playing the old sample.
        for (int channel = 0; channel < mixChannels; channel++) {
            if (Mix_GetChunk(channel) == samples[number]) Mix_HaltChannel(channel);
        }
        Mix_FreeChunk(samples[number]);
    }
    samples[number] = chunk;
}

EZDS_EXPORT void DSplay(int32_t number, int32_t volume) {
    if (!audioOpen || number < 0 || number >= ezdsSlotCount || samples[number] == nullptr) return;
    // Volume 0 is silence; it should not cost a channel another sound could use.
    if (volume <= 0) return;
    if (volume > 100) volume = 100;
    int channel = pickChannel();
    if (channel < 0) return;
    Mix_HaltChannel(channel);
    // Set before starting so that no sample is mixed at the channel's old volume.
    Mix_Volume(channel, volume * MIX_MAX_VOLUME / 100);
    Mix_PlayChannel(channel, samples[number], 0);
}

EZDS_EXPORT void DSend() {
    if (!audioOpen) return;
    Mix_HaltChannel(-1);
    for (Mix_Chunk*& chunk : samples) {
        if (chunk != nullptr) Mix_FreeChunk(chunk);
        chunk = nullptr;
    }
    Mix_CloseAudio();
    // Frees the mixer's decoder tables too: the game unloads this library right
    // after, and whatever the mixer still holds would be lost with it.
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioOpen = false;
}
