// The mission resources' table and its do-nothing entries.
#include "world/mission_resources.h"

namespace {
void nothing() {}
void nothingFrom(const char*) {}
void nothingFor(int) {}
void nothingForFile(int, const char*) {}
}  // namespace

const MissionResources noMissionResources = {
    nothing, nothingFrom, nothing, nothing, nothingFor, nothing, nothingForFile, nothing,
};

MissionResources missionResources = noMissionResources;
