#pragma once
// The match clock as a player sees it. The host alone runs the clock; a
// client learns the time limit from the host's welcome notice, starts its
// own count at MissionStart and sets it right by the host's "time
// remaining" and "time is up!" notices, so no message of the protocol changes.
#include <cstdint>

extern int32_t knownTimeLimitTicks;  // -1 until the host has said it
extern int32_t shownRemainingTicks;  // -1 when there is no clock to show

// The host's notices about its clock, in the words readClockNotice takes:
// the limits a joining player is told, and the time left in the match.
void formatLimitsNotice(char* out, int32_t size, int32_t players, int32_t limitSeconds);
void formatRemainingNotice(char* out, int32_t size, int32_t seconds);
// A notice from the host: takes what it says about the clock, if anything.
void readClockNotice(const char* text);
// MissionStart: the count begins at the time limit, when known.
void startShownClock();
// One tick of a match; none while the clock is held.
void runShownClock();
// A paused playback holds the clock it shows, as it holds the match.
extern int32_t shownClockHeld;
// A new connection: nothing is known of the next host's clock.
void forgetShownClock();
