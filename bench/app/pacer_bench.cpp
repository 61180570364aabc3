// The tick pacer of an idle run against its floor, a bare absolute-time
// clock_nanosleep to each 30 ms deadline. Each case runs `ticks` ticks with no
// work and reports the mean tick period, the 50th and 99th percentile of the
// wake-up's lateness behind the deadline (µs), and the thread's CPU time as a
// share of one core. The cases after the floor also give their CPU share and
// lateness as ratios to the floor's of the same run.
//   BareSleep          the floor: clock_nanosleep to the deadline, nothing else
//   FixedSpin200us     a wake-up 200 µs early and a spin to the deadline
//   PacerExact         paceTick() where the tick's phase is seen (a window)
//   PacerHeadless      paceTick() without a window (a dedicated host)
#include <benchmark/benchmark.h>

#include <sys/prctl.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "app/tick_pacer.h"
#include "platform/clock.h"

namespace {

int64_t clockNs(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

void sleepToNs(int64_t ns) {
    timespec ts{(time_t)(ns / 1000000000), (long)(ns % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
    }
}

struct Figures {
    double cpuShare = 0;
    double lateP50 = 0;
    double lateP99 = 0;
};
Figures floorFigures;

// One tick: waits for the next deadline of the case's own kind.
using TickWait = void (*)(int64_t deadlineNs);

void bareSleep(int64_t deadlineNs) { sleepToNs(deadlineNs); }

void fixedSpin(int64_t deadlineNs) {
    sleepToNs(deadlineNs - 200000);
    while (clockNs(CLOCK_MONOTONIC) < deadlineNs) {
    }
}

// Runs the ticks, with `wait` or (null) the pacer itself, and sets the counters.
void runTicks(benchmark::State& state, TickWait wait, bool isFloor) {
    const int ticks = (int)state.range(0);
    prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);  // as the game sets it
    for (auto _ : state) {
        resetTickPacer();
        resetWakeMargin();
        int64_t deadline = 0;
        if (wait) {
            // Deadlines on whole milliseconds, as the pacer's are.
            deadline = (clockNs(CLOCK_MONOTONIC) / 1000000 + 30) * 1000000;
        } else {
            paceTick();  // the first tick only sets the start
            measureTickRate();
        }
        std::vector<double> periods, lateness;
        periods.reserve((size_t)ticks);
        lateness.reserve((size_t)ticks);
        int64_t cpuStart = clockNs(CLOCK_THREAD_CPUTIME_ID);
        int64_t wallStart = clockNs(CLOCK_MONOTONIC);
        int64_t last = wallStart;
        for (int i = 0; i < ticks; i++) {
            int64_t target;
            if (wait) {
                target = deadline;
                wait(deadline);
                deadline += 30000000;
            } else {
                target = (int64_t)(lastTickTime + 30u) * 1000000;
                paceTick();
                measureTickRate();
            }
            int64_t t = clockNs(CLOCK_MONOTONIC);
            // The pacer's clock is the monotonic clock in whole milliseconds,
            // wrapping at 2^32: compare within the same wrap.
            if (!wait) target += (t / 1000000 - (int64_t)(uint32_t)(t / 1000000)) * 1000000;
            lateness.push_back((double)(t - target) / 1000.0);
            periods.push_back((double)(t - last) / 1e6);
            last = t;
        }
        double wall = (double)(last - wallStart) / 1e9;
        double cpu = (double)(clockNs(CLOCK_THREAD_CPUTIME_ID) - cpuStart) / 1e9;
        double sum = 0;
        for (double p : periods) sum += p;
        std::sort(lateness.begin(), lateness.end());
        Figures f;
        f.cpuShare = 100.0 * cpu / wall;
        f.lateP50 = lateness[lateness.size() / 2];
        f.lateP99 = lateness[(size_t)(0.99 * (double)(lateness.size() - 1))];
        state.counters["mean_period_ms"] = sum / ticks;
        state.counters["late_p50_us"] = f.lateP50;
        state.counters["late_p99_us"] = f.lateP99;
        state.counters["cpu_percent_of_core"] = f.cpuShare;
        if (isFloor) {
            floorFigures = f;
        } else if (floorFigures.cpuShare > 0) {
            state.counters["cpu_vs_floor"] = f.cpuShare / floorFigures.cpuShare;
            if (floorFigures.lateP99 > 0) state.counters["late_p99_vs_floor"] = f.lateP99 / floorFigures.lateP99;
        }
        if (!wait) state.counters["wake_margin_us"] = wakeMarginMicros();
        state.SetIterationTime(wall);
    }
}

void BareSleep(benchmark::State& state) { runTicks(state, bareSleep, true); }
void FixedSpin200us(benchmark::State& state) { runTicks(state, fixedSpin, false); }
void PacerExact(benchmark::State& state) {
    exactTickPhase = 1;
    runTicks(state, nullptr, false);
}
void PacerHeadless(benchmark::State& state) {
    exactTickPhase = 0;
    runTicks(state, nullptr, false);
    exactTickPhase = 1;
}

}  // namespace

BENCHMARK(BareSleep)->Arg(500)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FixedSpin200us)->Arg(500)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PacerExact)->Arg(500)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PacerHeadless)->Arg(500)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
