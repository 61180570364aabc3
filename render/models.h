#pragma once
// The model table on the device: the meshes of world/model_files.h, drawn.
#include <cstdint>

#include "render/device.h"
#include "world/model_files.h"

struct Model {
    MeshBuffers buffers;
    int32_t subsetCount;  // 0: the slot is empty and draws nothing
    int32_t subsetFirst[meshSubsetMax];
    int32_t subsetLength[meshSubsetMax];
};

extern Model models[modelSlotCount];
// Builds the table from CPU meshes (index = slot; empty ones stay empty):
// makes the in-between frames and the extents, and uploads when the device
// is ready. Takes ownership of the meshes' memory.
void buildModelTable(MeshData meshes[modelSlotCount]);
// Every subset of the slot with the current texture and world transform.
void drawModel(int slot);
