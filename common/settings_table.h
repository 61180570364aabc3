#pragma once
// Every setting of the player, each written down once: its name, where it is
// kept (a byte offset of config.dat, or a line of settings.txt and the
// variable the game reads it from), what it may hold, its default and its
// row on the options screen. The game's reading and writing of both files,
// the options screen and korvane-config all work from this table.
#include <cstdint>

#include "common/config_image.h"
#include "common/player_settings.h"

enum SettingKind : uint8_t {
    SettingKey,      // config.dat byte: a key code 0..74 (keyTable), named by its key
    SettingByte,     // config.dat byte: a whole number low..high
    SettingSwitch,   // config.dat byte: 0 off, anything else on
    SettingStyle,    // config.dat byte low..high; its first values are the styles its words name,
                     // every higher one the last of them
    SettingText,     // config.dat bytes: NUL-terminated text of at most high bytes
    SettingWhole,    // settings.txt: a whole number low..high
    SettingGrid,     // settings.txt: a whole number low..high on the steps of `step` from low
    SettingDecimal,  // settings.txt: a decimal number low..high
};

// Where a setting lives: a config.dat offset, or the variable of its settings.txt line.
struct SettingPlace {
    int32_t offset;  // -1: a settings.txt line
    int32_t* whole;
    float* decimal;
};
constexpr SettingPlace placeOf(int32_t offset) { return {offset, nullptr, nullptr}; }
constexpr SettingPlace placeOf(int32_t* variable) { return {-1, variable, nullptr}; }
constexpr SettingPlace placeOf(float* variable) { return {-1, nullptr, variable}; }

struct SettingDefault {
    double number;
    const char* text;    // a SettingText's
    int32_t fromOffset;  // >= 0: a settings.txt line whose default is this config.dat byte x factor,
    double factor;       // and which sets that byte to its nearest value in turn
};
constexpr SettingDefault byDefault(int value) { return {(double)value, "", -1, 0.0}; }
constexpr SettingDefault byDefault(double value) { return {value, "", -1, 0.0}; }
constexpr SettingDefault byDefault(const char* text) { return {0.0, text, -1, 0.0}; }
constexpr SettingDefault byDefault(SettingDefault d) { return d; }
constexpr SettingDefault fromConfigByte(int32_t offset, double factor) { return {0.0, "", offset, factor}; }

