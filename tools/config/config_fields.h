#pragma once
// Names of the configuration fields and of the bindable keys, for people.
#include <cstdint>

#include "common/key_names.h"

struct ConfigFieldName {
    const char* name;
    int offset;
    int kind;  // 0 key code, 1 number 0..255, 2 switch, 3 the player name
};

extern const ConfigFieldName configFieldNames[];
extern const int configFieldNameCount;

// The field whose name matches (case, spaces, '-' and '_' ignored), or null.
const ConfigFieldName* findConfigField(const char* name);
// The key code whose name matches, or -1.
int findKeyCode(const char* name);
