/*
 * Starts, watches and ends child processes with fork, waitpid and kill. The pid from
 * startChildProcess goes to childRunning, which also reaps a child that has ended, so its exit
 * status can be fetched only once. The remaining functions let a process notice that its own
 * parent has gone and find its own executable.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

int32_t startChildProcess(const char* path, const char* const* argv) {
    if (!path || !*path || !argv || !argv[0]) return -1;
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec: other threads
        // of the parent may have held locks at the fork.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) _exit(127);
        // The parent may have ended before the line above took effect.
        if (getppid() != parent) _exit(127);
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
        }
        // The host's sockets (its listener above all) stay with the host.
        for (int fd = 3; fd < 1024; fd++) close(fd);
        // An ignored signal stays ignored across exec, so the default is restored for the new
        // program.
        signal(SIGPIPE, SIG_DFL);
        execv(path, (char* const*)argv);
        // Reached only when execv fails; the parent already has the pid by then and learns of it
        // as exit code 127 from childRunning.
        _exit(127);
    }
    return (int32_t)pid;
}

bool childRunning(int32_t pid, int32_t* ended) {
    if (ended) *ended = -1;
    if (pid <= 0) return false;
    int status = 0;
    pid_t r = waitpid((pid_t)pid, &status, WNOHANG);
    if (r == 0) return true;
    if (r < 0 && errno != ECHILD) return true;
    if (r > 0 && ended) {
        if (WIFEXITED(status)) *ended = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) *ended = 128 + WTERMSIG(status);
    }
    return false;
}

void stopChildProcess(int32_t pid) {
    if (pid > 0) kill((pid_t)pid, SIGTERM);
}

void endChildProcesses(const int32_t* pids, int32_t count, int32_t waitMs) {
    bool any = false;
    for (int32_t i = 0; i < count; i++)
        if (childRunning(pids[i])) {
            // childRunning has just found this child unreaped, so its pid cannot belong to another
            // process yet. It also filters out pids of 0 and below, which kill would take as
            // process groups.
            kill((pid_t)pids[i], SIGTERM);
            any = true;
        }
    if (!any) return;
    for (int32_t waited = 0; waited < waitMs; waited += 10) {
        bool running = false;
        for (int32_t i = 0; i < count; i++) running = running || childRunning(pids[i]);
        if (!running) return;
        struct timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    for (int32_t i = 0; i < count; i++)
        if (childRunning(pids[i])) {
            kill((pid_t)pids[i], SIGKILL);
            waitpid((pid_t)pids[i], nullptr, 0);
        }
}

namespace {
pid_t rememberedParent = 0;
}  // namespace

void rememberParent() { rememberedParent = getppid(); }

bool parentHasEnded() { return rememberedParent > 0 && getppid() != rememberedParent; }

const char* ownProgramPath() {
    static char path[4096];
    if (path[0]) return path;
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    // readlink adds no terminator. After a failure the path stays empty, so the next call tries
    // again.
    path[n > 0 ? n : 0] = '\0';
    return path;
}
