// The tick pacer of an idle run: 1000 ticks with no work. Reports the mean
// tick period, the 99th percentile of its error and the CPU time per second.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

#include "app/tick_pacer.h"

static double nowMs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

static double cpuSeconds() {
    rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

static void IdleTicks(benchmark::State& state) {
    const int ticks = (int)state.range(0);
    for (auto _ : state) {
        resetTickPacer();
        paceTick();  // the first tick only sets the start
        measureTickRate();
        std::vector<double> periods;
        periods.reserve(ticks);
        double cpuStart = cpuSeconds();
        double wallStart = nowMs();
        double last = wallStart;
        for (int i = 0; i < ticks; i++) {
            paceTick();
            measureTickRate();
            double t = nowMs();
            periods.push_back(t - last);
            last = t;
        }
        double wall = (last - wallStart) / 1000.0;
        double cpu = cpuSeconds() - cpuStart;
        double sum = 0;
        std::vector<double> errors;
        for (double p : periods) {
            sum += p;
            errors.push_back(std::fabs(p - 30.0));
        }
        std::sort(errors.begin(), errors.end());
        state.counters["mean_period_ms"] = sum / ticks;
        state.counters["p99_error_ms"] = errors[(size_t)(0.99 * (errors.size() - 1))];
        state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;
        state.SetIterationTime(wall);
    }
}
BENCHMARK(IdleTicks)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
