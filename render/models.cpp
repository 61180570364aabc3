/*
 * Keeps one drawable model per slot on the device. loadModels fills CPU meshes and hands them to
 * buildModelTable, which replaces the whole table; drawModel then draws from it until
 * releaseModels empties it.
 */
#include "render/models.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "render/renderer.h"

Model models[modelSlotCount];

void buildModelTable(MeshData meshes[modelSlotCount]) {
    // Must precede the loop, which frees each mesh as it goes.
    completeModelMeshes(meshes);
    for (int s = 0; s < modelSlotCount; s++) {
        MeshData& m = meshes[s];
        Model& model = models[s];
        releaseMeshBuffers(model.buffers);
        model = Model{};
        // If the upload is skipped or fails, subsetCount stays 0 and drawModel passes over the
        // slot.
        if (m.vertexCount > 0 && rendererReady() &&
            createMeshBuffers(model.buffers, m.vertices, m.vertexCount, m.indices, m.indexCount)) {
            model.subsetCount = m.subsetCount;
            memcpy(model.subsetFirst, m.subsetFirst, sizeof model.subsetFirst);
            memcpy(model.subsetLength, m.subsetLength, sizeof model.subsetLength);
        }
        freeMeshData(m);
    }
}

bool loadModels() {
    static MeshData meshes[modelSlotCount];
    loadModelMeshes(meshes);
    buildModelTable(meshes);
    return true;
}

void releaseModels() {
    for (Model& m : models) {
        releaseMeshBuffers(m.buffers);
        m = Model{};
    }
}

void drawModel(int slot) {
    if (slot < 0 || slot >= modelSlotCount) return;
    const Model& m = models[slot];
    if (m.subsetCount == 0) return;
    // Every subset takes the same texture, and the subsets lie end to end: one draw.
    const int32_t last = m.subsetCount - 1;
    // Subsets of 30 and 12 starting at 0 give the range 0, 42.
    drawMeshRange(m.buffers, m.subsetFirst[0], m.subsetFirst[last] + m.subsetLength[last] - m.subsetFirst[0]);
}
