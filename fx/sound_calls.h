#pragma once
// How the simulation and its effects play a sound. The sound room is above
// them: app puts its playSoundAt here at start-up (app/room_hooks.cpp), and
// until then a sound plays nowhere, as in headless runs.
#include "common/sound_numbers.h"

struct SoundCalls {
    // Plays SoundNumber `number` heard from the camera; volume 0..100.
    void (*playAt)(float x, float y, float z, int number, int volume);
};

extern SoundCalls soundCalls;
// The table as it is before start-up: a sound plays nowhere.
extern const SoundCalls noSoundCalls;
