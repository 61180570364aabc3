#pragma once
// The player's settings config.dat has no room for, kept in a small text
// file of their own beside it ("settings.txt"), one "name value" line each
// (the lines and what they may hold are in common/settings_table.h); lines
// it does not know are left alone on reading and dropped on writing.
#include <cstdint>

constexpr const char* playerSettingsFile = "settings.txt";

extern int32_t soundVolume;  // 0..100 %, scales every volume the game plays at
extern int32_t windowScale;  // 1..8, the windowed picture's size
// 50, 75 or 100: the 3D scene's size in % of the 640 x 480 picture, drawn
// smaller and scaled up for a slow (software) OpenGL
extern int32_t renderScale;
// The view's turn per count of mouse motion, in degrees (0.6 of it zoomed);
// without its line, config.dat's sensitivity byte x 0.01
extern float mouseDegreesPerCount;
// The 3D view's horizontal angle at 4:3, in degrees; a wider picture keeps
// the vertical angle this makes
extern float fieldOfViewDegrees;
extern int32_t maxFramesPerSecond;  // the most frames drawn in a second; 0 the display's refresh rate

// Reads the file, after config.dat (a line's default may come from it); a
// missing file, a missing line or a bad value keeps the default of what it
// names. False when the file could not be opened.
bool readPlayerSettings(const char* path);
// Writes the file whole (see common/file_replace.h); false on failure.
bool writePlayerSettings(const char* path);
void defaultPlayerSettings();
// True when the file read last had a good line for the setting (a SettingId):
// the player chose it, or a start before did.
bool playerSettingRead(int32_t id);