// X(id, name, place, kind, low, high, step, default, label, shown)
//   name: korvane-config's word for it, and its key in settings.txt
//   place: the CfgXxx offset in config.dat, or &variable for a settings.txt line
//   step: one step of the options screen's arrows
//   label: its row on the options screen, "" none; the rows come in this order,
//          every setting with a row before every one without
//   shown: what follows its number on the options screen, and after a '|' the word
//          shown (and read) for its lowest value; or a style's words ('|' between)
#define KORVANE_SETTINGS(X)                                                                                    \
    X(MouseDegrees, "mouse_sensitivity", &mouseDegreesPerCount, SettingDecimal, 0, 10, 0.05,                     \
      fromConfigByte(CfgMouseSensitivity, 0.01), "MOUSE SENSITIVITY", " DEG/COUNT")                               \
    X(InvertMouse, "invert-mouse", CfgInvertMouse, SettingSwitch, 0, 1, 1, 0, "INVERT MOUSE", "")                \
    X(LookUp, "look-up", CfgLookUp, SettingKey, 0, 74, 1, 0, "LOOK UP", "")                                      \
    X(LookDown, "look-down", CfgLookDown, SettingKey, 0, 74, 1, 1, "LOOK DOWN", "")                              \
    X(TurnLeft, "turn-left", CfgTurnLeft, SettingKey, 0, 74, 1, 2, "TURN LEFT", "")                              \
    X(TurnRight, "turn-right", CfgTurnRight, SettingKey, 0, 74, 1, 3, "TURN RIGHT", "")                          \
    X(Forward, "forward", CfgForward, SettingKey, 0, 74, 1, 54, "FORWARD", "")                  /* W */          \
    X(Backward, "backward", CfgBackward, SettingKey, 0, 74, 1, 50, "BACKWARD", "")              /* S */          \
    X(StrafeLeft, "strafe-left", CfgStrafeLeft, SettingKey, 0, 74, 1, 32, "STRAFE LEFT", "")    /* A */          \
    X(StrafeRight, "strafe-right", CfgStrafeRight, SettingKey, 0, 74, 1, 35, "STRAFE RIGHT", "") /* D */         \
    X(Walk, "walk", CfgWalk, SettingKey, 0, 74, 1, 20, "WALK", "")                              /* Shift */      \
    X(Jump, "jump", CfgJump, SettingKey, 0, 74, 1, 17, "JUMP", "")                              /* Space */      \
    X(Reload, "reload", CfgReload, SettingKey, 0, 74, 1, 49, "RELOAD", "")                      /* R */          \
    X(DropWeapon, "drop-weapon", CfgDropWeapon, SettingKey, 0, 74, 1, 38, "DROP WEAPON", "")    /* G */          \
    X(Zoom, "zoom", CfgZoom, SettingKey, 0, 74, 1, 19, "ZOOM", "")                              /* right button */ \
    X(SwitchMode, "switch-mode", CfgSwitchMode, SettingKey, 0, 74, 1, 55, "SWITCH MODE", "")    /* X */          \
    X(ChangeWeapon, "change-weapon", CfgChangeWeapon, SettingKey, 0, 74, 1, 48, "CHANGE WEAPON", "") /* Q */     \
    X(FirstWeapon, "first-weapon", CfgFirstWeapon, SettingKey, 0, 74, 1, 23, "FIRST WEAPON", "")     /* 1 */     \
    X(SecondWeapon, "second-weapon", CfgSecondWeapon, SettingKey, 0, 74, 1, 24, "SECOND WEAPON", "") /* 2 */     \
    X(Fire, "fire", CfgFire, SettingKey, 0, 74, 1, 18, "FIRE", "")                              /* left button */ \
    X(Crosshair, "crosshair", CfgCrosshair, SettingStyle, 0, 255, 1, 0, "CROSSHAIR", "BRACKETS|SMALL|NONE")     \
    X(Blood, "blood", CfgBlood, SettingSwitch, 0, 1, 1, 1, "BLOOD", "")                                          \
    X(Sound, "sound", CfgSound, SettingSwitch, 0, 1, 1, 1, "SOUND", "")                                          \
    X(Volume, "volume", &soundVolume, SettingWhole, 0, 100, 10, 100, "VOLUME", "%")                              \
    X(FullScreen, "full-screen", CfgFullScreen, SettingSwitch, 0, 1, 1, 0, "FULL SCREEN", "")                    \
    X(WindowScale, "scale", &windowScale, SettingWhole, 1, 8, 1, 1, "WINDOW SCALE", "x")                         \
    X(RenderScale, "render_scale", &renderScale, SettingGrid, 50, 100, 25, 100, "RENDER SCALE", "%")             \
    /* 65 degrees upright at 4:3 */                                                                              \
    X(FieldOfView, "fov", &fieldOfViewDegrees, SettingDecimal, 60, 110, 1, 80.690943752819109, "FIELD OF VIEW",   \
      " DEG AT 4:3")                                                                                             \
    X(MaxFps, "max_fps", &maxFramesPerSecond, SettingWhole, 0, 1000, 30, 0, "MAX FPS", "|DISPLAY")               \
    X(PlayerName, "name", CfgPlayerName, SettingText, 0, 20, 1, "Player", "NAME", "")                            \
    X(MouseSensitivity, "sensitivity", CfgMouseSensitivity, SettingByte, 0, 255, 5, 25, "", "")                  \
    X(Brightness, "brightness", CfgBrightness, SettingByte, 0, 255, 1, 0, "", "")                                \
    X(FrameSkip, "frame-skip", CfgFrameSkip, SettingSwitch, 0, 1, 1, 0, "", "")

