#pragma once
// data/missions.txt: the mission table as a text file, one mission a line:
//   directory under data/ <tab> short name <tab> title [<tab> night tint 0|1]
// '#' starts a comment. The game reads it at start-up; the data generator
// writes the built-in missions into it and the map compiler adds its own.
#include <cstdint>
#include <cstdio>

#include "world/mission_table.h"

constexpr const char* missionListPath = "./data/missions.txt";
constexpr int32_t missionListLineBytes = 512;  // longer lines are bad lines

struct MissionListEntry {
    char folder[missionFolderBytes + 1];
    char shortName[missionShortNameBytes + 1];
    char title[missionTitleBytes + 1];
    char nightTint;  // '0' or '1'
};

// One line, without its line end: 1 and the entry for a mission line, 0 for
// a blank or comment line, -1 and the reason for a bad one.
int32_t parseMissionListLine(const char* line, MissionListEntry* entry, char* reason, int32_t reasonSize);
// The line for an entry, with its line end.
void formatMissionListLine(const MissionListEntry& entry, char* out, int32_t size);
// A built-in mission as a list entry.
MissionListEntry builtInMissionEntry(int32_t index);

// Receives each complaint about the list as "path:line: reason".
using MissionListReport = void (*)(const char* text);
void reportOnStandardError(const char* text);

// Reads the list at path into missionTable. Bad lines, duplicate directories,
// missions beyond maxMissions and missions whose files are missing or cannot
// be read beside the list are reported and skipped. Without a file, or
// without a single usable mission in it, the built-in missions are used (the
// second case reported). Returns the number of bad lines, -1 when there is
// no file, or -2, reported with its reason, when the file is there but
// cannot be read (the built-in missions are then in the table).
int32_t loadMissionList(const char* path, MissionListReport report);

// Adds entry to the list at path, or replaces the line with its directory;
// a list that does not exist yet starts as the built-in one. Written to
// path + ".part" and renamed. False, with the reason, when the list is full
// or cannot be read or written.
bool installInMissionList(const char* path, const MissionListEntry& entry, char* reason, int32_t reasonSize);

// Writes the list with the built-in missions in their order, followed by
// the other missions of an existing list at path (so that a fresh data tree
// keeps the missions installed into it). False when it cannot be written.
bool writeBuiltInMissionList(const char* path);

// Why the file at path cannot be read, "" when it can: "is missing", or
// "cannot be read: ..." for one that is there but another kind of file or
// not to be opened; *bytes (when given) gets the size of one that can.
void fileTrouble(const char* path, char* trouble, size_t size, long* bytes);
