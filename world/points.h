#pragma once
// The point file of a mission: humans, seats, weapons and articles to place.
#include <cstddef>
#include <cstdint>

constexpr int maxPoints = 130;
constexpr int pointRecordSize = 20;

enum PointKind : int8_t {
    PointHuman = 1,          // a human with its character's weapons
    PointWeapon = 2,         // a weapon lying on the floor
    PointPath = 3,
    PointHumanParams = 4,    // character row and team of a human
    PointArticle = 5,
    PointHumanOneWeapon = 6, // a human whose second weapon slot is empty
};

struct Point {
    float x, y, z;   // world units after loading (file units x 0.1)
    float angle;     // yaw, radians
    int8_t kind;     // a PointKind
    int8_t param1;
    int8_t param2;
    uint8_t label;
};
static_assert(sizeof(Point) == pointRecordSize, "points are read whole");

extern Point points[maxPoints];
extern int32_t pointCount;
// Which references of each point were resolved to a point index: bit 0
// parameter 1, bit 1 parameter 2. An unresolved parameter still holds a label.
extern uint8_t pointResolved[maxPoints];

// Reads directory + fileName into the point table and resolves the label
// references. An unopenable file shows "point data open failed", clears
// running and leaves the table empty; returns false then.
bool loadPointFile(const char* directory, const char* fileName);
// The same from the bytes of a point file. Returns the point count.
int parsePointData(const uint8_t* data, size_t size);
