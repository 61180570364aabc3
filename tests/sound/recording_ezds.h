#pragma once
// A stand-in sound library that records every call the game makes, loaded by
// the game exactly as it loads the real one.
#include <cstdint>

enum RecordedKind : int32_t { CallInit = 1, CallLoad, CallPlay, CallEnd };

struct RecordedCall {
    int32_t kind;    // a RecordedKind
    int32_t number;  // DSload, DSplay
    int32_t volume;  // DSplay
    void* window;    // DSinit
    char path[64];   // DSload
};

constexpr int recordedCallLimit = 64;

// Looked up with dlsym on the loaded stand-in.
using RecorderReset = void (*)(int32_t initResult);
using RecorderCount = int32_t (*)();
using RecorderCallAt = const RecordedCall* (*)(int32_t index);
