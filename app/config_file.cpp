/*
 * Fills the shared configImage from the file; when that fails, a box says so and gameMain ends
 * with 1.
 */
#include "app/config_file.h"

#include "common/config_image.h"
#include "platform/message_box.h"

bool readConfig(const char* path) {
    if (loadConfigImage(path, configImage)) return true;
    errorBox("error", "config data open failed");
    return false;
}
