#pragma once
// The game's random numbers: 0..32767, like the classic C library rand().
// Seeded once at start-up with the time in seconds. Only the main thread draws.
#include <cstdint>

void seedGameRand(uint32_t seed);
int gameRand();
// gameRand() mod n with the sign of the dividend (always >= 0 here).
inline int gameRandMod(int n) { return n > 0 ? gameRand() % n : 0; }
