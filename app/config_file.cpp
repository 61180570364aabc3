/*
 * Loads the configuration file into the shared configImage, whose old contents survive when the
 * file cannot be opened.
 */
#include "app/config_file.h"

#include <cstdio>
#include <cstring>

#include "common/config_image.h"
#include "platform/message_box.h"

bool readConfig(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) {
        errorBox("error", "config data open failed");
        return false;
    }
    memset(configImage, 0, sizeof configImage);
    size_t got = fread(configImage, 1, sizeof configImage, f);
    (void)got;  // a shorter file leaves the remaining bytes 0
    fclose(f);
    // A full-length file could fill this byte too.
    configImage[configSize - 1] = 0;
    return true;
}
