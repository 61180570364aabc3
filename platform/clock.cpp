#include "platform/clock.h"

#include <sys/prctl.h>

#include <ctime>

static const ClockSource* activeSource = nullptr;

void setClockSource(const ClockSource* source) { activeSource = source; }

static uint64_t monotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

static uint32_t realClockMs() { return (uint32_t)(monotonicNs() / 1000000ull); }

uint32_t clockMs() { return activeSource ? activeSource->now() : realClockMs(); }

void sleepMs(uint32_t ms) {
    timespec ts{(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void sleepUntilMs(uint32_t deadline) {
    if (activeSource) {
        activeSource->sleepUntil(deadline);
        return;
    }
    // The clock counts whole milliseconds of the monotonic clock, so the
    // deadline is reached at exactly deadline * 1e6 ns (modulo the wrap).
    uint64_t nowNs = monotonicNs();
    uint32_t nowMs = (uint32_t)(nowNs / 1000000ull);
    int32_t remaining = (int32_t)(deadline - nowMs);
    if (remaining <= 0) return;
    uint64_t targetNs = (nowNs / 1000000ull + (uint64_t)remaining) * 1000000ull;
    // With the kernel's default 50 us timer slack a sleep ends late; ask for
    // precise wake-ups once, then wake a little early and spin the rest.
    static bool slackSet = false;
    if (!slackSet) {
        prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
        slackSet = true;
    }
    uint64_t wakeNs = targetNs > 200000ull ? targetNs - 200000ull : targetNs;
    if (wakeNs > nowNs) {
        timespec ts{(time_t)(wakeNs / 1000000000ull), (long)(wakeNs % 1000000000ull)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
        }
    }
    while (monotonicNs() < targetNs) {
    }
}
