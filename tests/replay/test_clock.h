#pragma once
// The clock of the replay tests: time stands still until the test moves
// testNow, and a sleep until a deadline jumps straight to it, so that a
// recording or a playback of many seconds runs at once.
#include <cstdint>

#include "platform/clock.h"

inline uint32_t testNow = 0;
inline uint32_t testClock() { return testNow; }
inline void testSleep(uint32_t deadline) { testNow = deadline; }
inline const ClockSource testClockSource{testClock, testSleep, nullptr, nullptr};
