// The mission resources' table and its do-nothing entries.
#include "world/mission_resources.h"

#include <cstdio>

namespace {
void nothing() {}
void nothingFrom(const char*) {}
void nothingFor(int) {}
void nothingForFile(int, const char*) {}
// Prints and returns; it does not end the program.
void printError(const char* text) { fprintf(stderr, "error: %s\n", text); }
}  // namespace

const MissionResources noMissionResources = {
    .releaseLevelResources = nothing,
    .loadLevelTextures = nothingFrom,
    .uploadLevelVertices = nothing,
    .releaseSkyTexture = nothing,
    .loadSkyTexture = nothingFor,
    .releaseSkinTextures = nothing,
    .loadSkinTexture = nothingForFile,
    .centreCursor = nothing,
    .showFileError = printError,
};

// A separate copy: replacing entries here leaves noMissionResources intact, so assigning it back
// restores the defaults.
MissionResources missionResources = noMissionResources;
