/*
 * Seeds the game's generator, keeps eight draws, checks 100,000 more for range and for high
 * values, then reseeds and expects the same eight again.
 */
#include <gtest/gtest.h>

#include "common/random.h"

TEST(GameRand, StaysInClassicRangeAndRepeatsForASeed) {
    seedGameRand(12345);
    int first[8];
    bool sawHigh = false;
    for (int i = 0; i < 8; i++) first[i] = gameRand();
    for (int i = 0; i < 100000; i++) {
        int r = gameRand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
        if (r > 30000) sawHigh = true;
    }
    EXPECT_TRUE(sawHigh);
    seedGameRand(12345);
    for (int i = 0; i < 8; i++) EXPECT_EQ(gameRand(), first[i]);
}
