/*
 * Holds the one shared configuration image and the table that turns its key codes into virtual
 * keys. Defaults, loading and saving work on whatever image the caller passes, but boundKey reads
 * configImage alone. Loading checks no field's range, so readers must cope with odd bytes.
 */
#include "common/config_image.h"

#include <cstdio>
#include <cstring>

#include "common/file_replace.h"
#include "common/settings_table.h"

uint8_t configImage[configSize];

const uint8_t keyTable[keyTableSize] = {
    0x26, 0x28, 0x25, 0x27,                                      // arrows
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,  // keypad 0..9
    0x08, 0x0D, 0x09, 0x20,                                      // Backspace Enter Tab Space
    0x01, 0x02, 0x10, 0x11,                                      // mouse buttons, Shift, Ctrl
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39,  // digits
    0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D,
    0x4E, 0x4F, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A,
    0xBF, 0xBA, 0xBB, 0xBD, 0xC0, 0xDB, 0xDD, 0xE2, 0xDC, 0xBC, 0xBE, 0xDE,  // OEM keys
    0x6A, 0x6F, 0x6B, 0x6D, 0x6E,                                // keypad * / + - .
};

uint8_t boundKey(int field) {
    // Code 4 gives 0x60; 75 or more gives 0, which keyPressed never reports as pressed.
    uint8_t code = configImage[field];
    return code < keyTableSize ? keyTable[code] : 0;
}

void defaultConfig(uint8_t image[configSize]) {
    memset(image, 0, configSize);
    for (const Setting& s : settingsTable) {
        if (!inConfigDat(s)) continue;
        if (s.kind == SettingText)
            setSettingText(s, image, s.fallback.text);
        else
            setSettingValue(s, image, s.fallback.number);
    }
}

bool loadConfigImage(const char* path, uint8_t image[configSize]) {
    FILE* f = fopen(path, "rb");
    // Returns before the image is touched, so its earlier contents survive a failed open.
    if (!f) return false;
    memset(image, 0, configSize);
    size_t got = fread(image, 1, configSize, f);
    (void)got;  // a shorter file leaves the remaining bytes 0
    fclose(f);
    // The name fills bytes 26 to 46, so this ends even one with no NUL in the file.
    image[configSize - 1] = 0;
    return true;
}

bool saveConfigImage(const char* path, const uint8_t image[configSize]) {
    return replaceFile(path, image, configSize);
}
