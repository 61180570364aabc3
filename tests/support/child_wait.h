#pragma once
// Waiting for a child process (an outside tool such as xdotool, a server, a
// helper) with a time limit, so that a tool that hangs fails its test with a
// message instead of holding the whole run.
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

// Waits at most timeoutMs for pid to end and returns its wait status; after
// that the child is killed, reaped, and -1 is returned.
inline int waitChildWithin(pid_t pid, int timeoutMs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return status;
        if (done < 0) return -1;
        if (std::chrono::steady_clock::now() >= until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// Stops a child with `signal` and reaps it, killing it when it has not ended
// within timeoutMs.
inline void stopChildWithin(pid_t pid, int signal, int timeoutMs) {
    kill(pid, signal);
    waitChildWithin(pid, timeoutMs);
}
