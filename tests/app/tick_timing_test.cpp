#include <gtest/gtest.h>

#include <time.h>

#include "app/tick_timing.h"
#include "common/game_state.h"

static double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Work of at least `ms` of this thread's own CPU time.
static void busy(double ms) {
    double start = threadCpuMs();
    // volatile keeps the loop's work from being optimised away, and measuring CPU time means that
    // waiting for the processor does not count.
    volatile unsigned sink = 0;
    while (threadCpuMs() - start < ms) sink = sink + 1;
}

TEST(TickTiming, CountsMatchTicksOnlyAndMeasuresWallAndCpuTime) {
    tickReportOn = 1;
    clearTickTiming();
    gameState = MissionSelect;
    tickWorkBegins();
    busy(0.5);
    tickWorkEnds();
    EXPECT_EQ(timedTickCount(), 0) << "a menu tick is no match tick";

    gameState = Playing;
    for (int i = 0; i < 3; i++) {
        tickWorkBegins();
        busy(2.0);
        tickWorkEnds();
    }
    tickWorkEnds();  // an end without a beginning counts nothing
    EXPECT_EQ(timedTickCount(), 3);
    EXPECT_GE(tickWorkPercentile(50), 2.0);
    EXPECT_GE(tickCpuPercentile(99), 2.0);
    // No percentile can exceed the longest tick.
    EXPECT_GE(longestTickWork(), tickWorkPercentile(99));
    clearTickTiming();
    EXPECT_EQ(timedTickCount(), 0);
    EXPECT_EQ(tickWorkPercentile(99), 0.0);
    tickReportOn = 0;
}

// The longest match ticks are kept longest first with where in the match
// they came and their parts; the first second of a match (its start) is
// told apart from the rest, and a new match counts its ticks afresh.
TEST(TickTiming, KeepsTheLongestTicksWithTheirPartsAndTheFirstSecondApart) {
    tickReportOn = 1;
    clearTickTiming();
    gameState = Playing;
    for (int tick = 0; tick < 40; tick++) {
        tickWorkBegins();
        busy(tick == 3 ? 40.0 : tick == 36 ? 8.0 : tick == 38 ? 31.0 : 0.2);
        tickPartEnds(PartNetwork);
        if (tick == 36) busy(4.0);
        tickPartEnds(PartDrawing);
        tickWorkEnds();
    }
    LongTick kept[longTicksKept];
    ASSERT_EQ(longTicks(kept), longTicksKept);
    EXPECT_EQ(kept[0].matchTick, 3);
    for (int i = 1; i < longTicksKept; i++) EXPECT_GE(kept[i - 1].micros, kept[i].micros);
    int later = -1;
    for (int i = 0; i < longTicksKept; i++)
        if (kept[i].matchTick == 36) later = i;
    ASSERT_GE(later, 0) << "tick 36 is among the longest";
    EXPECT_GE(kept[later].partMicros[PartNetwork], 8000);
    EXPECT_GE(kept[later].partMicros[PartDrawing], 4000);
    EXPECT_LE(kept[later].partMicros[PartNetwork] + kept[later].partMicros[PartDrawing], kept[later].micros);
    // Tick 3 lies in the first second: the longest after it is tick 38, and
    // only it of the seven ticks after the first second is over the period.
    EXPECT_GE(longestSettledTick(), 31.0);
    EXPECT_LT(longestSettledTick(), kept[0].micros / 1000.0);
    EXPECT_EQ(settledTickCount(), 7);
    EXPECT_EQ(settledTicksOverTickPeriod(), 1);
    // Back at the menu and into a new match: its ticks count from 0 again.
    gameState = MissionSelect;
    tickWorkBegins();
    tickWorkEnds();
    gameState = Playing;
    tickWorkBegins();
    busy(60.0);
    tickWorkEnds();
    ASSERT_GE(longTicks(kept), 1);
    EXPECT_EQ(kept[0].matchTick, 0);
    clearTickTiming();
    EXPECT_EQ(longTicks(kept), 0);
    EXPECT_EQ(longestSettledTick(), 0.0);
    EXPECT_EQ(settledTickCount(), 0);
    EXPECT_EQ(settledTicksOverTickPeriod(), 0);
    tickReportOn = 0;
}
