// Reading the point file and resolving its label references.
#include <cstdio>
#include <cstring>

#include "common/game_state.h"
#include "common/data_path.h"
#include "common/units.h"
#include "world/mission_resources.h"
#include "world/points.h"

Point points[maxPoints];
int32_t pointCount;
uint8_t pointResolved[maxPoints];

// Replaces a label by the index of the first point carrying it; false when
// no point does (the label is then left as it is).
static bool resolveLabel(int8_t& ref) {
    // The parameter is signed and the label unsigned, hence the cast: a stored -56 matches label
    // 200.
    for (int i = 0; i < pointCount; i++) {
        if (points[i].label == (uint8_t)ref) {
            ref = (int8_t)i;
            return true;
        }
    }
    return false;
}

int parsePointData(const uint8_t* data, size_t size) {
    int count = 0;
    if (size >= 2) {
        int16_t stored;
        memcpy(&stored, data, 2);
        count = stored;
    }
    if (count > maxPoints) count = maxPoints;
    if (count < 0) count = 0;
    // Only records wholly present count: 110 bytes hold (110 - 2) / 20 = 5, so a stored count of 7
    // becomes 5.
    int whole = size >= 2 ? (int)((size - 2) / pointRecordSize) : 0;
    if (count > whole) count = whole;
    memcpy(points, data + 2, (size_t)count * pointRecordSize);
    // Set before the resolving loop, because resolveLabel searches only the first pointCount
    // points.
    pointCount = count;

    for (int i = 0; i < count; i++) {
        points[i].x *= worldScale;
        points[i].y *= worldScale;
        points[i].z *= worldScale;
    }
    // Needs the whole table in place, since a label may belong to a later point. A path resolves
    // just its second parameter, which gives the value 2 when found; kinds outside both branches
    // keep their parameters as stored.
    for (int i = 0; i < count; i++) {
        Point& p = points[i];
        bool first = false, second = false;
        if (p.kind == PointHuman || p.kind == PointHumanOneWeapon || (p.kind >= 10 && p.kind <= 19)) {
            first = resolveLabel(p.param1);
            second = resolveLabel(p.param2);
        } else if (p.kind == PointPath) {
            second = resolveLabel(p.param2);
        }
        pointResolved[i] = (uint8_t)((first ? 1 : 0) | (second ? 2 : 0));
    }
    return count;
}

bool loadPointFile(const char* directory, const char* fileName) {
    char path[512];
    snprintf(path, sizeof path, "%s%s", directory, fileName);
    // Cleared before opening, so a failed open does not leave the previous mission's points
    // counted.
    pointCount = 0;
    FILE* f = openDataFile(path, "rb");
    if (!f) {
        missionResources.showFileError("point data open failed");
        running = 0;
        runFailed = 1;
        return false;
    }
    // Room for 130 records, 2602 bytes; anything beyond is not read.
    static uint8_t bytes[2 + maxPoints * pointRecordSize];
    size_t size = fread(bytes, 1, sizeof bytes, f);
    fclose(f);
    parsePointData(bytes, size);
    return true;
}
