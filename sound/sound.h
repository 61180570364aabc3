#pragma once
// The sound interface: a library loaded at run time and positional volume.
#include "common/sound_numbers.h"

// The sample files, in the order they are loaded; the index is the SoundNumber.
extern const char* const soundFiles[soundCount];
// The library's file name, looked for beside the program, then on the library path.
constexpr const char* soundLibraryFile = "libezds.so";

bool loadSoundLibrary();  // false when the library cannot be loaded
void initSound();         // start-up step 5; clears the sound switch on failure
// Plays SoundNumber `number` heard from the camera; volume 0..100.
void playSoundAt(float x, float y, float z, int number, int volume);
void shutDownSound();     // shutdown step 5
// The library was loaded and started: turning the sound switch on again
// needs no new start.
bool soundStarted();
bool soundLibraryLoaded();
