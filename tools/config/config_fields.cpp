/*
 * Turns names typed by a person into config fields and key codes. Both lookups squash the wanted
 * name and each table name to the same plain form and take the first exact match, so "Turn Left",
 * "turn_left" and "turnleft" all find the same field.
 */
#include "tools/config/config_fields.h"

#include <cctype>
#include <cstring>

const ConfigFieldName configFieldNames[] = {
    {"look-up", 0, 0},        {"look-down", 1, 0},      {"turn-left", 2, 0},
    {"turn-right", 3, 0},     {"forward", 4, 0},        {"backward", 5, 0},
    {"strafe-left", 6, 0},    {"strafe-right", 7, 0},   {"walk", 8, 0},
    {"jump", 9, 0},           {"reload", 10, 0},        {"drop-weapon", 11, 0},
    {"zoom", 12, 0},          {"switch-mode", 13, 0},   {"change-weapon", 14, 0},
    {"first-weapon", 15, 0},  {"second-weapon", 16, 0}, {"fire", 17, 0},
    {"sensitivity", 18, 1},   {"full-screen", 19, 2},   {"sound", 20, 2},
    {"blood", 21, 2},         {"brightness", 22, 1},    {"invert-mouse", 23, 2},
    {"frame-skip", 24, 2},    {"crosshair", 25, 1},     {"name", 26, 3},
};
const int configFieldNameCount = (int)(sizeof configFieldNames / sizeof configFieldNames[0]);

// Lower case without spaces, '-' and '_', so "Left Mouse Button" matches.
static void squash(const char* in, char* out, int size) {
    // Stops at size - 1 characters to keep room for the final zero. Longer names are cut, so two
    // that differ only after 63 characters compare equal here.
    int n = 0;
    for (; *in && n < size - 1; in++) {
        if (*in == ' ' || *in == '-' || *in == '_') continue;
        out[n++] = (char)tolower((unsigned char)*in);
    }
    out[n] = '\0';
}

// The result points into the static table and must not be freed; an unknown name gives null.
const ConfigFieldName* findConfigField(const char* name) {
    char want[64], have[64];
    squash(name, want, sizeof want);
    for (int i = 0; i < configFieldNameCount; i++) {
        squash(configFieldNames[i].name, have, sizeof have);
        if (!strcmp(want, have)) return &configFieldNames[i];
    }
    return nullptr;
}

int findKeyCode(const char* name) {
    char want[64], have[64];
    squash(name, want, sizeof want);
    // A name of only spaces, '-' and '_' squashes to nothing and would otherwise match a key whose
    // own name does the same.
    if (!want[0]) return -1;
    for (int i = 0; i < 75; i++) {
        squash(keyCodeNames[i], have, sizeof have);
        if (!strcmp(want, have)) return i;
    }
    return -1;
}

