#pragma once
// The game's random numbers: 0..32767, like the classic C library rand().
// Seeded once at start-up with the time in seconds. Only the main thread draws.
#include <cstdint>

void seedGameRand(uint32_t seed);
int gameRand();
// gameRand() mod n with the sign of the dividend (always >= 0 here).
inline int gameRandMod(int n) { return n > 0 ? gameRand() % n : 0; }

// The tag that names a bullet, grenade or dropped item: two draws, the first
// in the high half, the second in the low half.
inline int32_t joinTag(int32_t high, int32_t low) {
    return (int32_t)(((uint32_t)high << 16) | (uint32_t)low);
}
// joinTag of two gameRand() draws, in that order.
int32_t randomTag();
