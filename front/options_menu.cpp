/*
 * Runs the options screen that F3 opens: runOptionsMenu hands a tick's input to key capture, name
 * typing or row navigation, in that order of precedence. Two configuration images are kept in
 * step: configImage, which this run uses, and savedConfig, which the screen shows, steps from and
 * writes to disk. A change goes into both, then applySetting does what must happen at once, and
 * saveOptions writes the files straight away. keepSavedConfig has to fill savedConfig before the
 * screen is used, since it starts as zeros.
 */
#include "front/options_menu.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "common/game_state.h"
#include "common/input_state.h"
#include "common/key_names.h"
#include "common/player_settings.h"
#include "common/utf8_text.h"
#include "platform/text_input.h"
#include "sound/sound.h"
#include "window/window.h"

OptionsMenu optionsMenu;
uint8_t savedConfig[configSize];
const char* optionsConfigPath = "config.dat";

namespace {

// An index into keyTable, like the codes a binding stores, not a virtual key.
constexpr int32_t enterKeyCode = 15;  // Enter opens and sends the chat line
static_assert(SetFire - SetLookUp == CfgFire - CfgLookUp, "the bindings' rows follow config.dat's order");

bool isRow(int32_t row) { return row >= 0 && row < settingRowCount; }
bool isBinding(int32_t row) { return isRow(row) && setting(row).kind == SettingKey; }
// The kinds whose value a click can step down or up; styles are left out, so a click on one goes
// to activateOption.
bool isNumeric(int32_t row) {
    if (!isRow(row)) return false;
    SettingKind kind = setting(row).kind;
    return kind == SettingByte || kind == SettingWhole || kind == SettingGrid || kind == SettingDecimal;
}

void say(const char* text) { snprintf(optionsMenu.message, sizeof optionsMenu.message, "%s", text); }

// What is saved: the screen shows and steps it. A library that failed
// leaves the sound unheard and the switch as the player asked for it.
double savedValue(int32_t row) { return settingValue(setting(row), savedConfig); }

// A setting changes for this run and in what is saved alike.
void setValue(int32_t row, double value) {
    changeSetting(setting(row), configImage, value);
    changeSetting(setting(row), savedConfig, value);
}

// The edit works on a copy in optionsMenu.typed, so cancelling has nothing to restore.
void startTyping(int32_t row) {
    optionsMenu.typing = 1;
    snprintf(optionsMenu.typed, sizeof optionsMenu.typed, "%s", (const char*)&savedConfig[setting(row).place.offset]);
    // What was typed before were keys of the game or of this screen.
    clearTypedText();
    say("TYPE THE NAME - ENTER KEEPS IT, ESCAPE CANCELS");
}

void keepTypedName() {
    const Setting& s = setting(SetPlayerName);
    setSettingText(s, configImage, optionsMenu.typed);
    setSettingText(s, savedConfig, optionsMenu.typed);
    optionsMenu.typing = 0;
    say("");
    saveOptions();
}

// What a change does at once beyond the value.
void applySetting(int32_t row) {
    switch (row) {
    case SetSound:
        // A library that never started (sound was off at start-up) starts now;
        // if it cannot, the switch goes off for this run as at start-up, and the
        // file keeps what the player asked for.
        if (savedConfig[CfgSound] && soundLibraryLoaded() && !soundStarted()) initSound();
        break;
    case SetFullScreen: setWindowFullScreen(configImage[CfgFullScreen] != 0); break;
    case SetWindowScale: setWindowScale(windowScale); break;
    default: break;
    }
}

// Cuts the name to size - 1 characters: with size 4, "Space" becomes "SPA". The cast to unsigned
// char is needed because toupper is undefined for negative values.
void keyName(int32_t code, char* out, int32_t size) {
    if (code < 0 || code >= keyTableSize) {
        snprintf(out, (size_t)size, "(NONE)");
        return;
    }
    int32_t n = 0;
    for (const char* p = keyCodeNames[code]; *p && n < size - 1; p++) out[n++] = (char)toupper((unsigned char)*p);
    out[n] = 0;
}

// The bindable key that went down this tick, -1 none.
int32_t pressedKeyCode() {
    // When several keys go down in one tick, the lowest index in keyTable wins.
    for (int32_t code = 0; code < keyTableSize; code++)
        if (keyPressed(keyTable[code])) return code;
    return -1;
}

bool anyFunctionKeyPressed() {
    for (uint8_t vk = VK_F1; vk <= VK_F12; vk++)
        if (keyPressed(vk)) return true;
    return false;
}

// Escape is tested before the table, so it cancels and is never bound. A refused key leaves
// capturing set, and the next tick asks again.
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

}  // namespace

