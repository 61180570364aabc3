#pragma once
// The model table: 62 meshes, ten of them in-between animation frames made
// from their neighbours, and the extents of every slot.
#include <cstdint>

#include "render/device.h"
#include "render/x_mesh_file.h"

constexpr int modelSlotCount = 62;

struct Model {
    MeshBuffers buffers;
    int32_t subsetCount;  // 0: the slot is empty and draws nothing
    int32_t subsetFirst[meshSubsetMax];
    int32_t subsetLength[meshSubsetMax];
};

extern Model models[modelSlotCount];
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

// Builds the table from CPU meshes (index = slot; empty ones stay empty):
// makes the in-between frames and the extents, and uploads when the device
// is ready. Takes ownership of the meshes' memory.
void buildModelTable(MeshData meshes[modelSlotCount]);
// Every subset of the slot with the current texture and world transform.
void drawModel(int slot);
