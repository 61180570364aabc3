#pragma once
// The sound interface: a library loaded at run time and positional volume.

bool loadSoundLibrary();  // false when the library cannot be loaded
void initSound();         // start-up step 5; clears the sound switch on failure
// Plays sound `number` heard from the camera; volume 0..100.
void playSoundAt(float x, float y, float z, int number, int volume);
void shutDownSound();     // shutdown step 5
