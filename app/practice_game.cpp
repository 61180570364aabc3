/*
 * Runs a dedicated copy of this program as a child and points the client's address settings at it.
 * startOn launches the child and polls its port; when that fails, startPracticeHost tries again
 * with a newly picked port. hostPid is the shared state: 0 means there is no child to stop.
 */
#include "app/practice_game.h"

#include <cstdio>
#include <ctime>

#include "common/network_settings.h"
#include "platform/child_process.h"
#include "platform/loopback_port.h"

namespace {

int32_t hostPid = 0;
// A port picked free may be taken again before the host binds it: a few tries.
constexpr int32_t startAttempts = 3;
// How long a host has to come up; loading the mission list and the models'
// sizes takes well under a second.
constexpr int32_t listenWaitMs = 10000;
constexpr int32_t hostShutdownMs = 3000;

// Splits the time for nanosleep: 1500 ms becomes 1 s and 500000000 ns. A signal may cut it short,
// which only brings the next poll forward.
void pause(int32_t ms) {
    timespec t = {ms / 1000, (long)(ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

// Starts one host on port; true once it accepts connections.
bool startOn(int32_t port, const char* dataDir) {
    char portText[16], bots[16], players[16], skill[16], mission[16];
    snprintf(portText, sizeof portText, "%d", (int)port);
    snprintf(bots, sizeof bots, "%d", (int)practiceBots);
    // One seat more than the bots, for the person joining: 5 bots give 6.
    snprintf(players, sizeof players, "%d", (int)(practiceBots + 1));
    snprintf(skill, sizeof skill, "%d", (int)practiceSkill);
    snprintf(mission, sizeof mission, "%d", (int)practiceMission);
    const char* path = ownProgramPath();
    // Holds the 11 fixed words, two optional pairs and the closing null, 16 at most.
    const char* argv[20];
    int32_t n = 0;
    for (const char* word : {path, "--dedicated", "--practice-host", "--port", (const char*)portText, "--bots",
                             (const char*)bots, "--max-players", (const char*)players, "--bot-skill",
                             (const char*)skill})
        argv[n++] = word;
    if (practiceMission >= 0) {
        argv[n++] = "--mission";
        argv[n++] = mission;
    }
    if (dataDir && dataDir[0]) {
        argv[n++] = "--data";
        argv[n++] = dataDir;
    }
    argv[n] = nullptr;
    hostPid = startChildProcess(path, argv);
    if (hostPid <= 0) {
        hostPid = 0;
        return false;
    }
    // Counts 50 ms a round whatever the probe itself takes, so the real wait can exceed
    // listenWaitMs.
    for (int32_t waited = 0; waited < listenWaitMs; waited += 50) {
        if (loopbackPortAccepts(port, 50)) return true;
        // A child that has already exited ends the wait early, leaving the caller time for another
        // port.
        if (!childRunning(hostPid)) {
            hostPid = 0;
            return false;
        }
        pause(50);
    }
    endPracticeHost();
    return false;
}

}  // namespace

bool startPracticeHost(const char* dataDir) {
    for (int32_t attempt = 0; attempt < startAttempts; attempt++) {
        int32_t port = freeLoopbackTcpPort();
        if (port <= 0 || port > 65535) break;
        if (startOn(port, dataDir)) {
            snprintf(serverAddress, sizeof serverAddress, "127.0.0.1");
            snprintf(serverPortText, sizeof serverPortText, "%d", (int)(port & 0xFFFF));
            return true;
        }
    }
    fprintf(stderr, "korvane: practice: the game's own host could not be started\n");
    return false;
}

void endPracticeHost() {
    if (hostPid <= 0) return;
    endChildProcesses(&hostPid, 1, hostShutdownMs);
    hostPid = 0;
}

int32_t practiceHostProcess() { return hostPid; }
