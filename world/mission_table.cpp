/*
 * Holds the constant built-in rows and the mutable table the game indexes, which begins as a copy
 * of them. Both the static initialiser and useBuiltInMissions leave the same state: built-in rows
 * first, zeroed rows after them, and missionCount telling how many are in use.
 */
#include "world/mission_table.h"

#include <cstring>

// Being constexpr lets these rows serve as constant initialisers for the constinit table below, so
// no start-up order matters.
constexpr Mission builtInMissions[builtInMissionCount] = {
    {"./data/map1/", "temp", "0", "0", "BUILDING_TDM", "BUILDING team death match"},
    {"./data/map3/", "temp", "0", "0", "DTOWN_TDM", "DESERT TOWN team death match"},
    {"./data/map5/", "temp", "0", "0", "UNDERGROUND_TDM", "UNDERGROUND team death match"},
    {"./data/map9/", "temp", "0", "0", "DUEL_TDM", "DUEL team death match"},
    {"./data/map2/", "temp", "0", "0", "SNOW BASE_TDM", "SNOW BASE team death match"},
    {"./data/map14/", "temp", "0", "0", "RUINS_TDM", "RUINS team death match"},
    {"./data/map10/", "temp", "0", "0", "ALLEY_TDM", "ALLEY team death match"},
    {"./data/map15/", "temp", "0", "0", "OFFICE_TDM", "OFFICE team death match"},
    {"./data/map12/", "temp", "0", "0", "TUNNEL_TDM", "TUNNEL team death match"},
    {"./data/map13/", "temp", "0", "0", "MAZE_TDM", "MAZE team death match"},
    {"./data/map7d/", "temp", "0", "0", "WAREHOUSEd_TDM", "WAREHOUSE AREA D team death match"},
    {"./data/map4d/", "temp", "0", "0", "MBASEd_TDM", "MILITARY BASE D team death match"},
    {"./data/map16/", "temp", "0", "0", "RELIC_TDM", "RELIC team death match"},
};

// Filled at load time, so that code running before any list is read (the
// tools, the tests) sees the built-in missions.
constinit Mission missionTable[maxMissions] = {
    builtInMissions[0], builtInMissions[1], builtInMissions[2],  builtInMissions[3],  builtInMissions[4],
    builtInMissions[5], builtInMissions[6], builtInMissions[7],  builtInMissions[8],  builtInMissions[9],
    builtInMissions[10], builtInMissions[11], builtInMissions[12],
};
constinit int32_t missionCount = builtInMissionCount;

void useBuiltInMissions() {
    // Clears all 64 rows first, because the copy covers only the first 13 and rows of a longer
    // list would otherwise stay behind it.
    memset(missionTable, 0, sizeof missionTable);
    memcpy(missionTable, builtInMissions, sizeof builtInMissions);
    missionCount = builtInMissionCount;
}
