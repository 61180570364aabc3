/*
 * Runs the settings screen: one call of runOptionsMenu per tick turns keys and clicks into
 * changeOption, activateOption or, while a key is being captured, bindCapturedKey. Most settings
 * are bytes held twice, in configImage for this run and in savedConfig for the file, and setField
 * writes both; volume, window scale and render scale are plain variables outside them. Each
 * accepted change ends in saveOptions. keepSavedConfig has to run before the first change, since
 * saveOptions writes savedConfig whole.
 */
#include "app/options_menu.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "common/game_state.h"
#include "common/input_state.h"
#include "common/key_names.h"
#include "common/player_settings.h"
#include "platform/window.h"
#include "sound/sound.h"

OptionsMenu optionsMenu;
// The bytes saveOptions writes, kept apart from configImage so that sound switched off for this
// run alone is not written back as the player's choice.
uint8_t savedConfig[configSize];
const char* optionsConfigPath = "config.dat";

namespace {

constexpr int32_t bindingCount = 18;
constexpr int32_t enterKeyCode = 15;  // Enter opens and sends the chat line
constexpr int32_t sensitivityStep = 5;
constexpr int32_t volumeStep = 10;
constexpr int32_t renderScaleCount = 3;
constexpr int32_t renderScales[renderScaleCount] = {50, 75, 100};  // % of the picture

// Index i labels row OptFirstBinding + i and config byte i alike, so the labels, the rows and the
// binding bytes have to keep the same order.
const char* const bindingLabels[bindingCount] = {
    "LOOK UP",   "LOOK DOWN",   "TURN LEFT",     "TURN RIGHT",   "FORWARD",      "BACKWARD",
    "STRAFE LEFT", "STRAFE RIGHT", "WALK",        "JUMP",         "RELOAD",       "DROP WEAPON",
    "ZOOM",      "SWITCH MODE", "CHANGE WEAPON", "FIRST WEAPON", "SECOND WEAPON", "FIRE",
};

bool isBinding(int32_t row) { return row >= OptFirstBinding && row < OptFirstBinding + bindingCount; }

void say(const char* text) { snprintf(optionsMenu.message, sizeof optionsMenu.message, "%s", text); }

// A field changes for this run and in what is saved alike.
void setField(int32_t field, uint8_t value) {
    configImage[field] = value;
    savedConfig[field] = value;
}

void setSwitch(int32_t field, bool on) { setField(field, on ? 1 : 0); }

int32_t clampTo(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

// The render scale one step along 50, 75, 100, stopping at either end.
int32_t steppedRenderScale(int32_t step) {
    // Finds the first entry not below the current scale, so a value between two entries counts as
    // the upper one: 60 is taken as 75, from where a step of -1 gives 50 and +1 gives 100.
    int32_t at = 0;
    while (at < renderScaleCount - 1 && renderScale > renderScales[at]) at++;
    return renderScales[clampTo(at + step, 0, renderScaleCount - 1)];
}

void applySound(bool on) {
    // Stored before the start is tried, so that a failed start can turn the running switch off
    // without this line undoing it.
    setSwitch(CfgSound, on);
    // A library that never started (sound was off at start-up) starts now;
    // if it cannot, the switch goes off for this run as at start-up, and the
    // file keeps what the player asked for.
    if (on && soundLibraryLoaded() && !soundStarted()) initSound();
}

// Writes the key's name in capitals, cut to size - 1 characters.
void keyName(int32_t code, char* out, int32_t size) {
    if (code < 0 || code >= keyTableSize) {
        snprintf(out, (size_t)size, "(NONE)");
        return;
    }
    int32_t n = 0;
    // toupper takes only unsigned char values or EOF, so a plain char that may be negative is cast
    // first.
    for (const char* p = keyCodeNames[code]; *p && n < size - 1; p++) out[n++] = (char)toupper((unsigned char)*p);
    out[n] = 0;
}

// The bindable key that went down this tick, -1 none.
int32_t pressedKeyCode() {
    // When several keys go down in the same tick, the lowest code wins.
    for (int32_t code = 0; code < keyTableSize; code++)
        if (keyPressed(keyTable[code])) return code;
    return -1;
}

bool anyFunctionKeyPressed() {
    for (uint8_t vk = VK_F1; vk <= VK_F12; vk++)
        if (keyPressed(vk)) return true;
    return false;
}

// The order matters: Escape cancels before it could be bound, and a function key is turned down
// with the capture still on, so F3 does not close the menu meanwhile.
void runCapture() {
    if (keyPressed(VK_ESCAPE)) {
        cancelCapture();
        return;
    }
    if (anyFunctionKeyPressed()) {
        say("THE F-KEYS KEEP THEIR OWN USES");
        return;
    }
    int32_t code = pressedKeyCode();
    if (code >= 0) bindCapturedKey(code);
}

// In the value column of a numeric row the left half steps down and the right half up: if the
// column ran from 300 to 500, x = 399 would give -1 and x = 400 would give +1. A click elsewhere
// activates the row, which for a numeric row is one step up.
void runClick() {
    int32_t row = optionRowAt(cursorX, cursorY);
    if (row < 0) return;
    optionsMenu.row = row;
    bool numeric = row == OptSensitivity || row == OptVolume || row == OptWindowScale || row == OptRenderScale;
    if (numeric && cursorX >= optionsValueX)
        changeOption(row, cursorX < (optionsValueX + optionsValueEnd) / 2 ? -1 : 1);
    else
        activateOption(row);
}

}  // namespace

void keepSavedConfig() { memcpy(savedConfig, configImage, configSize); }

const char* optionLabel(int32_t row) {
    if (isBinding(row)) return bindingLabels[row - OptFirstBinding];
    switch (row) {
    case OptSensitivity: return "MOUSE SENSITIVITY";
    case OptInvertMouse: return "INVERT MOUSE";
    case OptCrosshair: return "CROSSHAIR";
    case OptBlood: return "BLOOD";
    case OptSound: return "SOUND";
    case OptVolume: return "VOLUME";
    case OptFullScreen: return "FULL SCREEN";
    case OptWindowScale: return "WINDOW SCALE";
    case OptRenderScale: return "RENDER SCALE";
    case OptReset: return "RESET TO DEFAULTS";
    default: return "";
    }
}

// Formats the value from the current state on each call. The size must be at least 1, since rows
// without a value write the terminator straight to out[0].
void optionValue(int32_t row, char* out, int32_t size) {
    auto onOff = [&](int32_t field) { snprintf(out, (size_t)size, "%s", configImage[field] ? "ON" : "OFF"); };
    if (isBinding(row)) {
        if (optionsMenu.capturing && optionsMenu.row == row) {
            snprintf(out, (size_t)size, "PRESS A KEY");
            return;
        }
        keyName(configImage[row - OptFirstBinding], out, size);
        return;
    }
    switch (row) {
    case OptSensitivity: snprintf(out, (size_t)size, "< %d >", configImage[CfgMouseSensitivity]); return;
    case OptInvertMouse: onOff(CfgInvertMouse); return;
    case OptCrosshair: {
        int32_t style = configImage[CfgCrosshair];
        // A style byte above 1 reads NONE, in line with changeOption, which clamps such a byte to
        // 2 before stepping.
        snprintf(out, (size_t)size, "%s", style == 0 ? "BRACKETS" : style == 1 ? "SMALL" : "NONE");
        return;
    }
    case OptBlood: onOff(CfgBlood); return;
    // What the player asked for: a library that failed leaves it unheard.
    case OptSound: snprintf(out, (size_t)size, "%s", savedConfig[CfgSound] ? "ON" : "OFF"); return;
    case OptVolume: snprintf(out, (size_t)size, "< %d%% >", (int)soundVolume); return;
    case OptFullScreen: onOff(CfgFullScreen); return;
    case OptWindowScale: snprintf(out, (size_t)size, "< %dx >", (int)windowScale); return;
    case OptRenderScale: snprintf(out, (size_t)size, "< %d%% >", (int)renderScale); return;
    default: out[0] = 0; return;
    }
}

int32_t optionRowAt(int32_t x, int32_t y) {
    // A y above the first row is turned away before the division, which rounds toward zero and
    // would otherwise put it on row 0.
    if (x < optionsLabelX || x >= optionsValueEnd || y < optionsRowTop) return -1;
    int32_t row = (y - optionsRowTop) / optionsRowHeight;
    return row < optionRowCount ? row : -1;
}

// Moves a value by step and saves. Switch rows have no direction and go to activateOption, which
// saves by itself; that one sends the numeric rows and the crosshair back here. The two lists
// share no row, so the calls cannot circle.
void changeOption(int32_t row, int32_t step) {
    optionsMenu.message[0] = 0;
    switch (row) {
    case OptSensitivity:
        // Clamped as an int before the cast, so 253 + 5 stops at 255 instead of wrapping to 2.
        setField(CfgMouseSensitivity,
                 (uint8_t)clampTo(configImage[CfgMouseSensitivity] + step * sensitivityStep, 0, 255));
        break;
    // Wraps around the three styles. The added 3 keeps the left side of % from going negative:
    // style 0 with step -1 becomes (0 + 3 - 1) % 3 = 2.
    case OptCrosshair: setField(CfgCrosshair, (uint8_t)((clampTo(configImage[CfgCrosshair], 0, 2) + 3 + step) % 3)); break;
    case OptVolume: soundVolume = clampTo(soundVolume + step * volumeStep, 0, 100); break;
    case OptWindowScale:
        windowScale = clampTo(windowScale + step, 1, 8);
        setWindowScale(windowScale);
        break;
    case OptRenderScale: renderScale = steppedRenderScale(step); break;
    case OptInvertMouse:
    case OptBlood:
    case OptSound:
    case OptFullScreen: activateOption(row); return;
    default: return;
    }
    saveOptions();
}

// A binding row only starts a capture here, and nothing is saved until a key is bound. The reset
// and value rows return early because the functions they call do the saving.
void activateOption(int32_t row) {
    optionsMenu.message[0] = 0;
    optionsMenu.row = row;
    if (isBinding(row)) {
        optionsMenu.capturing = 1;
        say("PRESS THE NEW KEY - ESCAPE CANCELS");
        return;
    }
    switch (row) {
    case OptInvertMouse: setSwitch(CfgInvertMouse, !configImage[CfgInvertMouse]); break;
    case OptBlood: setSwitch(CfgBlood, !configImage[CfgBlood]); break;
    // Toggles the saved wish, which is also what the menu shows. If sound is wanted but failed to
    // start, a press therefore turns the wish off rather than trying again.
    case OptSound: applySound(!savedConfig[CfgSound]); break;
    case OptFullScreen:
        setSwitch(CfgFullScreen, !configImage[CfgFullScreen]);
        setWindowFullScreen(configImage[CfgFullScreen] != 0);
        break;
    case OptReset: resetOptions(); return;
    case OptSensitivity:
    case OptCrosshair:
    case OptVolume:
    case OptWindowScale:
    case OptRenderScale: changeOption(row, 1); return;
    default: return;
    }
    saveOptions();
}

void bindCapturedKey(int32_t code) {
    if (!optionsMenu.capturing || !isBinding(optionsMenu.row)) return;
    if (code < 0 || code >= keyTableSize) return;
    if (code == enterKeyCode) {
        say("ENTER IS KEPT FOR THE CHAT LINE");
        return;  // still waiting for a key
    }
    int32_t field = optionsMenu.row - OptFirstBinding;
    // Read before anything is written, as this key goes to the action that loses its own. If
    // FORWARD holds 20 and JUMP 40, binding 40 to FORWARD leaves JUMP with 20.
    uint8_t old = configImage[field];
    char text[96];
    snprintf(text, sizeof text, "%s", "");
    // An action that had the key takes this one's old key: no key is lost.
    for (int32_t other = 0; other < bindingCount; other++) {
        if (other == field || configImage[other] != code) continue;
        setField(other, old);
        snprintf(text, sizeof text, "SWAPPED WITH %s", bindingLabels[other]);
    }
    setField(field, (uint8_t)code);
    optionsMenu.capturing = 0;
    // Said before saving, so that a failed save can put its own message in its place.
    say(text);
    saveOptions();
}

void cancelCapture() {
    optionsMenu.capturing = 0;
    say("");
}

void resetOptions() {
    uint8_t fresh[configSize];
    defaultConfig(fresh);
    // Everything but the name, which is the player's and no setting.
    for (int32_t field = 0; field < CfgPlayerName; field++) setField(field, fresh[field]);
    soundVolume = 100;
    windowScale = 1;
    renderScale = 100;
    setWindowFullScreen(false);
    setWindowScale(1);
    // Goes through applySound, though the loop has already set the byte, so that a library not yet
    // started is started.
    applySound(true);
    optionsMenu.capturing = 0;
    saveOptions();
    say("ALL SETTINGS ARE BACK TO THEIR DEFAULTS");
}

// Writes the config beside the old file and renames it into place, so a write that breaks off
// leaves the old file whole. The player settings follow only when that has worked; a failure of
// either gives a message and false.
bool saveOptions() {
    char temp[512];
    snprintf(temp, sizeof temp, "%s.new", optionsConfigPath);
    FILE* f = fopen(temp, "wb");
    bool ok = f != nullptr;
    if (f) {
        ok = fwrite(savedConfig, 1, configSize, f) == (size_t)configSize;
        // fclose stands first so that it runs even after a short write. It also flushes the
        // buffer, so its failure counts as a failed write.
        ok = fclose(f) == 0 && ok;
    }
    if (!ok || rename(temp, optionsConfigPath) != 0) {
        remove(temp);
        say("THE SETTINGS COULD NOT BE SAVED");
        return false;
    }
    if (!writePlayerSettings(playerSettingsFile)) {
        say("THE SETTINGS COULD NOT BE SAVED");
        return false;
    }
    return true;
}

// True when the menu had this tick's input, the ticks that open and close it included; false only
// while it stays closed.
bool runOptionsMenu() {
    OptionsMenu& m = optionsMenu;
    if (!m.open) {
        if (!keyPressed(VK_F3)) return false;
        m.open = 1;
        m.capturing = 0;
        m.message[0] = 0;
        return true;
    }
    if (mainWindowExists()) readCursorPosition(&cursorX, &cursorY);
    // Handled before the menu's own keys, so a key pressed for a binding does not also move the
    // selection or close the menu.
    if (m.capturing) {
        runCapture();
        return true;
    }
    if (keyPressed(VK_F3) || keyPressed(VK_ESCAPE)) {
        m.open = 0;
        return true;
    }
    // Adding optionRowCount - 1 steps up without a negative operand, so row 0 wraps to the last
    // row.
    if (keyPressed(VK_UP)) m.row = (m.row + optionRowCount - 1) % optionRowCount;
    if (keyPressed(VK_DOWN)) m.row = (m.row + 1) % optionRowCount;
    if (keyPressed(VK_LEFT)) changeOption(m.row, -1);
    if (keyPressed(VK_RIGHT)) changeOption(m.row, 1);
    // The capture check has already passed in this tick, so the Space that starts a capture is not
    // itself read as the new key.
    if (keyPressed(VK_RETURN) || keyPressed(VK_SPACE)) activateOption(m.row);
    if (keyPressed(VK_LBUTTON)) runClick();
    return true;
}
