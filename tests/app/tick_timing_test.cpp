/*
 * Checks that work between tickWorkBegins() and tickWorkEnds() is counted in Playing but not in
 * MissionSelect, and that the reported figures reach at least the CPU time that was spent.
 */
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
