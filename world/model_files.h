#pragma once
// The model table's files and sizes, without a renderer: which .x file each
// of the 62 slots holds, the ten in-between animation frames made from their
// neighbours, and the extents of every slot. The renderer draws these meshes;
// a host without a window needs only their sizes, to check the ones its
// players report.
#include <cstdint>

#include "world/x_mesh_file.h"

constexpr int modelSlotCount = 62;

// Largest absolute x, y, z of each slot's vertices; sent to the host on joining.
extern float modelExtents[modelSlotCount][3];
// Radius of the sphere about the model's origin that holds all its vertices.
extern float modelRadius[modelSlotCount];

// The file of a loaded slot, null for the generated and unused ones.
const char* modelPath(int slot);
// The ten generated slots 47..56 and the pair (A, B) each is made from.
struct InBetweenFrame {
    int8_t target, a, b;
};
constexpr int inBetweenCount = 10;
extern const InBetweenFrame inBetweenFrames[inBetweenCount];

// Reads every slot's file into meshes (index = slot); a missing or broken
// file leaves its slot empty.
void loadModelMeshes(MeshData meshes[modelSlotCount]);
// Makes the in-between frames of meshes and fills modelExtents and
// modelRadius from them; the meshes stay the caller's.
void completeModelMeshes(MeshData meshes[modelSlotCount]);
// modelExtents and modelRadius from the files alone, for a run without a
// renderer.
void measureModels();
