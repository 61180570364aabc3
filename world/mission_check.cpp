#include "world/mission_check.h"

#include <cstdio>

#include "common/data_path.h"
#include "world/block_geometry.h"
#include "world/mission_list.h"
#include "world/mission_table.h"

namespace {

// The file at path can be read and holds at least minimum bytes. A file
// that is not there is told apart from one that is but cannot be read.
bool fileUsable(const char* what, const char* path, long minimum, char* reason, int32_t reasonSize) {
    char buffer[dataPathMax];
    const char* full = dataPath(path, buffer, (int32_t)sizeof buffer);
    char trouble[160];
    long bytes = 0;
    fileTrouble(full, trouble, sizeof trouble, &bytes);
    if (trouble[0]) {
        snprintf(reason, (size_t)reasonSize, "%s %s %s", what, path, trouble);
        return false;
    }
    if (bytes < minimum) {
        snprintf(reason, (size_t)reasonSize, "%s %s is damaged (%ld bytes)", what, path, bytes);
        return false;
    }
    return true;
}

}  // namespace

bool missionStartable(int32_t mission, char* reason, int32_t reasonSize) {
    if (!validMission(mission)) {
        snprintf(reason, (size_t)reasonSize, "there is no mission %d", (int)mission);
        return false;
    }
    const Mission& m = missionTable[mission];
    char path[160];
    // The block file's texture names and record count come before any record.
    snprintf(path, sizeof path, "%stemp.bd1", m.directory);
    if (!fileUsable("block file", path, blockNamesSize + 2, reason, reasonSize)) return false;
    snprintf(path, sizeof path, "%s%s.pd1", m.directory, m.baseName);
    if (!fileUsable("point file", path, 2, reason, reasonSize)) return false;
    snprintf(path, sizeof path, "%s%s.txt", m.directory, m.baseName);
    // A minimum of 0 asks only that the file exists: an empty briefing is playable and gives sky
    // number 0.
    return fileUsable("briefing file", path, 0, reason, reasonSize);
}
