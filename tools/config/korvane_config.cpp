// korvane-config: writes config.dat, changes its fields and the lines of
// settings.txt by name and prints both back in words. What each field may
// hold comes from the game's own settings table.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "common/config_image.h"
#include "common/key_names.h"
#include "common/player_settings.h"
#include "common/settings_table.h"

// The text stops at the heading of the field list because printUsage adds the rows from the
// settings table.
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
    // Every kind but the plain number returns from its own case; numbers go on below the switch.
    switch (s.kind) {
    case SettingKey: snprintf(out, size, "a key name (see 'korvane-config keys')"); return;
    case SettingSwitch: snprintf(out, size, "on or off"); return;
    case SettingText: snprintf(out, size, "text of at most %d bytes (UTF-8)", (int)s.high); return;
    case SettingGrid: {
        size_t n = 0;
        // With low 1, high 4 and step 1 this gives "1, 2, 3 or 4". snprintf returns the length it
        // wanted to write, so n can pass size, and the loop must stop before size - n wraps
        // around.
        for (double v = s.low; v <= s.high && n < size; v += s.step) {
            const char* joint = v == s.low ? "" : v + s.step > s.high ? " or " : ", ";
            n += (size_t)snprintf(out + n, size - n, "%s%d", joint, (int)v);
        }
        return;
    }
    default: break;
    }
    char unit[32];
    int32_t n = settingUnitLength(s);
    // The unit is the first n characters of the shown text, in lower case and cut to fit the
    // buffer with its terminator.
    for (int32_t i = 0; i < n && i < (int32_t)sizeof unit - 1; i++) unit[i] = (char)tolower((unsigned char)s.shown[i]);
    unit[n < (int32_t)sizeof unit - 1 ? n : (int32_t)sizeof unit - 1] = 0;
    int put = snprintf(out, size, "a number %g..%g%s", s.low, s.high, unit);
    const char* word = settingLowWord(s);
    if (*word && put > 0 && (size_t)put < size) {
        put += snprintf(out + put, size - (size_t)put, " (%g: ", s.low);
        // The copy stops two bytes short of the end, for the bracket and the terminator.
        for (const char* w = word; *w && (size_t)put + 2 < size; w++) out[put++] = (char)tolower((unsigned char)*w);
        snprintf(out + put, size - (size_t)put, ")");
    }
}

// The settings in the files' own order: config.dat's bytes, then settings.txt's lines.
static int32_t inFileOrder(const Setting* out[settingCount]) {
    // Each setting must match just one of the two passes. One that matched both would be listed
    // twice and overrun out, which has settingCount places.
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
        fprintf(stderr, "  %-17s %-40s %s\n", order[i]->name, what,
                inConfigDat(*order[i]) ? "config.dat" : "settings.txt");
    }
    for (const Setting& line : settingsTable) {
        // A negative offset means that the line has no config.dat byte to fall back on.
        if (line.fallback.fromOffset < 0) continue;
        for (const Setting& byte : settingsTable)
            if (byte.place.offset == line.fallback.fromOffset)
                fprintf(stderr, "%s is %s x %g without its line; setting either sets the other.\n", line.name,
                        byte.name, line.fallback.factor);
    }
}

// Reads settings.txt in the directory of the configuration file; out gets its path.
static void readSettingsBeside(const char* path, char* out, size_t size) {
    // "cfg/config.dat" leads to the settings file in "cfg/", and a bare file name to the one in
    // the current directory. What the read returns is not looked at, so nothing is reported here.
    const char* slash = strrchr(path, '/');
    if (!slash)
        snprintf(out, size, "%s", playerSettingsFile);
    else
        snprintf(out, size, "%.*s/%s", (int)(slash - path), path, playerSettingsFile);
    readPlayerSettings(out);
}

