/*
 * Reports the host's state to the service manager. serviceStatusStep sends READY once the network
 * is up, and from then on formats the status about once a second and sends it only if it differs
 * from lastStatus. Watchdog pings go by the clock instead and do not wait for READY.
 */
#include "app/service_status.h"

#include <cstdio>
#include <cstring>

#include "common/game_state.h"
#include "common/units.h"
#include "match/host_bots.h"
#include "net/host_state.h"
#include "net/transport.h"
#include "platform/clock.h"
#include "platform/service_manager.h"
#include "world/mission_table.h"

namespace {

constexpr int32_t statusEveryTicks = 33;  // about a second

bool readySent = false;
bool closing = false;
char lastStatus[160];
int32_t statusCheckedAt = 0;
int64_t watchdogMicros = -1;  // -1: not read yet
uint32_t lastWatchdogMs = 0;

void sendStatus(const char* prefix, const char* status) {
    char state[224];
    // The protocol takes one assignment per line, so a prefix has to end in a line feed.
    snprintf(state, sizeof state, "%sSTATUS=%s", prefix, status);
    notifyServiceManager(state);
    snprintf(lastStatus, sizeof lastStatus, "%s", status);
}

void sendStatus(const char* prefix) {
    char status[sizeof lastStatus];
    formatServiceStatus(status, (int32_t)sizeof status);
    sendStatus(prefix, status);
}

}  // namespace

void formatServiceStatus(char* out, int32_t size) {
    int32_t people = 0;
    int32_t bots = 0;
    countAdmitted(&people, &bots);
    char where[96];
    if (gameState == Playing && validMission(currentMission)) {
        // Time that has run out reads as 0, never negative. At 30 ms a tick, 1000 remaining ticks
        // give 30 s.
        int32_t left = remainingTicks > 0 ? remainingTicks * tickMs / 1000 : 0;
        snprintf(where, sizeof where, "playing %d (%s), %d s left", (int)currentMission,
                 missionTable[currentMission].shortName, (int)left);
    } else {
        snprintf(where, sizeof where, "at the menu");
    }
    snprintf(out, (size_t)size, "%s%s, %d players, %d bots", closing ? "closing after the match: " : "", where,
             (int)people, (int)bots);
}

void serviceStatusStep() {
    if (!serviceManagerListens()) return;
    if (watchdogMicros < 0) watchdogMicros = serviceWatchdogMicros();
    if (!readySent && netState.load() == NetUp) {
        readySent = true;
        statusCheckedAt = frameCount;
        sendStatus("READY=1\n");
    }
    if (watchdogMicros > 0) {
        // Twice per interval, as the service manager's own library advises.
        uint32_t now = clockMs();
        // Half the interval, turned into milliseconds: 30000000 µs / 2000 = 15000 ms. An interval
        // under 2 ms would come out as 0 and is raised to 1.
        uint32_t every = (uint32_t)(watchdogMicros / 2000);
        if (every == 0) every = 1;
        // 0 stands for no ping yet, so the first goes out at once. The unsigned difference stays
        // right when the clock wraps.
        if (lastWatchdogMs == 0 || now - lastWatchdogMs >= every) {
            lastWatchdogMs = now;
            notifyServiceManager("WATCHDOG=1");
        }
    }
    if (!readySent || frameCount - statusCheckedAt < statusEveryTicks) return;
    statusCheckedAt = frameCount;
    char status[sizeof lastStatus];
    formatServiceStatus(status, (int32_t)sizeof status);
    if (strcmp(status, lastStatus) != 0) sendStatus("", status);
}

void tellServiceClosing() {
    closing = true;
    // Before READY only the flag is set, and the READY status then carries the closing words.
    if (readySent) sendStatus("");
}

void tellServiceStopping() {
    if (serviceManagerListens()) notifyServiceManager("STOPPING=1");
}
