// The generated models as the game reads them: solids face outward, faces are
// painted lighter on top than underneath (the game draws without lighting),
// and the arms of each hold pose reach the grip of every weapon held that way.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render/image_files.h"
#include "render/models.h"
#include "world/weapon_table.h"
#include "world/x_mesh_file.h"

namespace {

const std::string runDir = KORVANE_RUN_DIR;

std::string slotFile(int slot) { return runDir + "/" + (modelPath(slot) + 2); }  // past "./"

struct LoadedMesh {
    MeshData data{};
    ~LoadedMesh() { freeMeshData(data); }
    const float* vertex(uint32_t i) const { return data.vertices + 5 * i; }
};

struct LoadedImage {
    Image image{};
    ~LoadedImage() { freeImage(image); }
};

// The divergence theorem: with (b - a) x (c - a) pointing out of the solid,
// the sum of a . (b x c) over the triangles is six times a positive volume.
double signedVolume(const MeshData& m) {
    double sum = 0;
    for (int32_t k = 0; k + 2 < m.indexCount; k += 3) {
        const float* a = m.vertices + 5 * m.indices[k];
        const float* b = m.vertices + 5 * m.indices[k + 1];
        const float* c = m.vertices + 5 * m.indices[k + 2];
        double cx = (double)b[1] * c[2] - (double)b[2] * c[1];
        double cy = (double)b[2] * c[0] - (double)b[0] * c[2];
        double cz = (double)b[0] * c[1] - (double)b[1] * c[0];
        sum += a[0] * cx + a[1] * cy + a[2] * cz;
    }
    return sum / 6.0;
}

TEST(ModelShapes, everySolidFacesOutwardAndTheSkyInward) {
    int checked = 0;
    for (int slot = 0; slot < modelSlotCount; slot++) {
        if (!modelPath(slot)) continue;
        LoadedMesh m;
        ASSERT_TRUE(loadXMeshFile(slotFile(slot).c_str(), m.data)) << slotFile(slot);
        double volume = signedVolume(m.data);
        if (slot == 26)
            EXPECT_LT(volume, 0.0) << "the sky is seen from inside";
        else
            EXPECT_GT(volume, 0.0) << slotFile(slot) << " is wound inside out";
        checked++;
    }
    EXPECT_EQ(checked, 52);
}

// Mean brightness of the texture under the triangles that face up and under
// those that face down, each triangle sampled at the middle of its texture
// coordinates and weighted by its area.
void brightnessUpAndDown(const MeshData& m, const Image& tex, double& up, double& down) {
    double upSum = 0, upArea = 0, downSum = 0, downArea = 0;
    for (int32_t k = 0; k + 2 < m.indexCount; k += 3) {
        const float* a = m.vertices + 5 * m.indices[k];
        const float* b = m.vertices + 5 * m.indices[k + 1];
        const float* c = m.vertices + 5 * m.indices[k + 2];
        float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        float area = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (area <= 0) continue;
        float ny = n[1] / area;
        float u = (a[3] + b[3] + c[3]) / 3, v = (a[4] + b[4] + c[4]) / 3;
        int x = std::min(tex.width - 1, std::max(0, (int)(u * tex.width)));
        int y = std::min(tex.height - 1, std::max(0, (int)(v * tex.height)));
        const uint8_t* p = tex.pixels + 4 * ((size_t)y * tex.width + x);
        double bright = p[0] + p[1] + p[2];
        if (ny > 0.8f) upSum += bright * area, upArea += area;
        if (ny < -0.8f) downSum += bright * area, downArea += area;
    }
    ASSERT_GT(upArea, 0);
    ASSERT_GT(downArea, 0);
    up = upSum / upArea;
    down = downSum / downArea;
}

struct PaintCase {
    int slot;
    const char* texture;
};

TEST(ModelShapes, facesUnderneathArePaintedDarkerThanFacesOnTop) {
    const PaintCase cases[] = {
        {0, "data/model/soldier0.bmp"},       // upper body
        {1, "data/model/soldier_green.bmp"},  // legs
        {8, "data/model/police.bmp"},         // arms
        {24, "data/model/weapon/ak47.bmp"},   // a rifle
        {13, "data/model/weapon/m92f.bmp"},   // a pistol
    };
    for (const PaintCase& c : cases) {
        LoadedMesh m;
        LoadedImage tex;
        ASSERT_TRUE(loadXMeshFile(slotFile(c.slot).c_str(), m.data)) << slotFile(c.slot);
        ASSERT_TRUE(loadBmpFile((runDir + "/" + c.texture).c_str(), tex.image)) << c.texture;
        double up = 0, down = 0;
        brightnessUpAndDown(m.data, tex.image, up, down);
        EXPECT_GT(up, down * 1.4) << slotFile(c.slot) << " on " << c.texture;
    }
}

// Where a point of an arm model lies from the shoulder, in world units: the
// arms are drawn at 0.9 scale and turned half round, like the weapon whose
// grip sits at handOffset from the shoulder.
TEST(ModelShapes, theArmsOfEachHoldPoseReachTheGripOfItsWeapons) {
    int checked = 0;
    for (int row = 1; row < weaponCount; row++) {
        const WeaponSpec& w = weaponTable[row];
        if (w.holdPose != 8 && w.holdPose != 9) continue;
        LoadedMesh arms;
        ASSERT_TRUE(loadXMeshFile(slotFile(w.holdPose).c_str(), arms.data));
        float grip[3] = {-w.handOffset[0] * 0.01f, w.handOffset[1] * 0.01f, -w.handOffset[2] * 0.01f};
        float nearest = 1e9f;
        for (int32_t i = 0; i < arms.data.vertexCount; i++) {
            const float* p = arms.vertex(i);
            float dx = p[0] * 0.9f - grip[0], dy = p[1] * 0.9f - grip[1], dz = p[2] * 0.9f - grip[2];
            nearest = std::min(nearest, sqrtf(dx * dx + dy * dy + dz * dz));
        }
        EXPECT_LT(nearest, 0.10f) << "weapon row " << row << ": the hand is " << nearest << " from the grip";
        checked++;
    }
    EXPECT_GE(checked, 18);
}

// A person reads the figure by its head and shoulders: the standing figure's
// eyes (the face's middle) are near 1.9 and its shoulders near 1.6, and the
// legs reach the floor without sinking into it.
TEST(ModelShapes, theStandingFigureHasItsShouldersAndFeetWhereTheGameExpects) {
    LoadedMesh legs, upper;
    ASSERT_TRUE(loadXMeshFile(slotFile(1).c_str(), legs.data));
    ASSERT_TRUE(loadXMeshFile(slotFile(0).c_str(), upper.data));
    float lowest = 1e9f, highest = -1e9f;
    for (int32_t i = 0; i < legs.data.vertexCount; i++) lowest = std::min(lowest, legs.vertex(i)[1] * 0.9f);
    for (int32_t i = 0; i < upper.data.vertexCount; i++) highest = std::max(highest, upper.vertex(i)[1] * 0.9f - 0.02f);
    EXPECT_GT(lowest, -0.03f);
    EXPECT_LT(lowest, 0.05f);
    EXPECT_GT(highest, 1.95f) << "the head must stand above the eyes at 1.9";
    EXPECT_LT(highest, 2.25f);
    // The widest part of the figure is its shoulders, about 1.6 up.
    float widest = 0;
    for (int32_t i = 0; i < upper.data.vertexCount; i++) widest = std::max(widest, fabsf(upper.vertex(i)[0]));
    float sumY = 0;
    int count = 0;
    for (int32_t i = 0; i < upper.data.vertexCount; i++)
        if (fabsf(upper.vertex(i)[0]) > widest - 0.005f) sumY += upper.vertex(i)[1] * 0.9f - 0.02f, count++;
    ASSERT_GT(count, 0);
    EXPECT_NEAR(sumY / count, 1.6f, 0.12f);
}

}  // namespace