enum SettingId : int32_t {
#define KORVANE_SETTING_ID(id, ...) Set##id,
    KORVANE_SETTINGS(KORVANE_SETTING_ID)
#undef KORVANE_SETTING_ID
    settingCount
};

struct Setting {
    const char* name;
    SettingPlace place;
    SettingKind kind;
    double low, high, step;
    SettingDefault fallback;
    const char* label;
    const char* shown;
};
extern const Setting settingsTable[settingCount];

inline const Setting& setting(int32_t id) { return settingsTable[id]; }
inline bool inConfigDat(const Setting& s) { return s.place.offset >= 0; }

// Each setting's default, for the variables' first values.
constexpr SettingDefault settingDefaults[settingCount] = {
#define KORVANE_SETTING_DEFAULT(id, name, place, kind, low, high, step, fallback, label, shown) byDefault(fallback),
    KORVANE_SETTINGS(KORVANE_SETTING_DEFAULT)
#undef KORVANE_SETTING_DEFAULT
};

// The rows of the options screen: the settings with a label, which lead the table.
namespace settings_rows {
constexpr const char* labels[settingCount] = {
#define KORVANE_SETTING_LABEL(id, name, place, kind, low, high, step, fallback, label, shown) label,
    KORVANE_SETTINGS(KORVANE_SETTING_LABEL)
#undef KORVANE_SETTING_LABEL
};
constexpr int32_t count() {
    int32_t n = 0;
    while (n < settingCount && labels[n][0]) n++;
    return n;
}
constexpr bool noneAfter(int32_t n) {
    for (int32_t i = n; i < settingCount; i++)
        if (labels[i][0]) return false;
    return true;
}
}  // namespace settings_rows
constexpr int32_t settingRowCount = settings_rows::count();
static_assert(settings_rows::noneAfter(settingRowCount), "the settings with a row come first");

// The setting whose name matches (case, spaces, '-' and '_' ignored), or null.
const Setting* findSetting(const char* name);
// The settings.txt line's setting with exactly this key, or null.
const Setting* findSettingsTextLine(const char* key);
// The key code whose name matches (as above), or -1.
int32_t findKeyCode(const char* name);

// A setting's value: a config.dat one from the image, a settings.txt one
// from its variable. Not for a SettingText.
double settingValue(const Setting& s, const uint8_t image[configSize]);
void setSettingValue(const Setting& s, uint8_t image[configSize], double value);
// What a setting holds when nothing says otherwise (a line that follows a
// config.dat byte: that byte of the image x its factor).
double settingDefault(const Setting& s, const uint8_t image[configSize]);
// Sets a setting and what follows it: a line that follows a byte and that
// byte take each other's value (the byte the nearest it can hold).
void changeSetting(const Setting& s, uint8_t image[configSize], double value);
void setSettingText(const Setting& s, uint8_t image[configSize], const char* text);
// The value a setting steps to by one of its steps in direction -1 / +1,
// stopping at either end (a style goes round its words).
double steppedSettingValue(const Setting& s, double value, int32_t direction);
int32_t styleCount(const Setting& s);
// A number's unit on the options screen (the first so many bytes of shown),
// and the word for its lowest value ("" none).
int32_t settingUnitLength(const Setting& s);
const char* settingLowWord(const Setting& s);
// The word of style number index (cut at the '|'), into out.
void styleWord(const Setting& s, int32_t index, char* out, int32_t size);

// Reads a value as the files and korvane-config write it: a key's name, on
// or off, a number (trailing blanks allowed) within the setting's range.
// False when it is none of what the setting may hold.
bool parseSettingValue(const Setting& s, const char* text, double* out);
// Writes a value the way parseSettingValue reads it.
void formatSettingValue(const Setting& s, double value, char* out, int32_t size);
