#include "platform/clock.h"

#include <sys/prctl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/message_log.h"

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
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

static AbsoluteSleepCall absoluteSleep = clock_nanosleep;

void setAbsoluteSleepCall(AbsoluteSleepCall call) { absoluteSleep = call ? call : clock_nanosleep; }

namespace {

// How early an exact sleep wakes up, in ns. It starts where this machine's
// wake-ups usually land and then follows the 95th percentile of their
// lateness: a wake-up later than the margin raises it by a step, an earlier
// one lowers it by a nineteenth of a step, so that one wake-up in twenty
// spills past the margin and is simply a little late. A stall that took the
// core away is not the timer's lateness and only counts as one step.
constexpr int64_t startMarginNs = 100000;
constexpr int64_t marginStepNs = 4000;
constexpr int64_t leastMarginNs = 20000;
constexpr int64_t mostMarginNs = 500000;
int64_t wakeMarginNs = startMarginNs;

void noteWakeLateness(int64_t lateNs) {
    if (lateNs > wakeMarginNs)
        wakeMarginNs += marginStepNs;
    else
        wakeMarginNs -= marginStepNs / 19;
    if (wakeMarginNs < leastMarginNs) wakeMarginNs = leastMarginNs;
    if (wakeMarginNs > mostMarginNs) wakeMarginNs = mostMarginNs;
}

void preciseTimerSlack() {
    // With the kernel's default 50 us timer slack a sleep ends late; ask for
    // precise wake-ups once.
    static bool slackSet = false;
    if (!slackSet) {
        prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
        slackSet = true;
    }
}

bool absoluteSleepFailureLogged = false;

// clock_nanosleep returns its error and leaves errno alone. Only a signal is
// worth another try; any other error (EINVAL under a shifted clock, say)
// would fail the same way for ever, so the rest is slept as a relative time.
void sleepUntilNs(uint64_t targetNs) {
    timespec ts{(time_t)(targetNs / 1000000000ull), (long)(targetNs % 1000000000ull)};
    int error;
    while ((error = absoluteSleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr)) == EINTR) {
    }
    if (error == 0) return;
    if (!absoluteSleepFailureLogged) {
        absoluteSleepFailureLogged = true;
        char text[logTextMax + 1];
        snprintf(text, sizeof text, "clock: absolute sleep failed (%s); sleeping relative times", strerror(error));
        logWhite(text);
    }
    uint64_t nowNs = monotonicNs();
    if (nowNs >= targetNs) return;
    uint64_t leftNs = targetNs - nowNs;
    timespec left{(time_t)(leftNs / 1000000000ull), (long)(leftNs % 1000000000ull)};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace

int32_t wakeMarginMicros() { return (int32_t)(wakeMarginNs / 1000); }

void resetWakeMargin() { wakeMarginNs = startMarginNs; }

void forgetAbsoluteSleepFailure() { absoluteSleepFailureLogged = false; }

int64_t clockMicros() {
    if (activeSource) {
        if (activeSource->nowMicros) return activeSource->nowMicros();
        return (int64_t)activeSource->now() * 1000;
    }
    return (int64_t)(monotonicNs() / 1000ull);
}

int64_t deadlineMicros(uint32_t deadline) {
    int64_t now = clockMicros();
    int64_t nowMs = now / 1000;
    return (nowMs + (int32_t)(deadline - (uint32_t)nowMs)) * 1000;
}

void sleepUntilMicros(int64_t until) {
    if (activeSource) {
        if (activeSource->sleepUntilMicros)
            activeSource->sleepUntilMicros(until);
        else
            activeSource->sleepUntil((uint32_t)((until + 999) / 1000));
        return;
    }
    if (until <= 0 || (uint64_t)until * 1000ull <= monotonicNs()) return;
    preciseTimerSlack();
    sleepUntilNs((uint64_t)until * 1000ull);
}

void sleepUntilMs(uint32_t deadline, bool exact) {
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
    preciseTimerSlack();
    if (!exact) {
        sleepUntilNs(targetNs);
        return;
    }
    uint64_t margin = (uint64_t)wakeMarginNs;
    uint64_t wakeNs = targetNs > margin ? targetNs - margin : targetNs;
    if (wakeNs > nowNs) {
        sleepUntilNs(wakeNs);
        noteWakeLateness((int64_t)(monotonicNs() - wakeNs));
    }
    while (monotonicNs() < targetNs) {
    }
}
