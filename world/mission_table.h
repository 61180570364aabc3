#pragma once
// The missions the game offers: the thirteen built-in ones, or the list read
// from data/missions.txt (world/mission_list.h). Everything that counts
// missions counts missionCount; an index is valid below it.
#include <cstdint>

constexpr int32_t maxMissions = 64;
constexpr int32_t builtInMissionCount = 13;
// Field sizes of a list line, NUL not counted.
constexpr int32_t missionFolderBytes = 32;     // the directory under data/
constexpr int32_t missionShortNameBytes = 31;
constexpr int32_t missionTitleBytes = 63;

struct Mission {
    char directory[missionFolderBytes + 9];  // "./data/" + folder + "/": prefix of every mission file
    char baseName[8];                        // of the point and briefing files: "temp"
    char flag[2];                            // one digit nothing depends on: "0"
    char nightTint[2];                       // "1": a dark layer over the 3D view
    char shortName[missionShortNameBytes + 1];  // row label in the mission list
    char title[missionTitleBytes + 1];          // shown when the mission starts
};

extern const Mission builtInMissions[builtInMissionCount];
extern Mission missionTable[maxMissions];
extern int32_t missionCount;  // rows of missionTable in use, builtInMissionCount until a list is read

void useBuiltInMissions();
inline bool validMission(int32_t index) { return index >= 0 && index < missionCount; }
// The mission the rotation starts after index: index + 1, and 0 after the last.
inline int32_t nextMissionAfter(int32_t index) { return index + 1 >= missionCount ? 0 : index + 1; }

// The mission list shows six rows; the first visible row runs from 0 to
// lastMenuScroll(), so that the sixth row reaches the last mission.
constexpr int32_t menuRows = 6;
inline int32_t lastMenuScroll() { return missionCount > menuRows ? missionCount - menuRows : 0; }
