#include "app/front_end.h"

#include <cstring>

#include "common/input_state.h"
#include "platform/clock.h"

namespace {
bool no() { return false; }
void nothing() {}
bool onlyHeadless(bool headless) { return headless; }
bool noWindow(const CommandLine&, bool) { return false; }
bool yes() { return true; }
// The keys as a run without a window has them: none down, none before.
bool noKeys() {
    // Copy first, then clear: the other order would lose the last sample and leave both arrays
    // zero.
    memcpy(keysBefore, keysNow, sizeof keysNow);
    memset(keysNow, 0, sizeof keysNow);
    return false;
}
void noKeysTaken(bool) {}
bool notThePlayers(bool) { return false; }
void nothingDrawn(bool) {}
void sleepTo(uint32_t deadline) { sleepUntilMs(deadline, false); }
}  // namespace

// Entries must keep the field order of FrontEnd; one left out would be a null pointer.
const FrontEnd noFrontEnd = {
    .hasWindow = no,
    .settingsRead = nothing,
    .startPlatform = onlyHeadless,
    .runDialog = nothing,
    .openWindow = noWindow,
    .closeWindow = nothing,
    .startDevices = yes,
    .stopDevices = nothing,
    .stopPlatform = nothing,
    .pumpEvent = no,
    .readKeys = noKeys,
    .takeKeys = noKeysTaken,
    .menuInput = nothing,
    .playerHasKeys = notThePlayers,
    .steerLocalHuman = nothing,
    .endTick = nothingDrawn,
    .waitIdle = sleepTo,
    .reportRun = nothing,
};

// A copy, so changing its entries leaves noFrontEnd intact.
FrontEnd frontEnd = noFrontEnd;
