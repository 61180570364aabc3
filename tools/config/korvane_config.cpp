// korvane-config: writes config.dat, changes its fields by name and prints it
// back in words.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "common/config_image.h"
#include "common/player_settings.h"
#include "tools/config/config_fields.h"

static const char* usage =
    "usage: korvane-config init [FILE]          write the defaults if FILE does not exist\n"
    "       korvane-config reset [FILE]         write the defaults, replacing FILE\n"
    "       korvane-config show [FILE]          print FILE in words\n"
    "       korvane-config set FIELD VALUE [FILE]\n"
    "       korvane-config keys                 list the key names\n"
    "FILE defaults to config.dat. Fields: look-up look-down turn-left turn-right forward\n"
    "backward strafe-left strafe-right walk jump reload drop-weapon zoom switch-mode\n"
    "change-weapon first-weapon second-weapon fire (key names), sensitivity brightness\n"
    "crosshair (0..255), full-screen sound blood invert-mouse frame-skip (on/off), name;\n"
    "volume (0..100), scale (1..8) and render_scale (50, 75 or 100) live in settings.txt\n"
    "beside FILE, as the game keeps them.\n";

// settings.txt in the directory of the configuration file.
static void settingsBeside(const char* path, char* out, size_t size) {
    const char* slash = strrchr(path, '/');
    if (!slash) {
        snprintf(out, size, "%s", playerSettingsFile);
        return;
    }
    snprintf(out, size, "%.*s/%s", (int)(slash - path), path, playerSettingsFile);
}

static bool isSetting(const char* field) {
    return !strcmp(field, "volume") || !strcmp(field, "scale") || !strcmp(field, "render_scale");
}

// volume, scale and render_scale: the settings config.dat has no room for.
static int setSetting(const char* field, const char* value, const char* path) {
    bool volume = !strcmp(field, "volume"), render = !strcmp(field, "render_scale");
    char* end = nullptr;
    long v = strtol(value, &end, 10);
    bool number = end != value && *end == 0;
    if (render && (!number || (v != 50 && v != 75 && v != 100))) {
        fprintf(stderr, "korvane-config: %s needs 50, 75 or 100\n", field);
        return 2;
    }
    long low = volume ? 0 : 1, high = volume ? 100 : 8;
    if (!render && (!number || v < low || v > high)) {
        fprintf(stderr, "korvane-config: %s needs a number %ld..%ld\n", field, low, high);
        return 2;
    }
    char settings[4096];
    settingsBeside(path, settings, sizeof settings);
    readPlayerSettings(settings);
    if (volume)
        soundVolume = (int32_t)v;
    else if (render)
        renderScale = (int32_t)v;
    else
        windowScale = (int32_t)v;
    if (!writePlayerSettings(settings)) {
        fprintf(stderr, "korvane-config: cannot write %s: %s\n", settings, strerror(errno));
        return 1;
    }
    return 0;
}

static bool loadImage(const char* path, uint8_t image[47]) {
    memset(image, 0, 47);
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    size_t n = fread(image, 1, 47, f);
    (void)n;  // a short file reads as zeros beyond its end, as the game does
    fclose(f);
    image[46] = 0;
    return true;
}

// Written whole: a temporary file beside it, then a rename over it.
static bool saveImage(const char* path, const uint8_t image[47]) {
    char temp[4096];
    if (snprintf(temp, sizeof temp, "%s.tmp%d", path, (int)getpid()) >= (int)sizeof temp) return false;
    FILE* f = fopen(temp, "wb");
    if (!f) return false;
    bool ok = fwrite(image, 1, 47, f) == 47;
    ok = (fflush(f) == 0) && ok;
    ok = (fsync(fileno(f)) == 0) && ok;
    ok = (fclose(f) == 0) && ok;
    if (!ok || rename(temp, path) != 0) {
        unlink(temp);
        return false;
    }
    return true;
}

