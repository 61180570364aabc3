/*
 * Turns the host's notices into a countdown that a player's side can show. The formatters and
 * readClockNotice share the same wordings, so a change to one needs the same change in the other.
 * A limits notice only stores the limit; startShownClock then copies it into the running count,
 * which runShownClock lowers tick by tick.
 */
#include "net/match_clock_view.h"

#include <cstdio>
#include <cstring>

#include "common/units.h"

int32_t knownTimeLimitTicks = -1;
int32_t shownRemainingTicks = -1;

namespace {

// Seconds as the host counts them into ticks (150 s is 5000 ticks).
int32_t secondsToTicks(int32_t seconds) { return seconds * 1000 / tickMs; }

}  // namespace

void formatLimitsNotice(char* out, int32_t size, int32_t players, int32_t limitSeconds) {
    snprintf(out, (size_t)size, "max players:%d / time limit:%dsec", (int)players, (int)limitSeconds);
}

void formatRemainingNotice(char* out, int32_t size, int32_t seconds) {
    snprintf(out, (size_t)size, "time remaining: %dsec", (int)seconds);
}

void readClockNotice(const char* text) {
    int32_t players = 0, seconds = 0;
    char tail[4] = "";
    // tail catches words after "sec": "time limit:150sec left" converts three items instead of two
    // and is not taken.
    if (sscanf(text, "max players:%d / time limit:%dsec%3s", &players, &seconds, tail) == 2) {
        if (seconds >= 0 && seconds <= 3600) knownTimeLimitTicks = secondsToTicks(seconds);
        return;
    }
    if (sscanf(text, "time remaining: %dsec%3s", &seconds, tail) == 1) {
        if (seconds >= 0 && seconds <= 3600) shownRemainingTicks = secondsToTicks(seconds);
        return;
    }
    if (strcmp(text, "time is up!") == 0) shownRemainingTicks = 0;
}

void startShownClock() { shownRemainingTicks = knownTimeLimitTicks; }

int32_t shownClockHeld = 0;

void runShownClock() {
    if (shownClockHeld) return;
    if (shownRemainingTicks > 0) shownRemainingTicks -= 1;
}

void forgetShownClock() {
    knownTimeLimitTicks = -1;
    shownRemainingTicks = -1;
}
