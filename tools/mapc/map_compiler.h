#pragma once
// Reads a mission source (the text map format of docs/maps.md), checks it and
// turns it into the three mission files.
#include "tools/mapc/map_files.h"

constexpr int maxSourceBlocks = 400;  // read beyond the level's limit so the error can say how many
constexpr int maxSourcePoints = 200;
constexpr int maxSeatsPerMission = 13;

struct MissionSource {
    Level level;
    int blockLine[maxSourceBlocks];
    int pointLine[maxSourcePoints];
    char title[128], subtitle[128], text[1024];
    char shortName[32];  // from "name", empty when the source has none
    char nightTint;      // from "night": '0' or '1'
    int titleLine;
    int errorCount;
};

// Parses and validates path; every problem is printed as "path:line: reason".
// Returns true when the source has no errors. textureDir holds the texture
// files that texture lines may name.
bool compileMapSource(const char* path, const char* textureDir, MissionSource& out);
