#include "common/player_settings.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int32_t soundVolume = 100;
int32_t windowScale = 1;
int32_t renderScale = 100;

namespace {

// A whole decimal number within [low, high], or false.
bool parseValue(const char* text, int32_t low, int32_t high, int32_t* out) {
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    if (end == text) return false;
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') end++;
    if (*end != 0 || v < low || v > high) return false;
    *out = (int32_t)v;
    return true;
}

// The render scale is one of its three steps; any other number is bad.
void parseRenderScale(const char* text, int32_t* out) {
    int32_t v = 0;
    if (parseValue(text, 50, 100, &v) && (v == 50 || v == 75 || v == 100)) *out = v;
}

}  // namespace

void defaultPlayerSettings() {
    soundVolume = 100;
    windowScale = 1;
    renderScale = 100;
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
        if (!strcmp(name, "volume")) parseValue(line + at, 0, 100, &soundVolume);
        if (!strcmp(name, "scale")) parseValue(line + at, 1, 8, &windowScale);
        if (!strcmp(name, "render_scale")) parseRenderScale(line + at, &renderScale);
    }
    fclose(f);
    return true;
}

bool writePlayerSettings(const char* path) {
    // The whole name or none: a cut one would be some other file.
    char temp[PATH_MAX + 8];
    if ((size_t)snprintf(temp, sizeof temp, "%s.new", path) >= sizeof temp) return false;
    FILE* f = fopen(temp, "w");
    if (!f) return false;
    bool ok = fprintf(f, "volume %d\nscale %d\nrender_scale %d\n", (int)soundVolume, (int)windowScale,
                      (int)renderScale) > 0;
    ok = fclose(f) == 0 && ok;
    if (!ok || rename(temp, path) != 0) {
        remove(temp);
        return false;
    }
    return true;
}