// Call this right after the failed write, before anything else can change errno. The result is the
// exit code.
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
        // A text is printed straight from the image, so it must end in a zero byte there.
        if (s.kind == SettingText)
            snprintf(value, sizeof value, "%s", (const char*)&image[s.place.offset]);
        else
            formatSettingValue(s, settingValue(s, image), value, sizeof value);
        printf("%-14s %s\n", s.name, value);
    }
}

// Returns 2, the code for a wrong command line, where file errors give 1.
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

// A settings.txt line that follows this config.dat field, or null.
static const Setting* lineFollowing(const Setting& s) {
    // The inConfigDat test keeps a settings.txt line from matching others through an offset that
    // is no place in config.dat.
    for (const Setting& line : settingsTable)
        if (inConfigDat(s) && line.fallback.fromOffset == s.place.offset) return &line;
    return nullptr;
}

// The files are read as the game reads them, config.dat first (a line may
// follow one of its bytes), into the game's own image and variables.
static int setField(const char* field, const char* value, const char* path) {
    const Setting* s = findSetting(field);
    if (!s) {
        fprintf(stderr, "korvane-config: no field named '%s'\n", field);
        return 2;
    }
    double number = 0;
    // The value is checked before any file is read or written. A text is measured in bytes, so a
    // UTF-8 letter may count more than once.
    if (s->kind == SettingText ? strlen(value) > (size_t)s->high : !parseSettingValue(*s, value, &number))
        return refuse(*s, value);
    bool haveConfig = loadConfigImage(path, configImage);
    // Only a config.dat field needs that file to exist; a settings.txt line can be set without it.
    if (!haveConfig && inConfigDat(*s)) {
        fprintf(stderr, "korvane-config: cannot read %s (run 'korvane-config init %s' first)\n", path, path);
        return 1;
    }
    // Defaults fill the image so that lines which follow a byte have a value to start from.
    if (!haveConfig) defaultConfig(configImage);
    char settings[4096];
    readSettingsBeside(path, settings, sizeof settings);
    uint8_t before[configSize];
    // changeSetting may alter a config.dat byte even when a settings.txt line was named, so the
    // whole image is compared afterwards.
    memcpy(before, configImage, configSize);
    if (s->kind == SettingText)
        setSettingText(*s, configImage, value);
    else
        changeSetting(*s, configImage, number);
    // config.dat is written only if it was there and its bytes changed, so setting a line does not
    // create it. If this write fails, settings.txt stays as it was.
    if (haveConfig && memcmp(before, configImage, configSize) != 0 && !saveConfigImage(path, configImage))
        return cannotWrite(path);
    // A config.dat field with a line following it needs both files written, or the old line would
    // still hold the old value.
    if ((!inConfigDat(*s) || lineFollowing(*s)) && !writePlayerSettings(settings)) return cannotWrite(settings);
    return 0;
}

// Exit codes: 0 done, 1 a file could not be read or written, 2 a wrong command line or a refused
// value.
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
        // Whatever already stands at the path counts as done and is left alone, even if it is no
        // valid configuration. Only reset replaces it.
        if (!strcmp(cmd, "init") && stat(path, &st) == 0) return 0;
        uint8_t image[configSize];
        defaultConfig(image);
        return saveConfigImage(path, image) ? 0 : cannotWrite(path);
    }
    if (!strcmp(cmd, "show")) {
        if (argc > 3) { printUsage(); return 2; }
        const char* path = argc > 2 ? argv[2] : "config.dat";
        if (!loadConfigImage(path, configImage)) {
            fprintf(stderr, "korvane-config: cannot read %s\n", path);
            return 1;
        }
        char settings[4096];
        // This comes after loadConfigImage because a line missing from settings.txt may take its
        // value from a config.dat byte.
        readSettingsBeside(path, settings, sizeof settings);
        show(configImage);
        return 0;
    }
    if (!strcmp(cmd, "set")) {
        // The count includes the program and the command, so 4 is a set without FILE and 5 one
        // with it.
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