static void showImage(const uint8_t image[47]) {
    for (int i = 0; i < configFieldNameCount; i++) {
        const ConfigFieldName& f = configFieldNames[i];
        uint8_t v = image[f.offset];
        switch (f.kind) {
        case 0: printf("%-14s %s\n", f.name, v < 75 ? keyCodeNames[v] : "(none)"); break;
        case 1: printf("%-14s %d\n", f.name, v); break;
        case 2: printf("%-14s %s\n", f.name, v ? "on" : "off"); break;
        default: printf("%-14s %s\n", f.name, (const char*)&image[26]); break;
        }
    }
}

static int setField(const char* field, const char* value, const char* path) {
    if (isSetting(field)) return setSetting(field, value, path);
    const ConfigFieldName* f = findConfigField(field);
    if (!f) {
        fprintf(stderr, "korvane-config: no field named '%s'\n", field);
        return 2;
    }
    uint8_t image[47];
    if (!loadImage(path, image)) {
        fprintf(stderr, "korvane-config: cannot read %s (run 'korvane-config init %s' first)\n", path, path);
        return 1;
    }
    if (f->kind == 0) {
        int code = findKeyCode(value);
        if (code < 0) {
            fprintf(stderr, "korvane-config: no key named '%s' (see 'korvane-config keys')\n", value);
            return 2;
        }
        image[f->offset] = (uint8_t)code;
    } else if (f->kind == 1) {
        char* end = nullptr;
        errno = 0;
        long v = strtol(value, &end, 10);
        if (errno || !*value || *end || v < 0 || v > 255) {
            fprintf(stderr, "korvane-config: %s needs a number 0..255\n", f->name);
            return 2;
        }
        image[f->offset] = (uint8_t)v;
    } else if (f->kind == 2) {
        if (!strcmp(value, "on") || !strcmp(value, "1")) image[f->offset] = 1;
        else if (!strcmp(value, "off") || !strcmp(value, "0")) image[f->offset] = 0;
        else {
            fprintf(stderr, "korvane-config: %s is on or off\n", f->name);
            return 2;
        }
    } else {
        if (strlen(value) > 20) {
            fprintf(stderr, "korvane-config: the name is at most 20 bytes (UTF-8)\n");
            return 2;
        }
        memset(&image[26], 0, 21);
        memcpy(&image[26], value, strlen(value));
    }
    if (!saveImage(path, image)) {
        fprintf(stderr, "korvane-config: cannot write %s: %s\n", path, strerror(errno));
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fputs(usage, stderr);
        return 2;
    }
    const char* cmd = argv[1];
    if (!strcmp(cmd, "init") || !strcmp(cmd, "reset")) {
        if (argc > 3) { fputs(usage, stderr); return 2; }
        const char* path = argc > 2 ? argv[2] : "config.dat";
        struct stat st;
        if (!strcmp(cmd, "init") && stat(path, &st) == 0) return 0;
        uint8_t image[47];
        defaultConfig(image);
        if (!saveImage(path, image)) {
            fprintf(stderr, "korvane-config: cannot write %s: %s\n", path, strerror(errno));
            return 1;
        }
        return 0;
    }
    if (!strcmp(cmd, "show")) {
        if (argc > 3) { fputs(usage, stderr); return 2; }
        const char* path = argc > 2 ? argv[2] : "config.dat";
        uint8_t image[47];
        if (!loadImage(path, image)) {
            fprintf(stderr, "korvane-config: cannot read %s\n", path);
            return 1;
        }
        showImage(image);
        char settings[4096];
        settingsBeside(path, settings, sizeof settings);
        readPlayerSettings(settings);
        printf("%-14s %d\n%-14s %d\n%-14s %d\n", "volume", (int)soundVolume, "scale", (int)windowScale,
               "render_scale", (int)renderScale);
        return 0;
    }
    if (!strcmp(cmd, "set")) {
        if (argc < 4 || argc > 5) { fputs(usage, stderr); return 2; }
        return setField(argv[2], argv[3], argc > 4 ? argv[4] : "config.dat");
    }
    if (!strcmp(cmd, "keys")) {
        for (int i = 0; i < 75; i++) printf("%s\n", keyCodeNames[i]);
        return 0;
    }
    fputs(usage, stderr);
    return 2;
}
