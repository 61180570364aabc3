// The busiest simulation tick. Goal: under 100 microseconds.
#include <benchmark/benchmark.h>

#include "tests/sim/busy_tick.h"

static void busiestTick(benchmark::State& state) {
    setUpBusyTick();
    for (auto _ : state) runBusyTick();
    state.counters["blocks"] = blockCount;
}
BENCHMARK(busiestTick)->Unit(benchmark::kMicrosecond);
