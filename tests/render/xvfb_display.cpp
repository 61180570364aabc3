#include "xvfb_display.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/child_wait.h"

namespace {

pid_t serverPid = -1;

bool displayAnswers() {
    if (!getenv("DISPLAY") || !*getenv("DISPLAY")) return false;
    // Opening the video subsystem connects to the server.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

}  // namespace

// Starts an Xvfb that picks a free display number itself (-displayfd) and
// writes it once it accepts connections, and that never resets (a reset
// after the check below would refuse the test's own window). Guessing a number from a lock file
// is a race: two test programs could pick the same one, and the loser would
// then talk to the winner's server and meet its windows.
bool startOwnXServer() {
    if (serverPid > 0) return true;  // DISPLAY already names it
    int ready[2];
    if (pipe(ready) != 0) return false;
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) {
            dup2(devNull, 1);
            dup2(devNull, 2);
        }
        char fd[16];
        snprintf(fd, sizeof fd, "%d", ready[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd, "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset",
               (char*)nullptr);
        _exit(127);
    }
    close(ready[1]);
    if (pid < 0) {
        close(ready[0]);
        return false;
    }
    // A loaded machine can take seconds to bring a server up.
    char number[16] = {};
    size_t have = 0;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (have + 1 < sizeof number && !memchr(number, '\n', have)) {
        int left = (int)std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
                       .count();
        if (left <= 0) break;
        pollfd wait{ready[0], POLLIN, 0};
        if (poll(&wait, 1, left) <= 0) continue;
        ssize_t got = read(ready[0], number + have, sizeof number - 1 - have);
        if (got <= 0) break;  // the server ended without a display
        have += (size_t)got;
    }
    close(ready[0]);
    char* end = nullptr;
    long display = strtol(number, &end, 10);
    if (!memchr(number, '\n', have) || end == number || display < 0) {
        stopChildWithin(pid, SIGTERM, 5000);
        return false;
    }
    char name[24];
    snprintf(name, sizeof name, ":%ld", display);
    serverPid = pid;
    setenv("DISPLAY", name, 1);
    if (!displayAnswers()) {
        stopOwnXServer();
        return false;
    }
    static bool stopAtExit = false;
    if (!stopAtExit) atexit(stopOwnXServer);
    stopAtExit = true;
    return true;
}

bool ensureXDisplay() {
    // An X server resets when its last client leaves and refuses connections
    // meanwhile; a shared one (xvfb-run's) does so whenever the parallel tests
    // that use it happen to be between windows. A server of our own that
    // never resets does not depend on what the other tests are doing.
    return startOwnXServer() || displayAnswers();
}

void stopOwnXServer() {
    if (serverPid <= 0) return;
    stopChildWithin(serverPid, SIGTERM, 5000);
    serverPid = -1;
}
