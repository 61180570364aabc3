#pragma once
// Whether a mission's files can be started, asked before a server that runs
// unattended starts one: a missing or damaged file would otherwise end it.
#include <cstdint>

// True when the block, point and briefing files of the mission are there and
// long enough to hold their headers; else false with the reason ("block file
// ./data/map1/temp.bd1 is missing").
bool missionStartable(int32_t mission, char* reason, int32_t reasonSize);