// Enter, Escape and Backspace each end the tick's work, so no typed characters are taken in a tick
// that handles one of them.
void typeNameKeys() {
    OptionsMenu& m = optionsMenu;
    if (keyPressed(VK_ESCAPE)) {
        m.typing = 0;
        say("");
        return;
    }
    if (keyPressed(VK_RETURN)) {
        keepTypedName();
        return;
    }
    int32_t length = (int32_t)strlen(m.typed);
    if (keyPressed(VK_BACK)) {
        length -= utf8LastCharacterLength(m.typed, length);
        m.typed[length] = 0;
        return;
    }
    // A character goes in whole or not at all, within the 20 bytes config.dat has.
    char c[4];
    int32_t limit = (int32_t)setting(SetPlayerName).high;
    for (int32_t n = takeTypedCharacter(c); n > 0; n = takeTypedCharacter(c)) {
        // With a limit of 20 and 19 bytes used, a two-byte character is dropped, yet a one-byte
        // character after it still fits.
        if (length + n > limit) continue;
        memcpy(m.typed + length, c, (size_t)n);
        length += n;
        m.typed[length] = 0;
    }
}

namespace {

// On a numeric row the value column is split in the middle: the left half steps down, the right
// half up. A click on the label goes through activateOption, which steps up.
void runClick() {
    int32_t row = optionRowAt(cursorX, cursorY);
    if (row < 0) return;
    optionsMenu.row = row;
    if (isNumeric(row) && cursorX >= optionsValueX)
        changeOption(row, cursorX < (optionsValueX + optionsValueEnd) / 2 ? -1 : 1);
    else
        activateOption(row);
}

}  // namespace

void keepSavedConfig() { memcpy(savedConfig, configImage, configSize); }

const char* optionLabel(int32_t row) {
    if (isRow(row)) return setting(row).label;
    return row == OptReset ? "RESET TO DEFAULTS" : "";
}

void optionValue(int32_t row, char* out, int32_t size) {
    if (!isRow(row)) {
        out[0] = 0;
        return;
    }
    const Setting& s = setting(row);
    double value = savedValue(row);
    switch (s.kind) {
    case SettingKey:
        if (optionsMenu.capturing && optionsMenu.row == row)
            snprintf(out, (size_t)size, "PRESS A KEY");
        else
            keyName((int32_t)value, out, size);
        return;
    case SettingSwitch: snprintf(out, (size_t)size, "%s", value != 0 ? "ON" : "OFF"); return;
    case SettingStyle: {
        // A saved number beyond the last style is shown as the last one: with three styles, 7 is
        // shown as index 2.
        int32_t last = styleCount(s) - 1;
        styleWord(s, value > last ? last : (int32_t)value, out, size);
        return;
    }
    case SettingText:
        if (optionsMenu.typing)
            snprintf(out, (size_t)size, "%s|", optionsMenu.typed);  // the caret
        else
            snprintf(out, (size_t)size, "%s", (const char*)&savedConfig[s.place.offset]);
        return;
    default: break;
    }
    // A setting at its lowest value may show a word instead of the number. Otherwise the first
    // unit characters of s.shown follow the number as its unit.
    const char* word = settingLowWord(s);
    int unit = settingUnitLength(s);
    if (*word && value == s.low)
        snprintf(out, (size_t)size, "< %s >", word);
    else if (s.kind == SettingDecimal)
        snprintf(out, (size_t)size, "< %.3g%.*s >", value, unit, s.shown);
    else
        snprintf(out, (size_t)size, "< %d%.*s >", (int)value, unit, s.shown);
}

// The test against optionsRowTop must come before the division, which rounds toward zero and would
// put the pixels just above the list into row 0.
int32_t optionRowAt(int32_t x, int32_t y) {
    if (x < optionsLabelX || x >= optionsValueEnd || y < optionsRowTop) return -1;
    int32_t row = (y - optionsRowTop) / optionsRowHeight;
    return row < optionRowCount ? row : -1;
}

// Switches go to activateOption, which flips them whatever the step's sign; activateOption in turn
// sends the stepped kinds here. The two never call each other in a circle because each hands over
// only kinds the other handles itself.
void changeOption(int32_t row, int32_t step) {
    optionsMenu.message[0] = 0;
    if (!isRow(row)) return;
    const Setting& s = setting(row);
    if (s.kind == SettingSwitch) {
        activateOption(row);
        return;
    }
    if (s.kind == SettingKey || s.kind == SettingText) return;
    setValue(row, steppedSettingValue(s, savedValue(row), step));
    applySetting(row);
    saveOptions();
}

