// The dedicated server's console: every line on standard input runs as if
// the host had typed it into the chat line; "quit" and "start N" are the
// console's own. Standard input is polled, so the tick never waits for it.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chat/chat_line.h"
#include "chat/commands.h"
#include "chat/server_console.h"
#include "common/game_state.h"
#include "net/session.h"
#include "world/mission_table.h"

namespace {

constexpr int32_t consoleLineMax = 255;
constexpr int32_t consoleReadsPerTick = 8;

char consoleLine[consoleLineMax + 1];
int32_t consoleLength = 0;
bool consoleOverlong = false;  // the line being read is cut; its rest is dropped
bool consoleEnded = false;

// "start N": N must be a mission number and the host at its mission menu.
void startCommand(const char* argument) {
    char* end = nullptr;
    long mission = strtol(argument, &end, 10);
    if (end == argument || *end != '\0' || !validMission((int)mission)) {
        printf("start needs a mission number 0..%d\n", missionCount - 1);
        fflush(stdout);
        return;
    }
    if (gameState != MissionSelect) {
        printf("start works at the mission menu only\n");
        fflush(stdout);
        return;
    }
    currentMission = (int32_t)mission;
    startMatch();
}

void runConsoleLine(const char* line) {
    if (!strcmp(line, "quit")) {
        running = 0;
        return;
    }
    if (!strncmp(line, "start ", 6)) {
        startCommand(line + 6);
        return;
    }
    setChatText(line);
    chatOpen = 0;
    runCommand();
    // The console has no line to keep open ("say" alone).
    chatOpen = 0;
    emptyChatLine();
}

void consoleByte(char c) {
    if (c == '\n') {
        consoleLine[consoleLength] = '\0';
        if (consoleOverlong) fprintf(stderr, "console: line longer than %d characters cut\n", consoleLineMax);
        runConsoleLine(consoleLine);
        consoleLength = 0;
        consoleOverlong = false;
        return;
    }
    if (c == '\r') return;
    if (consoleLength < consoleLineMax)
        consoleLine[consoleLength++] = c;
    else
        consoleOverlong = true;
}

}  // namespace

void pollServerConsole() {
    for (int32_t reads = 0; reads < consoleReadsPerTick && !consoleEnded && running; reads++) {
        pollfd input{0, POLLIN, 0};
        if (poll(&input, 1, 0) <= 0) return;
        if (input.revents & POLLNVAL) {
            consoleEnded = true;
            return;
        }
        char chunk[256];
        ssize_t n = read(0, chunk, sizeof chunk);
        if (n < 0) {
            if (errno != EAGAIN && errno != EINTR) consoleEnded = true;
            return;
        }
        // End of input leaves the server running: it is then run by nobody's
        // console but still serves its players.
        if (n == 0) {
            consoleEnded = true;
            if (consoleLength > 0) consoleByte('\n');
            return;
        }
        for (ssize_t i = 0; i < n && running; i++) consoleByte(chunk[i]);
    }
}
