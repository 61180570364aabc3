#pragma once
// The millisecond clock and sleeping.
#include <cstdint>

// Milliseconds since an arbitrary start, wrapping at 2^32.
uint32_t clockMs();
void sleepMs(uint32_t ms);
// Sleeps until clockMs() reaches deadline: an absolute-time sleep to just
// before it, then a short spin.
void sleepUntilMs(uint32_t deadline);

// Tests drive the pacer with a clock of their own.
struct ClockSource {
    uint32_t (*now)();
    void (*sleepUntil)(uint32_t deadline);
};
void setClockSource(const ClockSource* source);  // nullptr restores the real clock
