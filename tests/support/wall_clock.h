#pragma once
// The wall clock of real-process tests and benchmarks: monotonic seconds, for
// deadlines and for the wall time a host's CPU time is divided by.
#include <time.h>

inline double wallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}
