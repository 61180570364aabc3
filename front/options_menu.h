#pragma once
// The options screen on F3, over every screen and for host and client: a
// row for each setting of the settings table that has a label (the name,
// the mouse, the key bindings, the picture and the sound), and a reset to
// the defaults. Every change applies at once and is saved: config.dat in its
// 47-byte layout, the rest in settings.txt.
// The command line's settings win for the run they were given to and never
// reach the files.
#include <cstdint>

#include "common/config_image.h"
#include "common/settings_table.h"

// Row r above the reset is the setting r of the settings table (the ones
// with a label lead it); the names of the rows other code steps to.
enum OptionRow : int32_t {
    OptName = SetPlayerName,
    OptSensitivity = SetMouseDegrees,
    OptInvertMouse = SetInvertMouse,
    OptFirstBinding = SetLookUp,  // the 18 bindings in config.dat's order, look up .. fire
    OptCrosshair = SetCrosshair,
    OptBlood = SetBlood,
    OptSound = SetSound,
    OptVolume = SetVolume,
    OptFullScreen = SetFullScreen,
    OptWindowScale = SetWindowScale,
    OptRenderScale = SetRenderScale,
    OptFieldOfView = SetFieldOfView,
    OptMaxFps = SetMaxFps,
    OptReset = settingRowCount,
    optionRowCount
};

struct OptionsMenu {
    int32_t open;
    int32_t row;        // the row under the selection
    int32_t capturing;  // waiting for the key of the selected binding
    char message[96];   // the last word of the screen ("" none)
    int32_t typing;     // the name is being typed
    char typed[24];     // the name as typed so far
};
extern OptionsMenu optionsMenu;

// config.dat as the file holds it: what the options change and save,
// without what this run's command line put over it.
extern uint8_t savedConfig[configSize];
extern const char* optionsConfigPath;  // "config.dat"

// After config.dat was read and before the command line is applied.
void keepSavedConfig();
// A name the player gave outside the screen (the network dialog's NAME):
// this run's and saved in config.dat. False when the file cannot be written.
bool keepPlayerName(const char* name);
// One tick: F3 opens and closes; in the open screen the arrows, Enter,
// Space, Escape and the left mouse button. True when the screen had the
// keys this tick (nothing else may act on them).
bool runOptionsMenu();

// The screen's rows: their words and where they are, for drawing and clicks.
constexpr int optionsRowTop = 46;
constexpr int optionsRowHeight = 13;
constexpr int optionsLabelX = 60;
constexpr int optionsValueX = 340;
constexpr int optionsValueEnd = 600;
const char* optionLabel(int32_t row);
void optionValue(int32_t row, char* out, int32_t size);
// The row at picture point (x, y), -1 none.
int32_t optionRowAt(int32_t x, int32_t y);

// The steps of the screen, also for tests.
void changeOption(int32_t row, int32_t step);  // -1 / +1 along the row's values
void activateOption(int32_t row);              // a switch turns, a binding waits for its key, reset resets
// The key with code 0..74 for the binding waited for: taken, swapped with
// the action that had it, or refused (Enter). Escape cancels instead.
void bindCapturedKey(int32_t code);
void cancelCapture();
// The name row: Enter (or a click) starts typing, the typed characters go
// in while they fit config.dat's 20 bytes, Backspace takes the last one
// back, Enter keeps the name (for this run's next join too) and Escape
// leaves the old one.
void typeNameKeys();
void resetOptions();
// Writes config.dat and settings.txt; false (and a message) on failure.
bool saveOptions();
