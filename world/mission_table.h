#pragma once
// The thirteen built-in missions.
#include <cstdint>

struct Mission {
    const char* directory;  // with trailing slash, prefix of every mission file
    const char* baseName;   // of the point and briefing files
    const char* flag;       // one digit nothing depends on
    const char* nightTint;  // "1": a dark layer over the 3D view
    const char* shortName;  // row label in the mission list
    const char* title;      // shown when the mission starts
};

constexpr int missionCount = 13;
extern const Mission missionTable[missionCount];

inline bool validMission(int index) { return index >= 0 && index < missionCount; }
// The mission the rotation starts after index: index + 1, and 0 after the last.
inline int nextMissionAfter(int index) { return index + 1 >= missionCount ? 0 : index + 1; }
