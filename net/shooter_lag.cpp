#include "net/shooter_lag.h"

#include "common/units.h"
#include "net/host_state.h"
#include "net/session_table.h"
#include "sim/human.h"
#include "sim/shooter_view.h"

void notePingMeasured(int32_t c, int32_t ms) {
    if (c < 0 || c >= connectionSlotCount) return;
    // A clock that went backwards or a Pong for a ping long given up on says nothing.
    if (ms < 0 || ms > 10000) return;
    HostConnection& hc = hostConnections[c];
    if (hc.pingAverage < 0.0f)
        hc.pingAverage = (float)ms;
    else
        hc.pingAverage += ((float)ms - hc.pingAverage) * pingWeight;
}

void forgetPings(int32_t c) {
    if (c < 0 || c >= connectionSlotCount) return;
    hostConnections[c].pingAverage = -1.0f;
}

void updateShooterViews() {
    for (float& t : shooterViewTicks) t = 0.0f;
    for (int32_t c = 0; c < sessionCount; c++) {
        if (!sessionTable[c].active) continue;
        const HostConnection& hc = hostConnections[c];
        // Until the first Pong nothing is known, and the bullets meet the bodies as they are.
        if (hc.pingAverage < 0.0f) continue;
        int32_t h = entryHuman(c);
        if (h < 0 || humans[h].controller != c) continue;
        shooterViewTicks[h] = (hc.pingAverage + (float)tickMs) / (float)tickMs;
    }
}
