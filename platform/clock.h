#pragma once
// The millisecond clock and sleeping.
#include <cstdint>
#include <ctime>

// Milliseconds since an arbitrary start, wrapping at 2^32.
uint32_t clockMs();
void sleepMs(uint32_t ms);
// Sleeps until clockMs() reaches deadline. With `exact` an absolute-time
// sleep ends early by as much as the kernel's wake-ups have lately come late,
// and a spin on the clock covers the rest; without it the sleep is to the
// deadline itself and the wake-up's own lateness is accepted, with no spin.
void sleepUntilMs(uint32_t deadline, bool exact = true);
// The early wake-up an exact sleep uses now, in microseconds: it follows the
// 95th percentile of the observed lateness of the kernel's wake-ups.
int32_t wakeMarginMicros();
// Forgets the observed lateness (for the benchmark's separate cases).
void resetWakeMargin();

// The same clock in microseconds, not wrapping: clockMs() is its
// thousandths, cut to 32 bits.
int64_t clockMicros();
// The microsecond at which clockMs() reaches `deadline`.
int64_t deadlineMicros(uint32_t deadline);
// Sleeps until clockMicros() reaches `until`, the rest of an interrupted
// sleep slept too; no spin.
void sleepUntilMicros(int64_t until);

// Tests drive the pacer with a clock of their own. The microsecond pair is
// optional: without it the source's milliseconds count in whole thousands.
struct ClockSource {
    uint32_t (*now)();
    void (*sleepUntil)(uint32_t deadline);
    int64_t (*nowMicros)();
    void (*sleepUntilMicros)(int64_t until);
};
void setClockSource(const ClockSource* source);  // nullptr restores the real clock

// The absolute-time sleep of the real clock, clock_nanosleep unless a test
// puts a failing one in its place (nullptr restores it). A failure other
// than EINTR is logged once and the sleep made as a relative one.
using AbsoluteSleepCall = int (*)(clockid_t clock, int flags, const timespec* until, timespec* left);
void setAbsoluteSleepCall(AbsoluteSleepCall call);
// Lets the next failure of the absolute sleep be logged again.
void forgetAbsoluteSleepFailure();
