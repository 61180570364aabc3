#include "xvfb_display.h"

#include <SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

bool startOwnXServer() {
    if (serverPid > 0) return true;  // DISPLAY already names it
    int fds[2];
    if (pipe(fds) != 0) return false;
    serverPid = fork();
    if (serverPid == 0) {
        close(fds[0]);
        char fd[16];
        snprintf(fd, sizeof fd, "%d", fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd, "-screen", "0", "1024x768x24", "-nolisten", "tcp", (char*)nullptr);
        _exit(127);
    }
    close(fds[1]);
    if (serverPid < 0) return false;
    // Xvfb writes the display number it took once it accepts connections.
    char number[16] = {0};
    ssize_t n = read(fds[0], number, sizeof number - 1);
    close(fds[0]);
    if (n <= 0) return false;
    number[strcspn(number, "\n")] = 0;
    char display[24];
    snprintf(display, sizeof display, ":%s", number);
    setenv("DISPLAY", display, 1);
    static bool stopAtExit = false;
    if (!stopAtExit) atexit(stopOwnXServer);
    stopAtExit = true;
    return displayAnswers();
}

bool ensureXDisplay() {
    if (displayAnswers()) return true;
    return startOwnXServer();
}

void stopOwnXServer() {
    if (serverPid <= 0) return;
    kill(serverPid, SIGTERM);
    waitpid(serverPid, nullptr, 0);
    serverPid = -1;
}
