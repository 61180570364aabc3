/*
 * Builds the settings table from its one list and does the work on its rows: finding them by name,
 * reading and storing values, stepping them, and turning them to and from text. A row's place
 * decides whether a value goes to a byte of the caller's image or through a pointer to a global.
 * Its kind decides how the value is parsed, stepped and written. Storing does no range check, so
 * values come through parsing or stepping first.
 */
#include "common/settings_table.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "common/key_names.h"

const Setting settingsTable[settingCount] = {
#define KORVANE_SETTING_ROW(id, name, place, kind, low, high, step, fallback, label, shown) \
    {name, placeOf(place), kind, low, high, step, byDefault(fallback), label, shown},
    KORVANE_SETTINGS(KORVANE_SETTING_ROW)
#undef KORVANE_SETTING_ROW
};

namespace {

// Lower case without spaces, '-' and '_', so "Left Mouse Button" matches.
void squash(const char* in, char* out, int32_t size) {
    int32_t n = 0;
    for (; *in && n < size - 1; in++) {
        if (*in == ' ' || *in == '-' || *in == '_') continue;
        out[n++] = (char)tolower((unsigned char)*in);
    }
    out[n] = '\0';
}

// The key "-" is all separator: it matches only as itself.
bool sameWords(const char* a, const char* b) {
    // Tested before squashing, which would leave nothing of a name made of separators.
    if (*a && !strcasecmp(a, b)) return true;
    char left[64], right[64];
    squash(a, left, sizeof left);
    squash(b, right, sizeof right);
    // Without the test of left[0], "-" and "_" would both squash to nothing and match.
    return left[0] && !strcmp(left, right);
}

bool onGrid(const Setting& s, double v) {
    if (s.kind != SettingGrid) return true;
    // With low 50 and step 25, 75 is one step and passes; 60 is 0.4 of a step and fails.
    double steps = (v - s.low) / s.step;
    return steps == floor(steps);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool parseNumber(const Setting& s, const char* text, double* out) {
    const char* word = settingLowWord(s);
    if (*word && !strcasecmp(text, word)) {
        *out = s.low;
        return true;
    }
    char* end = nullptr;
    double v = 0;
    if (s.kind == SettingDecimal) {
        v = strtod(text, &end);
    } else {
        // A fraction stops strtol at its point, so "2.5" is refused below for what is left over.
        long whole = strtol(text, &end, 10);
        v = (double)whole;
    }
    if (end == text) return false;
    while (isBlank(*end)) end++;
    // Written as a negated range test so that a NaN, which strtod can read, fails too.
    if (*end != 0 || !(v >= s.low && v <= s.high) || !onGrid(s, v)) return false;
    *out = v;
    return true;
}

}  // namespace

const Setting* findSetting(const char* name) {
    for (const Setting& s : settingsTable)
        if (sameWords(name, s.name)) return &s;
    return nullptr;
}

const Setting* findSettingsTextLine(const char* key) {
    // Names of config.dat settings are passed over, so a "blood" line in settings.txt changes
    // nothing.
    for (const Setting& s : settingsTable)
        if (!inConfigDat(s) && !strcmp(key, s.name)) return &s;
    return nullptr;
}

int32_t findKeyCode(const char* name) {
    for (int32_t code = 0; code < keyTableSize; code++)
        if (sameWords(name, keyCodeNames[code])) return code;
    return -1;
}

const char* settingLowWord(const Setting& s) {
    // A style's bars part its words, so what follows the first one is no low word.
    if (s.kind == SettingStyle) return "";
    const char* bar = strchr(s.shown, '|');
    return bar ? bar + 1 : "";
}

int32_t settingUnitLength(const Setting& s) {
    return s.kind == SettingStyle ? 0 : (int32_t)strcspn(s.shown, "|");
}

// The image is read just for config.dat settings; for a settings.txt one it may be null.
double settingValue(const Setting& s, const uint8_t image[configSize]) {
    if (inConfigDat(s)) return image[s.place.offset];
    if (s.place.whole) return *s.place.whole;
    return *s.place.decimal;
}

void setSettingValue(const Setting& s, uint8_t image[configSize], double value) {
    if (inConfigDat(s))
        image[s.place.offset] = (uint8_t)value;
    else if (s.place.whole)
        *s.place.whole = (int32_t)value;
    else
        *s.place.decimal = (float)value;
}

double settingDefault(const Setting& s, const uint8_t image[configSize]) {
    // Rounded to float, as the variable will hold it: byte 25 x 0.01 gives 0.25.
    if (s.fallback.fromOffset >= 0) return (float)(image[s.fallback.fromOffset] * s.fallback.factor);
    return s.fallback.number;
}

void changeSetting(const Setting& s, uint8_t image[configSize], double value) {
    setSettingValue(s, image, value);
    for (const Setting& other : settingsTable) {
        if (other.fallback.fromOffset < 0) continue;
        if (&other == &s) {
            // Rounds to the nearest byte: 0.333 degrees at factor 0.01 gives 33, and 10 degrees
            // gives 1000, held to 255. The line itself keeps its exact value.
            double nearest = floor(value / s.fallback.factor + 0.5);
            image[s.fallback.fromOffset] = (uint8_t)(nearest < 0 ? 0 : nearest > 255 ? 255 : nearest);
        } else if (other.fallback.fromOffset == s.place.offset) {
            // The other way round: setting the sensitivity byte to 40 makes the line that follows
            // it 0.4.
            setSettingValue(other, image, settingDefault(other, image));
        }
    }
}

void setSettingText(const Setting& s, uint8_t image[configSize], const char* text) {
    char* field = (char*)&image[s.place.offset];
    // The field is high + 1 bytes. Clearing them all first leaves the terminator in place and no
    // rest of a longer old text.
    memset(field, 0, (size_t)s.high + 1);
    size_t n = strnlen(text, (size_t)s.high);
    memcpy(field, text, n);
}

int32_t styleCount(const Setting& s) {
    int32_t n = 1;
    for (const char* p = s.shown; *p; p++) n += *p == '|';
    return n;
}

void styleWord(const Setting& s, int32_t index, char* out, int32_t size) {
    const char* p = s.shown;
    // i counts the bars passed, so p ends at the start of the word; an index beyond the last word
    // reaches the end and gives an empty one.
    for (int32_t i = 0; i < index && *p; p++)
        if (*p == '|') i++;
    int32_t n = (int32_t)strcspn(p, "|");
    snprintf(out, (size_t)size, "%.*s", n, p);
}

double steppedSettingValue(const Setting& s, double value, int32_t direction) {
    if (s.kind == SettingSwitch) return value != 0 ? 0 : 1;
    if (s.kind == SettingStyle) {
        int32_t n = styleCount(s);
        // The byte may hold more than there are words; such a value counts as the last style.
        int32_t at = value < 0 ? 0 : value > n - 1 ? n - 1 : (int32_t)value;
        // Adding n keeps the sum from going negative: from 0 one step back among 3 words is (0 + 3
        // - 1) % 3 = 2.
        return (at + n + direction) % n;
    }
    double v = value + direction * s.step;
    // A decimal between its steps goes to the next one in that direction.
    if (s.kind == SettingDecimal) {
        double at = value / s.step;
        // With step 0.05, 0.27 is 5.4 steps: up gives 0.30, down 0.25. The 1e-4 lets a quotient a
        // hair off a whole step count as on it, so a press still moves a full step.
        v = (direction > 0 ? floor(at + 1e-4) + 1 : ceil(at - 1e-4) - 1) * s.step;
    }
    return v < s.low ? s.low : v > s.high ? s.high : v;
}

// On false, out is left as it was.
bool parseSettingValue(const Setting& s, const char* text, double* out) {
    switch (s.kind) {
    case SettingKey: {
        int32_t code = findKeyCode(text);
        if (code < 0) return false;
        *out = code;
        return true;
    }
    case SettingSwitch:
        if (!strcmp(text, "on") || !strcmp(text, "1")) *out = 1;
        else if (!strcmp(text, "off") || !strcmp(text, "0")) *out = 0;
        else return false;
        return true;
    case SettingText: return false;
    default: return parseNumber(s, text, out);
    }
}

void formatSettingValue(const Setting& s, double value, char* out, int32_t size) {
    switch (s.kind) {
    case SettingKey: {
        int32_t code = (int32_t)value;
        snprintf(out, (size_t)size, "%s", code >= 0 && code < keyTableSize ? keyCodeNames[code] : "(none)");
        return;
    }
    case SettingSwitch: snprintf(out, (size_t)size, "%s", value != 0 ? "on" : "off"); return;
    case SettingDecimal:
        // The fewest digits that read back as the same float32, never as a power of ten.
        for (int digits = 1; digits <= 9; digits++) {
            // 0.25 gives "0.2" with one digit, which reads back differently, then "0.25". 100
            // first gives "1e+02", is refused for its 'e', and comes out as "100" with three
            // digits.
            snprintf(out, (size_t)size, "%.*g", digits, value);
            if (!strchr(out, 'e') && (float)strtod(out, nullptr) == (float)value) return;
        }
        // Reached by values so small that %g keeps using an exponent, such as 0.00001.
        snprintf(out, (size_t)size, "%.9f", value);
        return;
    default: snprintf(out, (size_t)size, "%d", (int)value); return;
    }
}
