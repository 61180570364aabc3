#pragma once
// How often a real process's threads gave up or lost their core, from the
// scheduler's counts in /proc/PID/task/TID/status: each switch is a wake-up
// of that thread (voluntary: it slept and was woken; nonvoluntary: it was
// preempted and later resumed).
#include <dirent.h>
#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

struct ContextSwitches {
    long long mainThread = 0;           // the thread whose id is the process's
    long long mainThreadVoluntary = 0;  // of those, the times it slept
    long long otherThreads = 0;         // every other thread alive now
};

// Voluntary plus nonvoluntary switches of one thread (voluntary ones alone
// when asked); -1 when unreadable.
inline long long contextSwitchesOfTask(pid_t pid, const char* task, bool voluntaryOnly = false) {
    char path[300];
    snprintf(path, sizeof path, "/proc/%d/task/%s/status", (int)pid, task);
    FILE* f = fopen(path, "r");
    if (!f) return -1;
    long long total = 0;
    int found = 0;
    char line[256];
    while (fgets(line, sizeof line, f)) {
        long long n = 0;
        if (sscanf(line, "voluntary_ctxt_switches: %lld", &n) == 1) {
            total += n;
            found++;
        } else if (sscanf(line, "nonvoluntary_ctxt_switches: %lld", &n) == 1) {
            total += voluntaryOnly ? 0 : n;
            found++;
        }
    }
    fclose(f);
    return found == 2 ? total : -1;
}

// Whether the thread's name (its comm) is `name`.
inline bool taskNamed(pid_t pid, const char* task, const char* name) {
    char path[300];
    snprintf(path, sizeof path, "/proc/%d/task/%s/comm", (int)pid, task);
    FILE* f = fopen(path, "r");
    if (!f) return false;
    char comm[64] = "";
    bool read = fgets(comm, sizeof comm, f) != nullptr;
    fclose(f);
    comm[strcspn(comm, "\n")] = '\0';
    return read && strcmp(comm, name) == 0;
}

// The switches of every live thread of pid, the main thread apart; false
// when the process cannot be read. A thread that has ended is not counted.
inline bool contextSwitchesOf(pid_t pid, ContextSwitches* out) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
    DIR* tasks = opendir(path);
    if (!tasks) return false;
    *out = ContextSwitches{};
    while (dirent* e = readdir(tasks)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        long long n = contextSwitchesOfTask(pid, e->d_name);
        if (n < 0) continue;  // the thread has just ended
        if (atoi(e->d_name) == (int)pid) {
            out->mainThread += n;
            out->mainThreadVoluntary += contextSwitchesOfTask(pid, e->d_name, true);
        } else {
            out->otherThreads += n;
        }
    }
    closedir(tasks);
    return true;
}

// The switches of the threads of pid named `name`, summed; -1 when none is.
inline long long contextSwitchesOfThreadsNamed(pid_t pid, const char* name) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
    DIR* tasks = opendir(path);
    if (!tasks) return -1;
    long long total = -1;
    while (dirent* e = readdir(tasks)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9' || !taskNamed(pid, e->d_name, name)) continue;
        long long n = contextSwitchesOfTask(pid, e->d_name);
        if (n >= 0) total = (total < 0 ? 0 : total) + n;
    }
    closedir(tasks);
    return total;
}
