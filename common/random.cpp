#include "common/random.h"

// A linear congruential generator with 32-bit state; the upper bits are the
// better-distributed ones, so bits 16..30 form the result.
static uint32_t randState = 1;

void seedGameRand(uint32_t seed) { randState = seed; }

int gameRand() {
    randState = randState * 214013u + 2531011u;
    return (int)((randState >> 16) & 0x7FFFu);
}

int32_t randomTag() {
    int32_t high = gameRand();
    int32_t low = gameRand();
    return joinTag(high, low);
}
