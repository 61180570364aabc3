#pragma once
// Where the data tree is. Every data file is named as "./data/..." (relative
// to the run directory, where a player's own files are too); --data DIR, or
// an installed program without ./data beside its run directory, puts the
// tree elsewhere, and these map the names onto it.
#include <cstdint>
#include <cstdio>

constexpr int32_t dataPathMax = 512;

// Sets the directory that stands for "./data"; an empty one restores it.
// Called at start-up, before any thread runs.
void setDataDirectory(const char* directory);
// The installed tree beside the program (<program>/../share/korvane/data)
// when ./data does not exist here; true when one was chosen.
bool findInstalledData();
// path itself, or its leading "./data/" replaced by the data directory.
const char* dataPath(const char* path, char* out, int32_t size);
// fopen of dataPath(path).
FILE* openDataFile(const char* path, const char* mode);
