/*
 * Measures the work of match ticks in wall time and in the thread's CPU time, and keeps
 * histograms, totals and a list of the longest ticks. A tick runs from tickWorkBegins through
 * tickPartEnds for its parts to tickWorkEnds, which books the result; wallStart is -1 while no
 * tick is open, and the later calls then do nothing. Timing needs tickReportOn or
 * tickTimingWanted, the parts and the bot work tickReportOn itself. The state has no lock and the
 * CPU clock is per thread, so the calls of a tick belong on one thread.
 */
#include "app/tick_timing.h"

#include <time.h>

#include <cstdio>

#include "common/game_state.h"
#include "common/units.h"

int32_t tickReportOn = 0;
int32_t tickTimingWanted = 0;

namespace {

// 10 µs bins up to 100 ms; longer ticks land in the last bin and in the maximum.
constexpr int32_t binMicros = 10;
constexpr int32_t binCount = 10000;

// Counts by bin instead of keeping each time, so memory stays fixed however long the server runs,
// and a percentile takes one pass over the bins.
struct TickHistogram {
    uint32_t bins[binCount];
    int32_t count;
    int64_t longestMicros;
};

// Wall time says how long the tick took; the thread's own CPU time says how
// much of that was the tick's work rather than waiting for a core.
TickHistogram wallTimes;
TickHistogram cpuTimes;
int64_t wallStart = -1;  // µs; -1 while no tick's work is running
int64_t cpuStart = 0;
bool workInMatch = false;

// Match ticks since the current match began (0: its first); a tick out of
// a match starts the count again.
int32_t matchTickNumber = 0;
// A match's first second (mission start, first uses) is told apart.
constexpr int32_t settledFromTick = 33;
int64_t longestSettledMicros = 0;
// A tick longer than its period is one the player sees as a stall.
constexpr int64_t overPeriodMicros = (int64_t)tickMs * 1000;
int32_t settledTicks = 0;
int32_t settledTicksOverPeriod = 0;
int64_t partStart = 0;
int64_t partMicros[tickPartCount];
LongTick longest[longTicksKept];
int32_t longCount = 0;

// Keeps the list sorted, longest first, by insertion; a tick equal to one already held goes behind
// it. If the list had three places holding 9, 7 and 4 ms, a tick of 8 ms would go in at index 1
// and the 4 would drop out.
void keepIfLong(int32_t matchTick, int64_t micros, int64_t cpuMicros) {
    int32_t at = longCount;
    while (at > 0 && longest[at - 1].micros < micros) at--;
    if (at >= longTicksKept) return;
    int32_t last = longCount < longTicksKept ? longCount : longTicksKept - 1;
    for (int32_t k = last; k > at; k--) longest[k] = longest[k - 1];
    LongTick& t = longest[at];
    t.matchTick = matchTick;
    t.micros = micros;
    t.cpuMicros = cpuMicros;
    for (int32_t p = 0; p < tickPartCount; p++) t.partMicros[p] = partMicros[p];
    if (longCount < longTicksKept) longCount++;
}

int64_t clockMicros(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return (int64_t)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

void addTick(TickHistogram& h, int64_t micros) {
    if (micros < 0) micros = 0;
    // A tick of 1234 µs goes to bin 123, which covers 1230 to 1239 µs.
    int64_t bin = micros / binMicros;
    if (bin >= binCount) bin = binCount - 1;
    h.bins[bin] += 1;
    h.count += 1;
    if (micros > h.longestMicros) h.longestMicros = micros;
}

double percentileOf(const TickHistogram& h, int32_t percent) {
    if (h.count == 0) return 0.0;
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    // The smallest bin at or below which percent of the ticks lie, told by its upper edge.
    int64_t wanted = ((int64_t)h.count * percent + 99) / 100;
    // The 99 added above rounds up: of 150 ticks, 99 percent wants (14850 + 99) / 100 = 149.
    // Percent 0 would want none and stop at the first bin even if it were empty, so at least one
    // tick is asked for.
    if (wanted < 1) wanted = 1;
    int64_t seen = 0;
    double longest = (double)h.longestMicros / 1000.0;
    for (int32_t b = 0; b < binCount; b++) {
        seen += h.bins[b];
        if (seen >= wanted) {
            double edge = (double)((b + 1) * binMicros) / 1000.0;
            // A bin's upper edge can lie above anything measured: a single tick of 1234 µs has the
            // edge 1.240 ms, so the longest time, 1.234 ms, is returned instead.
            return edge < longest ? edge : longest;
        }
    }
    return longest;
}

void clearHistogram(TickHistogram& h) {
    for (uint32_t& b : h.bins) b = 0;
    h.count = 0;
    h.longestMicros = 0;
}

}  // namespace

int64_t cpuTotalMicros = 0;
int64_t botStart = -1;
int64_t botTotalMicros = 0;
int32_t botTicks = 0;

void botWorkBegins() {
    if (tickReportOn) botStart = clockMicros(CLOCK_THREAD_CPUTIME_ID);
}

void botWorkEnds() {
    // An end without a begin is skipped, as happens when reporting is switched on between the two.
    if (!tickReportOn || botStart < 0) return;
    botTotalMicros += clockMicros(CLOCK_THREAD_CPUTIME_ID) - botStart;
    botTicks += 1;
    botStart = -1;
}

int64_t wallTotalMicros = 0;

void tickWorkBegins() {
    if (!tickReportOn && !tickTimingWanted) return;
    wallStart = clockMicros(CLOCK_MONOTONIC);
    cpuStart = clockMicros(CLOCK_THREAD_CPUTIME_ID);
    // Kept because the tick's work may itself change gameState; tickWorkEnds looks at the state at
    // both ends.
    workInMatch = gameState == Playing;
    partStart = wallStart;
    for (int64_t& p : partMicros) p = 0;
}

// Books the time since the previous part ended, so each call must come right after its part's
// work. A part reported twice in a tick adds up.
void tickPartEnds(TickPart part) {
    if (!tickReportOn || wallStart < 0 || part < 0 || part >= tickPartCount) return;
    int64_t now = clockMicros(CLOCK_MONOTONIC);
    partMicros[part] += now - partStart;
    partStart = now;
}

void tickWorkEnds() {
    if ((!tickReportOn && !tickTimingWanted) || wallStart < 0) return;
    int64_t wall = clockMicros(CLOCK_MONOTONIC) - wallStart;
    int64_t cpu = clockMicros(CLOCK_THREAD_CPUTIME_ID) - cpuStart;
    // Closed before the return below, so a second call without a new begin books nothing.
    wallStart = -1;
    // A tick that starts or ends a match counts as one of it.
    if (!workInMatch && gameState != Playing) {
        matchTickNumber = 0;
        return;
    }
    addTick(wallTimes, wall);
    addTick(cpuTimes, cpu);
    cpuTotalMicros += cpu;
    wallTotalMicros += wall;
    // Tested before the number goes up, so ticks 0 to 32 of a match are left out and tick 33 is
    // the first that counts.
    if (matchTickNumber >= settledFromTick) {
        if (wall > longestSettledMicros) longestSettledMicros = wall;
        settledTicks++;
        if (wall > overPeriodMicros) settledTicksOverPeriod++;
    }
    keepIfLong(matchTickNumber, wall, cpu);
    matchTickNumber++;
}

double longestSettledTick() { return (double)longestSettledMicros / 1000.0; }
int32_t settledTickCount() { return settledTicks; }
int32_t settledTicksOverTickPeriod() { return settledTicksOverPeriod; }

// Fills only as many entries as it returns; the rest of out stays as it was.
int32_t longTicks(LongTick out[longTicksKept]) {
    for (int32_t i = 0; i < longCount; i++) out[i] = longest[i];
    return longCount;
}

int32_t timedTickCount() { return wallTimes.count; }
double tickWorkPercentile(int32_t percent) { return percentileOf(wallTimes, percent); }
double tickCpuPercentile(int32_t percent) { return percentileOf(cpuTimes, percent); }
double totalTickWork() { return (double)wallTotalMicros / 1e6; }
double longestTickWork() { return (double)wallTimes.longestMicros / 1000.0; }

void clearTickTiming() {
    clearHistogram(wallTimes);
    clearHistogram(cpuTimes);
    // Drops a tick that is still open: its tickWorkEnds finds no start and books nothing.
    wallStart = -1;
    matchTickNumber = 0;
    longestSettledMicros = 0;
    settledTicks = 0;
    settledTicksOverPeriod = 0;
    // The old entries may stay, since readers stop at longCount.
    longCount = 0;
    wallTotalMicros = 0;
}

void reportTickTiming() {
    if (!tickReportOn) return;
    fprintf(stderr,
            "tick work: %d match ticks, p50 %.3f ms, p99 %.3f ms, max %.3f ms; "
            "on the CPU: p50 %.3f ms, p99 %.3f ms, max %.3f ms\n",
            wallTimes.count, percentileOf(wallTimes, 50), percentileOf(wallTimes, 99),
            (double)wallTimes.longestMicros / 1000.0, percentileOf(cpuTimes, 50), percentileOf(cpuTimes, 99),
            (double)cpuTimes.longestMicros / 1000.0);
    fprintf(stderr, "after the first second: max %.3f ms, %d of %d ticks over 30 ms\n", longestSettledTick(),
            settledTicksOverPeriod, settledTicks);
    // Indexed by TickPart, so the names must follow the order of its values.
    static const char* const partNames[tickPartCount] = {"network", "world", "drawing"};
    for (int32_t i = 0; i < longCount; i++) {
        const LongTick& t = longest[i];
        fprintf(stderr, "long tick: %.3f ms (%.3f on the CPU) at match tick %d:", (double)t.micros / 1000.0,
                (double)t.cpuMicros / 1000.0, t.matchTick);
        // What the named parts do not cover: a tick of 40 ms with parts of 5, 20 and 10 ms leaves
        // 5 ms as other.
        int64_t rest = t.micros;
        for (int32_t p = 0; p < tickPartCount; p++) {
            fprintf(stderr, " %s %.3f", partNames[p], (double)t.partMicros[p] / 1000.0);
            rest -= t.partMicros[p];
        }
        fprintf(stderr, " other %.3f\n", (double)rest / 1000.0);
    }
    if (botTicks > 0)
        fprintf(stderr, "bot work: %d ticks, mean %.1f us on the CPU, match tick mean %.1f us\n", botTicks,
                (double)botTotalMicros / botTicks,
                cpuTimes.count ? (double)cpuTotalMicros / cpuTimes.count : 0.0);
    fflush(stderr);
}
