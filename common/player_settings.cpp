/*
 * Keeps the settings of settings.txt in plain globals and moves them to and from the file by way
 * of the settings table. Reading first puts back the defaults, then lets good lines replace them,
 * so configImage must be filled before. Writing builds the whole text in memory and then hands it
 * over in one piece.
 */
#include "common/player_settings.h"

#include <cstdio>
#include <cstring>

#include "common/config_image.h"
#include "common/file_replace.h"
#include "common/settings_table.h"

int32_t soundVolume = (int32_t)settingDefaults[SetVolume].number;
int32_t windowScale = (int32_t)settingDefaults[SetWindowScale].number;
int32_t renderScale = (int32_t)settingDefaults[SetRenderScale].number;
// Set from config.dat when the settings are read: 0 (no mouse look) before,
// as a zero configuration image would say.
float mouseDegreesPerCount = 0.0f;
float fieldOfViewDegrees = (float)settingDefaults[SetFieldOfView].number;
int32_t maxFramesPerSecond = (int32_t)settingDefaults[SetMaxFps].number;

// The settings whose line the file had, good values only.
static bool lineRead[settingCount];

bool playerSettingRead(int32_t id) { return id >= 0 && id < settingCount && lineRead[id]; }

void defaultPlayerSettings() {
    memset(lineRead, 0, sizeof lineRead);
    for (const Setting& s : settingsTable)
        if (!inConfigDat(s)) setSettingValue(s, nullptr, settingDefault(s, configImage));
}

bool readPlayerSettings(const char* path) {
    defaultPlayerSettings();
    FILE* f = fopen(path, "r");
    if (!f) return false;
    char line[128];
    while (fgets(line, sizeof line, f)) {
        char name[32];
        int at = 0;
        // %n is not counted in the result, so 1 means a name was read; for "volume 80" at becomes
        // 7, where the value starts.
        if (sscanf(line, "%31s %n", name, &at) != 1) continue;
        const Setting* s = findSettingsTextLine(name);
        double value = 0;
        if (s && parseSettingValue(*s, line + at, &value)) {
            setSettingValue(*s, nullptr, value);
            // The table and SettingId expand from one list, so a row's index is its id.
            lineRead[s - settingsTable] = true;
        }
    }
    fclose(f);
    return true;
}

bool writePlayerSettings(const char* path) {
    char text[1024];
    int32_t length = 0;
    for (const Setting& s : settingsTable) {
        if (inConfigDat(s)) continue;
        char value[48];
        formatSettingValue(s, settingValue(s, nullptr), value, sizeof value);
        int n = snprintf(text + length, sizeof text - (size_t)length, "%s %s\n", s.name, value);
        // A text that does not fit ends here, before the file on disk is touched.
        if (n < 0 || (size_t)n >= sizeof text - (size_t)length) return false;
        length += n;
    }
    return replaceFile(path, text, (size_t)length);
}
