/*
 * Maps "./data/" names onto a directory kept in one static buffer; while that buffer is empty,
 * names pass through unchanged. openDataFile consults it on each call, so a directory set later
 * affects only later opens.
 */
#include "common/data_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

char directory[dataPathMax / 2];

bool isDirectory(const char* path) {
    struct stat s;
    return stat(path, &s) == 0 && S_ISDIR(s.st_mode);
}

}  // namespace

void setDataDirectory(const char* dir) {
    snprintf(directory, sizeof directory, "%s", dir ? dir : "");
    // "DIR/" and "DIR" name the same tree.
    size_t n = strlen(directory);
    while (n > 1 && directory[n - 1] == '/') directory[--n] = 0;
}

bool findInstalledData() {
    if (isDirectory("./data")) return false;
    char exe[dataPathMax / 2];
    // readlink adds no terminator, so one byte is held back for it.
    ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) return false;
    exe[length] = 0;
    char* slash = strrchr(exe, '/');
    if (!slash) return false;
    *slash = 0;
    char installed[dataPathMax / 2];
    if ((size_t)snprintf(installed, sizeof installed, "%s/../share/korvane/data", exe) >= sizeof installed)
        return false;
    if (!isDirectory(installed)) return false;
    setDataDirectory(installed);
    return true;
}

// The result can be path itself, so callers must use it and not out. With directory "/srv/d",
// "./data/a.txt" becomes "/srv/d/a.txt".
const char* dataPath(const char* path, char* out, int32_t size) {
    if (!directory[0] || strncmp(path, "./data/", 7) != 0) return path;
    if (snprintf(out, (size_t)size, "%s/%s", directory, path + 7) >= size) return path;
    return out;
}

FILE* openDataFile(const char* path, const char* mode) {
    char full[dataPathMax];
    return fopen(dataPath(path, full, (int32_t)sizeof full), mode);
}
