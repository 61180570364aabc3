#include "xvfb_display.h"

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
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
bool startOwnXServer() { return startOwnXServerOfSize(1024, 768); }

bool startOwnXServerOfSize(int width, int height) {
    if (serverPid > 0) return true;  // DISPLAY already names it
    char screen[32];
    snprintf(screen, sizeof screen, "%dx%dx24", width, height);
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
        execlp("Xvfb", "Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset",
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

namespace {

pid_t managerPid = -1;

// The root window names a window manager's check window once it runs (EWMH).
bool windowManagerAnswers() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    bool found = false;
    if (check != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format,
                               &count, &after, &data) == Success)
            found = type == XA_WINDOW && count == 1;
        if (data) XFree(data);
    }
    XCloseDisplay(display);
    return found;
}

void stopWindowManager() {
    if (managerPid <= 0) return;
    stopChildWithin(managerPid, SIGTERM, 5000);
    managerPid = -1;
}

}  // namespace

bool startWindowManager() {
    if (managerPid > 0) return true;
    pid_t pid = fork();
    if (pid == 0) {
        int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) {
            dup2(devNull, 1);
            dup2(devNull, 2);
        }
        execlp("matchbox-window-manager", "matchbox-window-manager", "-use_titlebar", "no", (char*)nullptr);
        _exit(127);
    }
    if (pid < 0) return false;
    managerPid = pid;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!windowManagerAnswers()) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid || std::chrono::steady_clock::now() >= until) {
            managerPid = -1;
            stopChildWithin(pid, SIGTERM, 1000);
            return false;
        }
        usleep(20000);
    }
    return true;
}

void stopOwnXServer() {
    stopWindowManager();
    if (serverPid <= 0) return;
    stopChildWithin(serverPid, SIGTERM, 5000);
    serverPid = -1;
}
