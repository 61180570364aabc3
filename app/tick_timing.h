#pragma once
// The work of each match tick without the pacer's wait, kept as a histogram
// when asked for on the command line ("--tick-report") and told on standard
// error at shutdown, so that a real host's cost can be measured from outside.
#include <cstdint>

extern int32_t tickReportOn;
// 1: the ticks are timed without the report (the metrics read the percentiles).
extern int32_t tickTimingWanted;

// Called by the pacer: when it is entered the tick's work is done, when it
// returns the next tick's work begins.
void tickWorkEnds();
void tickWorkBegins();
// Writes "tick work: N match ticks, p50 A ms, p99 B ms, max C ms; on the CPU:
// p50 D ms, p99 E ms, max F ms" on stderr: wall time, then the main thread's
// own CPU time; then "after the first second: max G ms, H of I ticks over
// 30 ms" and a line for each of the longest ticks.
void reportTickTiming();
// Counts in the histogram, for tests.
int32_t timedTickCount();
// The tick work of the given percentile (0..100) in milliseconds, 0 without ticks.
double tickWorkPercentile(int32_t percent);
double longestTickWork();
// The wall time of every timed tick together, in seconds.
double totalTickWork();
// The same for the main thread's CPU time spent in the tick.
double tickCpuPercentile(int32_t percent);
void clearTickTiming();
// The parts of a tick, marked as each ends, so that the longest ticks can
// say where their time went.
enum TickPart : int32_t { PartNetwork, PartWorld, PartDrawing, tickPartCount };
void tickPartEnds(TickPart part);
// Of the match ticks after the first second of each match: the longest's
// wall time in ms (0 without such ticks).
double longestSettledTick();
// How many match ticks came after the first second, and how many of those
// took longer than the tick's period.
int32_t settledTickCount();
int32_t settledTicksOverTickPeriod();
// The longest match ticks so far, longest first: when in its match each
// came (match tick number), the wall time of each part and the main
// thread's CPU time.
struct LongTick {
    int32_t matchTick;
    int64_t micros;
    int64_t cpuMicros;  // the main thread's own
    int64_t partMicros[tickPartCount];
};
constexpr int32_t longTicksKept = 5;
int32_t longTicks(LongTick out[longTicksKept]);
// Around the bot's part of a match tick: its CPU time is summed and told
// with the report as a mean next to the mean of the whole match tick.
void botWorkBegins();
void botWorkEnds();
