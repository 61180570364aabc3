#pragma once
// The storeys of the mission in the level tables, for its pictures: the
// heights its humans stand on and its walk surfaces (the bots' walk graph,
// bot/walk_graph.h, over the floors of world/standing_floors.h) that a human
// can reach from a seat, heights closer than 1.5 counting as one.
#include <cstdint>

constexpr int maxMissionFloors = 8;
// Floor heights closer than this are one storey.
constexpr float storeyGap = 1.5f;
// Walkable floor at one height (within 0.1) counts as a storey of its own
// from this much area on, in square world units and as a share of all the
// walkable floor, so that crate tops, stair steps and the slices of a ramp
// do not.
constexpr float storeyMinArea = 8.0f;
constexpr float storeyMinShare = 0.03f;

struct MissionFloor {
    float low, high;  // the lowest and highest floor heights in the storey
    float area;       // square world units of walkable floor in it
};

// Builds the walk graph of the loaded level and returns the storeys, lowest
// first (at most max and maxMissionFloors). Roofs and ledges no seat leads to
// are no storey; without seats every walk surface counts.
int32_t findMissionFloors(MissionFloor* out, int32_t max);
// The storey that a thing at height y belongs to: the highest one whose
// floors start at most 0.75 above y, else the lowest.
int32_t missionFloorOf(const MissionFloor* floors, int32_t count, float y);
