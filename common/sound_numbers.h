#pragma once
// The game's sounds by number: the index of a sample in the sound room's file
// list, and the number the weapon and article tables keep in their columns.
#include <cstdint>

enum SoundNumber : int32_t {
    SoundShot1 = 0,        // bang1.wav
    SoundShot2 = 1,        // bang2.wav
    SoundShot3 = 2,        // bang3.wav
    SoundShot4 = 3,        // bang4.wav
    SoundWallHit1 = 4,     // hit1.wav: a bullet strikes the level
    SoundBodyHit = 5,      // hit2.wav: a bullet strikes a human
    SoundWallHit2 = 6,     // hit3.wav
    SoundExplosion = 7,    // bang.wav: a grenade bursts
    SoundNearMiss = 8,     // hyu.wav: an enemy bullet passes close to the camera
    SoundSilencedShot = 9, // ka.wav
    SoundArticleHit1 = 10, // can.wav
    SoundGrenadeBounce = 11,  // cco.wav
    SoundArticleHit2 = 12, // dan.wav
    SoundShot5 = 13,       // bang5.wav
};

constexpr int32_t soundCount = 14;
