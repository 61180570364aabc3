/*
 * Loads the model meshes, blends neighbouring animation frames into the generated slots, and
 * records each slot's extents and radius. The caller owns the mesh array and passes it first to
 * loadModelMeshes, then to completeModelMeshes, since blending and measuring read the loaded
 * vertices. measureModels runs both steps on its own array and frees the meshes, leaving just the
 * sizes.
 */
#include "world/model_files.h"

#include <cmath>
#include <cstdio>

float modelExtents[modelSlotCount][3];
float modelRadius[modelSlotCount];

// Each pair is two successive frames, and the last pair of each cycle wraps to its start: 50
// blends 20 with 17, 56 blends 7 with 2. No target is also a source, so the order of the rows is
// free.
const InBetweenFrame inBetweenFrames[inBetweenCount] = {
    {47, 17, 18}, {48, 18, 19}, {49, 19, 20}, {50, 20, 17}, {51, 2, 3},
    {52, 3, 4},   {53, 4, 5},   {54, 5, 6},   {55, 6, 7},   {56, 7, 2},
};

namespace {

const char* const modelFiles[modelSlotCount] = {
    "./data/model/up0.x",           "./data/model/leg.x",           "./data/model/run01.x",
    "./data/model/run02.x",         "./data/model/run03.x",         "./data/model/run04.x",
    "./data/model/run05.x",         "./data/model/run06.x",         "./data/model/arm01.x",
    "./data/model/arm02.x",         "./data/model/weapon/psg1.x",   "./data/model/weapon/mp5.x",
    "./data/model/bullet.x",        "./data/model/weapon/m92f.x",   "./data/model/weapon/mac10.x",
    "./data/model/weapon/p90.x",    "./data/model/weapon/glock18.x", "./data/model/walk01.x",
    "./data/model/walk02.x",        "./data/model/walk03.x",        "./data/model/walk04.x",
    "./data/model/weapon/de.x",     "./data/model/weapon/aug.x",    "./data/model/weapon/grenade.x",
    "./data/model/weapon/ak47.x",   "./data/model/weapon/mp5sd.x",  "./data/sky/sky.x",
    "./data/model/arm00.x",         "./data/model/weapon/m249.x",   "./data/model/weapon/m4.x",
    "./data/model/weapon/ump.x",    "./data/model/up1.x",           "./data/model/weapon/case.x",
    "./data/model/up2.x",           "./data/model/weapon/cg.x",     "./data/model/up3.x",
    "./data/model/up4.x",           "./data/article/can.x",         "./data/model/up5.x",
    "./data/article/pc.x",          "./data/article/pc2.x",         "./data/article/pc3.x",
    "./data/article/pc_w.x",        "./data/article/pc2_w.x",       "./data/article/pc3_w.x",
    "./data/article/isu.x",         "./data/article/dan.x",         nullptr,
    nullptr,                        nullptr,                        nullptr,
    nullptr,                        nullptr,                        nullptr,
    nullptr,                        nullptr,                        nullptr,
    "./data/model/weapon/m1.x",     "./data/model/weapon/famas.x",  "./data/model/weapon/mk23.x",
    "./data/model/weapon/mk23sd.x", "./data/article/cone.x",
};

}  // namespace

const char* modelPath(int slot) { return slot >= 0 && slot < modelSlotCount ? modelFiles[slot] : nullptr; }

void loadModelMeshes(MeshData meshes[modelSlotCount]) {
    for (int s = 0; s < modelSlotCount; s++) {
        // Overwrites the entry without releasing it, so the caller must pass meshes that own
        // nothing yet.
        meshes[s] = MeshData{};
        if (modelFiles[s]) loadXMeshFile(modelFiles[s], meshes[s]);
    }
}

void completeModelMeshes(MeshData meshes[modelSlotCount]) {
    for (const InBetweenFrame& f : inBetweenFrames) {
        freeMeshData(meshes[f.target]);
        // A failed blend goes unreported here when slot a is empty.
        if (!blendMeshFrames(meshes[f.a], meshes[f.b], meshes[f.target]) && meshes[f.a].vertexCount > 0)
            fprintf(stderr, "models: slots %d and %d differ in vertex count; slot %d stays empty\n", f.a, f.b,
                    f.target);
    }
    // Runs after the blends so that the generated slots are measured too.
    for (int s = 0; s < modelSlotCount; s++) {
        meshExtents(meshes[s], modelExtents[s]);
        const float* e = modelExtents[s];
        // The length of the extents vector bounds every vertex's distance from the origin; extents
        // 3, 4 and 12 give 13.
        modelRadius[s] = sqrtf(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    }
}

void measureModels() {
    static MeshData meshes[modelSlotCount];
    loadModelMeshes(meshes);
    completeModelMeshes(meshes);
    for (MeshData& m : meshes) freeMeshData(m);
}
