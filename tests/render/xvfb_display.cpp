#include "xvfb_display.h"

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

// One try at starting Xvfb on display `number`; true once it accepts connections.
static bool launchXvfb(int number) {
    char display[24];
    snprintf(display, sizeof display, ":%d", number);
    char lock[64];
    snprintf(lock, sizeof lock, "/tmp/.X%d-lock", number);
    if (access(lock, F_OK) == 0) return false;  // taken
    pid_t pid = fork();
    if (pid == 0) {
        int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) {
            dup2(devNull, 1);
            dup2(devNull, 2);
        }
        execlp("Xvfb", "Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp", (char*)nullptr);
        _exit(127);
    }
    if (pid < 0) return false;
    char socketPath[64];
    snprintf(socketPath, sizeof socketPath, "/tmp/.X11-unix/X%d", number);
    for (int i = 0; i < 200; i++) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return false;  // lost the number to another server
        if (access(socketPath, F_OK) == 0) {
            serverPid = pid;
            setenv("DISPLAY", display, 1);
            if (displayAnswers()) return true;
            stopChildWithin(pid, SIGTERM, 5000);
            serverPid = -1;
            return false;
        }
        usleep(20000);
    }
    stopChildWithin(pid, SIGTERM, 5000);
    return false;
}

bool startOwnXServer() {
    if (serverPid > 0) return true;  // DISPLAY already names it
    // Parallel tests each take a display number of their own; one that is
    // taken meanwhile is simply passed over.
    bool started = false;
    for (int attempt = 0; attempt < 20 && !started; attempt++)
        started = launchXvfb(200 + (int)((getpid() * 7919L + attempt * 104729L) % 700));
    if (!started) return false;
    static bool stopAtExit = false;
    if (!stopAtExit) atexit(stopOwnXServer);
    stopAtExit = true;
    return true;
}

bool ensureXDisplay() {
    if (displayAnswers()) return true;
    return startOwnXServer();
}

void stopOwnXServer() {
    if (serverPid <= 0) return;
    stopChildWithin(serverPid, SIGTERM, 5000);
    serverPid = -1;
}
