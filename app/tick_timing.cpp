#include "app/tick_timing.h"

#include <time.h>

#include <cstdio>

#include "common/game_state.h"

int32_t tickReportOn = 0;

namespace {

// 10 µs bins up to 100 ms; longer ticks land in the last bin and in the maximum.
constexpr int32_t binMicros = 10;
constexpr int32_t binCount = 10000;

uint32_t bins[binCount];
int32_t timedTicks = 0;
int64_t longestMicros = 0;
int64_t workStart = -1;  // µs; -1 while no tick's work is running
bool workInMatch = false;

int64_t nowMicros() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

}  // namespace

void tickWorkBegins() {
    if (!tickReportOn) return;
    workStart = nowMicros();
    workInMatch = gameState == Playing;
}

void tickWorkEnds() {
    if (!tickReportOn || workStart < 0) return;
    int64_t micros = nowMicros() - workStart;
    workStart = -1;
    // A tick that starts or ends a match counts as one of it.
    if (!workInMatch && gameState != Playing) return;
    int64_t bin = micros / binMicros;
    if (bin >= binCount) bin = binCount - 1;
    bins[bin] += 1;
    timedTicks += 1;
    if (micros > longestMicros) longestMicros = micros;
}

int32_t timedTickCount() { return timedTicks; }

double tickWorkPercentile(int32_t percent) {
    if (timedTicks == 0) return 0.0;
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    // The smallest bin at or below which percent of the ticks lie, told by its upper edge.
    int64_t wanted = ((int64_t)timedTicks * percent + 99) / 100;
    if (wanted < 1) wanted = 1;
    int64_t seen = 0;
    for (int32_t b = 0; b < binCount; b++) {
        seen += bins[b];
        if (seen >= wanted) {
            double edge = (double)((b + 1) * binMicros) / 1000.0;
            double longest = (double)longestMicros / 1000.0;
            return edge < longest ? edge : longest;
        }
    }
    return (double)longestMicros / 1000.0;
}

double longestTickWork() { return (double)longestMicros / 1000.0; }

void clearTickTiming() {
    for (uint32_t& b : bins) b = 0;
    timedTicks = 0;
    longestMicros = 0;
    workStart = -1;
}

void reportTickTiming() {
    if (!tickReportOn) return;
    fprintf(stderr, "tick work: %d match ticks, p50 %.3f ms, p99 %.3f ms, max %.3f ms\n",
            timedTicks, tickWorkPercentile(50), tickWorkPercentile(99), longestTickWork());
    fflush(stderr);
}
