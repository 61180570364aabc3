// korvane-config: writes config.dat, changes its fields and the lines of
// settings.txt by name and prints both back in words. What each field may
// hold comes from the game's own settings table.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "common/config_image.h"
#include "common/key_names.h"
#include "common/player_settings.h"
#include "common/settings_table.h"

static const char* usageHead =
    "usage: korvane-config init [FILE]          write the defaults if FILE does not exist\n"
    "       korvane-config reset [FILE]         write the defaults, replacing FILE\n"
    "       korvane-config show [FILE]          print FILE in words\n"
    "       korvane-config set FIELD VALUE [FILE]\n"
    "       korvane-config keys                 list the key names\n"
    "FILE defaults to config.dat; what config.dat has no room for lives in\n"
    "settings.txt beside FILE, as the game keeps them. The fields:\n";

// What a setting may hold, in words.
static void describe(const Setting& s, char* out, size_t size) {
    switch (s.kind) {
    case SettingKey: snprintf(out, size, "a key name (see 'korvane-config keys')"); return;
    case SettingSwitch: snprintf(out, size, "on or off"); return;
    case SettingText: snprintf(out, size, "text of at most %d bytes (UTF-8)", (int)s.high); return;
    case SettingGrid: {
        size_t n = 0;
        for (double v = s.low; v <= s.high && n < size; v += s.step) {
            const char* joint = v == s.low ? "" : v + s.step > s.high ? " or " : ", ";
            n += (size_t)snprintf(out + n, size - n, "%s%d", joint, (int)v);
        }
        return;
    }
    case SettingDecimal: snprintf(out, size, "a number %g..%g", s.low, s.high); return;
    default: snprintf(out, size, "a number %d..%d", (int)s.low, (int)s.high); return;
    }
}

// The settings in the files' own order: config.dat's bytes, then settings.txt's lines.
static int32_t inFileOrder(const Setting* out[settingCount]) {
    int32_t n = 0;
    for (int32_t offset = 0; offset < configSize; offset++)
        for (const Setting& s : settingsTable)
            if (s.place.offset == offset) out[n++] = &s;
    for (const Setting& s : settingsTable)
        if (!inConfigDat(s)) out[n++] = &s;
    return n;
}

static void printUsage() {
    fputs(usageHead, stderr);
    const Setting* order[settingCount];
    for (int32_t i = 0, n = inFileOrder(order); i < n; i++) {
        char what[96];
        describe(*order[i], what, sizeof what);
        fprintf(stderr, "  %-14s %-40s %s\n", order[i]->name, what,
                inConfigDat(*order[i]) ? "config.dat" : "settings.txt");
    }
}

// Reads settings.txt in the directory of the configuration file; out gets its path.
static void readSettingsBeside(const char* path, char* out, size_t size) {
    const char* slash = strrchr(path, '/');
    if (!slash)
        snprintf(out, size, "%s", playerSettingsFile);
    else
        snprintf(out, size, "%.*s/%s", (int)(slash - path), path, playerSettingsFile);
    readPlayerSettings(out);
}

static int cannotWrite(const char* path) {
    fprintf(stderr, "korvane-config: cannot write %s: %s\n", path, strerror(errno));
    return 1;
}

// config.dat from the image, settings.txt from what readPlayerSettings read.
static void show(const uint8_t image[configSize]) {
    const Setting* order[settingCount];
    for (int32_t i = 0, n = inFileOrder(order); i < n; i++) {
        const Setting& s = *order[i];
        char value[64];
        if (s.kind == SettingText)
            snprintf(value, sizeof value, "%s", (const char*)&image[s.place.offset]);
        else
            formatSettingValue(s, settingValue(s, image), value, sizeof value);
        printf("%-14s %s\n", s.name, value);
    }
}

static int refuse(const Setting& s, const char* value) {
    if (s.kind == SettingKey) {
        fprintf(stderr, "korvane-config: no key named '%s' (see 'korvane-config keys')\n", value);
        return 2;
    }
    char what[96];
    describe(s, what, sizeof what);
    fprintf(stderr, "korvane-config: %s needs %s\n", s.name, what);
    return 2;
}

static int setField(const char* field, const char* value, const char* path) {
    const Setting* s = findSetting(field);
    if (!s) {
        fprintf(stderr, "korvane-config: no field named '%s'\n", field);
        return 2;
    }
    double number = 0;
    if (s->kind == SettingText ? strlen(value) > (size_t)s->high : !parseSettingValue(*s, value, &number))
        return refuse(*s, value);
    if (!inConfigDat(*s)) {
        char settings[4096];
        readSettingsBeside(path, settings, sizeof settings);
        setSettingValue(*s, nullptr, number);
        return writePlayerSettings(settings) ? 0 : cannotWrite(settings);
    }
    uint8_t image[configSize];
    if (!loadConfigImage(path, image)) {
        fprintf(stderr, "korvane-config: cannot read %s (run 'korvane-config init %s' first)\n", path, path);
        return 1;
    }
    if (s->kind == SettingText)
        setSettingText(*s, image, value);
    else
        setSettingValue(*s, image, number);
    return saveConfigImage(path, image) ? 0 : cannotWrite(path);
}

int main(int argc, char** argv) {
    if (argc < 2) {
        printUsage();
        return 2;
    }
    const char* cmd = argv[1];
    if (!strcmp(cmd, "init") || !strcmp(cmd, "reset")) {
        if (argc > 3) { printUsage(); return 2; }
        const char* path = argc > 2 ? argv[2] : "config.dat";
        struct stat st;
        if (!strcmp(cmd, "init") && stat(path, &st) == 0) return 0;
        uint8_t image[configSize];
        defaultConfig(image);
        return saveConfigImage(path, image) ? 0 : cannotWrite(path);
    }
    if (!strcmp(cmd, "show")) {
        if (argc > 3) { printUsage(); return 2; }
        const char* path = argc > 2 ? argv[2] : "config.dat";
        uint8_t image[configSize];
        if (!loadConfigImage(path, image)) {
            fprintf(stderr, "korvane-config: cannot read %s\n", path);
            return 1;
        }
        char settings[4096];
        readSettingsBeside(path, settings, sizeof settings);
        show(image);
        return 0;
    }
    if (!strcmp(cmd, "set")) {
        if (argc < 4 || argc > 5) { printUsage(); return 2; }
        return setField(argv[2], argv[3], argc > 4 ? argv[4] : "config.dat");
    }
    if (!strcmp(cmd, "keys")) {
        for (int32_t code = 0; code < keyTableSize; code++) printf("%s\n", keyCodeNames[code]);
        return 0;
    }
    printUsage();
    return 2;
}
