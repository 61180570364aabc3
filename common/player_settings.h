#pragma once
// The player's settings config.dat has no room for, kept in a small text
// file of their own beside it ("settings.txt"): the sound volume and the
// window scale. One "name value" line each; lines it does not know are
// left alone on reading and dropped on writing.
#include <cstdint>

constexpr const char* playerSettingsFile = "settings.txt";

extern int32_t soundVolume;  // 0..100 %, scales every volume the game plays at
extern int32_t windowScale;  // 1..8, the windowed picture's size

// Reads the file; a missing file or a bad value keeps the defaults (100, 1)
// of what it names. False when the file could not be opened.
bool readPlayerSettings(const char* path);
// Writes the file whole (a temporary file renamed over it); false on failure.
bool writePlayerSettings(const char* path);
void defaultPlayerSettings();
