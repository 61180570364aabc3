// The tick pacer of an idle run against its floor, a bare absolute-time
// clock_nanosleep to each 30 ms deadline. Each case runs `ticks` ticks (10,000:
// five minutes, so that the 99th percentile stands on a hundred ticks) with
// no work and reports the mean tick period, the 50th and 99th percentile of
// the wake-up's lateness behind the deadline (µs), and the thread's CPU time
// as a share of one core. The cases after the floor also give their CPU
// share and lateness as ratios to the floor's of the same run. All four run
// at once, each in a process of its own (the pacer keeps its state in
// globals), their deadlines 7 ms apart, so that the floor meets the same
// machine as the rest and a run takes five minutes, not twenty.
//   BareSleep          the floor: clock_nanosleep to the deadline, nothing else
//   FixedSpin200us     a wake-up 200 µs early and a spin to the deadline
//   PacerExact         paceTick() where the tick's phase is seen (a window)
//   PacerHeadless      paceTick() without a window (a dedicated host)
// Run as: taskset -c A,B <build>/bench/bench_pacer
#include <benchmark/benchmark.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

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


// One tick: waits for the next deadline of the case's own kind.
using TickWait = void (*)(int64_t deadlineNs);

void bareSleep(int64_t deadlineNs) { sleepToNs(deadlineNs); }

void fixedSpin(int64_t deadlineNs) {
    sleepToNs(deadlineNs - 200000);
    while (clockNs(CLOCK_MONOTONIC) < deadlineNs) {
    }
}

struct CaseFigures {
    double meanPeriodMs, lateP50, lateP99, cpuShare;
    int32_t wakeMarginUs;
};

// Runs the ticks, with `wait` or (null) the pacer itself, from its first
// deadline on.
CaseFigures runTicks(TickWait wait, int ticks, int64_t firstDeadlineNs) {
    prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);  // as the game sets it
    resetTickPacer();
    resetWakeMargin();
    int64_t deadline = firstDeadlineNs;
    sleepToNs(firstDeadlineNs - 30000000);
    if (!wait) {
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
    CaseFigures f;
    f.meanPeriodMs = sum / ticks;
    f.lateP50 = lateness[lateness.size() / 2];
    f.lateP99 = lateness[(size_t)(0.99 * (double)(lateness.size() - 1))];
    f.cpuShare = 100.0 * cpu / wall;
    f.wakeMarginUs = wait ? 0 : wakeMarginMicros();
    return f;
}

enum Case { BareSleepCase, FixedSpinCase, PacerExactCase, PacerHeadlessCase, caseCount };

// Every case at once, each in a child process; false when one failed.
bool runAllCases(int ticks, CaseFigures out[caseCount], double* wallSeconds) {
    // Deadlines on whole milliseconds, as the pacer's are, a second from now.
    int64_t base = (clockNs(CLOCK_MONOTONIC) / 1000000 + 1000) * 1000000;
    int64_t wallStart = clockNs(CLOCK_MONOTONIC);
    pid_t children[caseCount];
    int pipes[caseCount][2];
    for (int c = 0; c < caseCount; c++) {
        if (pipe(pipes[c]) != 0) return false;
        children[c] = fork();
        if (children[c] == 0) {
            close(pipes[c][0]);
            int64_t first = base + 30000000 + (int64_t)c * 7000000;
            CaseFigures f{};
            switch (c) {
            case BareSleepCase: f = runTicks(bareSleep, ticks, first); break;
            case FixedSpinCase: f = runTicks(fixedSpin, ticks, first); break;
            case PacerExactCase:
                exactTickPhase = 1;
                f = runTicks(nullptr, ticks, first);
                break;
            default:
                exactTickPhase = 0;
                f = runTicks(nullptr, ticks, first);
                break;
            }
            ssize_t n = write(pipes[c][1], &f, sizeof f);
            _exit(n == (ssize_t)sizeof f ? 0 : 1);
        }
        close(pipes[c][1]);
    }
    bool ok = true;
    for (int c = 0; c < caseCount; c++) {
        ok = read(pipes[c][0], &out[c], sizeof out[c]) == (ssize_t)sizeof out[c] && ok;
        close(pipes[c][0]);
        int status = 0;
        waitpid(children[c], &status, 0);
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    *wallSeconds = (double)(clockNs(CLOCK_MONOTONIC) - wallStart) / 1e9;
    return ok;
}

// The figures of the last run, which the first case makes for all four.
CaseFigures lastRun[caseCount];
double lastRunSeconds = 0;
bool lastRunOk = false;

void reportCase(benchmark::State& state, Case c) {
    const int ticks = (int)state.range(0);
    for (auto _ : state) {
        if (c == BareSleepCase) lastRunOk = runAllCases(ticks, lastRun, &lastRunSeconds);
        if (!lastRunOk) {
            state.SkipWithError("a case's process failed");
            return;
        }
        const CaseFigures& f = lastRun[c];
        const CaseFigures& floor = lastRun[BareSleepCase];
        state.counters["ticks"] = ticks;
        state.counters["mean_period_ms"] = f.meanPeriodMs;
        state.counters["late_p50_us"] = f.lateP50;
        state.counters["late_p99_us"] = f.lateP99;
        state.counters["cpu_percent_of_core"] = f.cpuShare;
        if (c != BareSleepCase && floor.cpuShare > 0) {
            state.counters["cpu_vs_floor"] = f.cpuShare / floor.cpuShare;
            if (floor.lateP99 > 0) state.counters["late_p99_vs_floor"] = f.lateP99 / floor.lateP99;
        }
        if (c == PacerExactCase || c == PacerHeadlessCase) state.counters["wake_margin_us"] = f.wakeMarginUs;
        state.SetIterationTime(c == BareSleepCase ? lastRunSeconds : 0.0);
    }
}

void BareSleep(benchmark::State& state) { reportCase(state, BareSleepCase); }
void FixedSpin200us(benchmark::State& state) { reportCase(state, FixedSpinCase); }
void PacerExact(benchmark::State& state) { reportCase(state, PacerExactCase); }
void PacerHeadless(benchmark::State& state) { reportCase(state, PacerHeadlessCase); }

}  // namespace

// The first runs all four at once; the others report what it measured.
BENCHMARK(BareSleep)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(FixedSpin200us)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(PacerExact)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(PacerHeadless)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
