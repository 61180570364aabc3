#pragma once
// The CPU time a real process has spent, for benchmarks that report a host's
// cost as CPU seconds per wall second.
#include <dirent.h>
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

// The time every thread of the process has run, in seconds, from the
// scheduler's own count in nanoseconds (/proc/PID/task/TID/schedstat): none
// of the 10 ms steps of utime and stime. Threads that have ended are not
// counted; -1 when the process cannot be read.
inline double runSecondsOf(pid_t pid) {
    char path[96];
    snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
    DIR* tasks = opendir(path);
    if (!tasks) return -1.0;
    double total = 0;
    while (dirent* e = readdir(tasks)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        char statPath[300];
        snprintf(statPath, sizeof statPath, "/proc/%d/task/%s/schedstat", (int)pid, e->d_name);
        FILE* f = fopen(statPath, "r");
        if (!f) continue;  // the thread has just ended
        unsigned long long ns = 0;
        if (fscanf(f, "%llu", &ns) == 1) total += (double)ns / 1e9;
        fclose(f);
    }
    closedir(tasks);
    return total;
}
