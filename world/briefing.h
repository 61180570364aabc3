#pragma once
// The briefing file: its only effect is the sky number (and that it exists).
#include <cstddef>
#include <cstdint>

extern int32_t skyNumber;  // 0 means no sky

// Switches to Briefing, saves the menu scroll and reads the sky number of
// currentMission's briefing. An unopenable file shows "briefing data open
// failed" and clears running; the sky number is kept then.
void loadBriefing();
// The sky number a briefing's bytes give: the byte after the second line feed
// minus '0', or 0 when the file ends first.
int parseBriefingSky(const uint8_t* data, size_t size);
