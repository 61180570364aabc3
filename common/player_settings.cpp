#include "common/player_settings.h"

#include <cstdio>
#include <cstring>

#include "common/file_replace.h"
#include "common/settings_table.h"

int32_t soundVolume = 100;
int32_t windowScale = 1;
int32_t renderScale = 100;

void defaultPlayerSettings() {
    for (const Setting& s : settingsTable)
        if (!inConfigDat(s)) setSettingValue(s, nullptr, s.fallback.number);
}

bool readPlayerSettings(const char* path) {
    defaultPlayerSettings();
    FILE* f = fopen(path, "r");
    if (!f) return false;
    char line[128];
    while (fgets(line, sizeof line, f)) {
        char name[16];
        int at = 0;
        if (sscanf(line, "%15s %n", name, &at) != 1) continue;
        const Setting* s = findSettingsTextLine(name);
        double value = 0;
        if (s && parseSettingValue(*s, line + at, &value)) setSettingValue(*s, nullptr, value);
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
        if (n < 0 || (size_t)n >= sizeof text - (size_t)length) return false;
        length += n;
    }
    return replaceFile(path, text, (size_t)length);
}
