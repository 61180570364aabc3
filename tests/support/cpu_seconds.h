#pragma once
// The CPU time a real process has spent, for benchmarks that report a host's
// cost as CPU seconds per wall second.
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

// utime + stime of the process in seconds, -1 when it cannot be read.
inline double cpuSecondsOf(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f) return -1.0;
    char line[1024];
    size_t n = fread(line, 1, sizeof line - 1, f);
    fclose(f);
    line[n] = '\0';
    // The command name may hold spaces; the fields after it are counted from its ')'.
    const char* p = strrchr(line, ')');
    if (!p) return -1.0;
    unsigned long utime = 0, stime = 0;
    if (sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
        return -1.0;
    return (double)(utime + stime) / (double)sysconf(_SC_CLK_TCK);
}
