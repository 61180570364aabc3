#pragma once
// The 47-byte configuration image read from config.dat at start-up.
#include <cstdint>

constexpr int configSize = 47;
extern uint8_t configImage[configSize];

// Offsets of the fields; offsets 0..17 are key codes (index into keyTable).
// What each may hold, its default and its name are in common/settings_table.h.
enum ConfigField : int {
    CfgLookUp = 0, CfgLookDown, CfgTurnLeft, CfgTurnRight, CfgForward, CfgBackward,
    CfgStrafeLeft, CfgStrafeRight, CfgWalk, CfgJump, CfgReload, CfgDropWeapon,
    CfgZoom, CfgSwitchMode, CfgChangeWeapon, CfgFirstWeapon, CfgSecondWeapon, CfgFire,
    CfgMouseSensitivity = 18, CfgFullScreen, CfgSound, CfgBlood, CfgBrightness,
    CfgInvertMouse, CfgFrameSkip, CfgCrosshair,
    CfgPlayerName = 26,  // 21 bytes, NUL-terminated, at most 20 characters
};

constexpr int keyTableSize = 75;
// Virtual-key code of each configurable key code 0..74.
extern const uint8_t keyTable[keyTableSize];

// Virtual key bound to a configuration key field, or 0 when the code names no key.
uint8_t boundKey(int field);
// The settings a fresh config.dat holds (korvane-config init writes them):
// W A S D, mouse look, sound and blood on, the name "Player".
void defaultConfig(uint8_t image[configSize]);
// Reads up to configSize bytes of path into image; the rest stays 0 and the
// name always ends at the last byte. False when the file cannot be opened.
bool loadConfigImage(const char* path, uint8_t image[configSize]);
// Writes the image as config.dat whole (see common/file_replace.h).
bool saveConfigImage(const char* path, const uint8_t image[configSize]);
inline bool configFlag(int field) { return configImage[field] != 0; }
inline const char* configPlayerName() { return (const char*)&configImage[CfgPlayerName]; }
// The sound switch; cleared for the rest of the run when the sound library fails.
inline bool soundOn() { return configImage[CfgSound] != 0; }
