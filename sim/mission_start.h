#pragma once
// Turning the current mission into a running one, and the map checksum.
#include <cstdint>

#include "sim/characters.h"

// Empties every world table, loads the block and point files of
// currentMission, the sky, places the points and loads the skins.
// A currentMission outside the table only empties the tables.
void startMission();
// Block part plus the point file's checksum, wrapping at 16 bits.
int16_t computeMapChecksum();

// The loading and placing part of startMission for any mission directory
// (with trailing slash) and base name; the map tools use it directly.
void startMissionAt(const char* directory, const char* baseName);
int16_t computeMapChecksumAt(const char* directory, const char* baseName);
// Places the humans, ground weapons and articles of the loaded point table.
void placeMissionPoints();

// For each of the 30 skins, the texture-table entry (20..29) holding it, or -1.
constexpr int skinEntryFirst = 20;
constexpr int skinEntryCount = 10;
extern int32_t skinTextureEntry[skinCount];
