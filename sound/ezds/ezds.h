#pragma once
// The four entry points of the sound library, as the game looks them up by
// name. All calls come from one thread.
#include <cstdint>

#define EZDS_EXPORT extern "C" __attribute__((visibility("default")))

constexpr int ezdsSlotCount = 64;  // sample slots the library keeps

// Opens the audio device; `window` is unused (SDL owns the window). The low
// byte of the result is non-zero when the library is ready.
EZDS_EXPORT int32_t DSinit(void* window);
// Loads a .wav file into slot `number`; a bad path or slot leaves it empty.
EZDS_EXPORT void DSload(const char* path, int32_t number);
// Starts slot `number` at volume 0..100 and returns; sounds overlap.
EZDS_EXPORT void DSplay(int32_t number, int32_t volume);
// Stops every sound, frees the samples and closes the device.
EZDS_EXPORT void DSend();