void activateOption(int32_t row) {
    optionsMenu.message[0] = 0;
    optionsMenu.row = row;
    if (row == OptReset) {
        resetOptions();
        return;
    }
    if (!isRow(row)) return;
    const Setting& s = setting(row);
    if (s.kind == SettingKey) {
        optionsMenu.capturing = 1;
        say("PRESS THE NEW KEY - ESCAPE CANCELS");
        return;
    }
    if (s.kind == SettingText) {
        startTyping(row);
        return;
    }
    if (s.kind != SettingSwitch) {
        changeOption(row, 1);
        return;
    }
    setValue(row, steppedSettingValue(s, savedValue(row), 1));
    applySetting(row);
    saveOptions();
}

// Needs a capture in progress on a binding row. If this row holds 5 and another holds 9, pressing
// 9 gives the other row 5 and this one 9. Pressing the row's own key swaps nothing and ends the
// capture.
void bindCapturedKey(int32_t code) {
    if (!optionsMenu.capturing || !isBinding(optionsMenu.row)) return;
    if (code < 0 || code >= keyTableSize) return;
    if (code == enterKeyCode) {
        say("ENTER IS KEPT FOR THE CHAT LINE");
        return;  // still waiting for a key
    }
    int32_t row = optionsMenu.row;
    // Read before the loop and before the row's own change, as the swap hands this value on.
    double old = savedValue(row);
    char text[96];
    snprintf(text, sizeof text, "%s", "");
    // An action that had the key takes this one's old key: no key is lost.
    for (int32_t other = 0; other < settingRowCount; other++) {
        if (other == row || !isBinding(other) || savedValue(other) != code) continue;
        setValue(other, old);
        snprintf(text, sizeof text, "SWAPPED WITH %s", setting(other).label);
    }
    setValue(row, code);
    optionsMenu.capturing = 0;
    // Said before saving, so that a failed save replaces the swap message.
    say(text);
    saveOptions();
}

void cancelCapture() {
    optionsMenu.capturing = 0;
    say("");
}

void resetOptions() {
    // Everything but the name, which is the player's and no setting.
    for (int32_t id = 0; id < settingCount; id++) {
        const Setting& s = setting(id);
        if (s.kind == SettingText) continue;
        setValue(id, settingDefault(s, savedConfig));
    }
    // Applied in a second pass, once all the values are in place.
    for (int32_t id = 0; id < settingCount; id++) applySetting(id);
    optionsMenu.capturing = 0;
    optionsMenu.typing = 0;
    saveOptions();
    say("ALL SETTINGS ARE BACK TO THEIR DEFAULTS");
}

bool keepPlayerName(const char* name) {
    // The name may be the configuration's own field, which is cleared first.
    char kept[24];
    snprintf(kept, sizeof kept, "%.20s", name);
    const Setting& s = setting(SetPlayerName);
    setSettingText(s, configImage, kept);
    setSettingText(s, savedConfig, kept);
    return saveOptions();
}

// Writes savedConfig rather than configImage, so a value changed only for this run does not reach
// the file. If the first write fails, the second is not tried.
bool saveOptions() {
    if (!saveConfigImage(optionsConfigPath, savedConfig) || !writePlayerSettings(playerSettingsFile)) {
        say("THE SETTINGS COULD NOT BE SAVED");
        return false;
    }
    return true;
}

// True means the screen took this tick's input, including the ticks that open and close it.
// Capture and typing are handled before the closing keys, so Escape there cancels the mode and
// leaves the screen open.
bool runOptionsMenu() {
    OptionsMenu& m = optionsMenu;
    if (!m.open) {
        if (!keyPressed(VK_F3)) return false;
        m.open = 1;
        m.capturing = 0;
        m.typing = 0;
        m.message[0] = 0;
        return true;
    }
    if (mainWindowExists()) readCursorPosition(&cursorX, &cursorY);
    if (m.capturing) {
        runCapture();
        return true;
    }
    if (m.typing) {
        typeNameKeys();
        return true;
    }
    if (keyPressed(VK_F3) || keyPressed(VK_ESCAPE)) {
        m.open = 0;
        return true;
    }
    // Adding optionRowCount - 1 steps back without going negative: with 10 rows, row 0 goes to 9 %
    // 10 = 9. Moving comes first, so Left or Right in the same tick acts on the new row.
    if (keyPressed(VK_UP)) m.row = (m.row + optionRowCount - 1) % optionRowCount;
    if (keyPressed(VK_DOWN)) m.row = (m.row + 1) % optionRowCount;
    if (keyPressed(VK_LEFT)) changeOption(m.row, -1);
    if (keyPressed(VK_RIGHT)) changeOption(m.row, 1);
    if (keyPressed(VK_RETURN) || keyPressed(VK_SPACE)) activateOption(m.row);
    if (keyPressed(VK_LBUTTON)) runClick();
    return true;
}
