// Level geometry derived from the blocks: normals, centres, planes, zone
// masks and the per-slot vertex arrays with the baked face shading.
#include "world/block_geometry.h"
#include "world/standing_floors.h"

#include <cmath>

#include "world/block_grid.h"

// Each row runs around the edge of its face. The order feeds the normal, the triangle split and
// the texture coordinates, so changing it alters all three.
const uint8_t blockFaceCorners[facesPerBlock][4] = {
    {0, 1, 2, 3}, {7, 6, 5, 4}, {4, 5, 1, 0}, {5, 6, 2, 1}, {6, 7, 3, 2}, {7, 4, 0, 3},
};

Vec3 faceNormals[maxFaces];
Vec3 faceCentres[maxFaces];
Plane facePlanes[maxFaces];
uint8_t blockZoneX[maxBlocks];
uint8_t blockZoneZ[maxBlocks];
float bandLimitX, bandLimitZ;
LevelVertex levelVertices[maxFaces * verticesPerFace];
int32_t slotFirstVertex[textureSlotCount];
int32_t slotFaceCount[textureSlotCount];

static Vec3 corner(const Block& b, int i) { return Vec3{b.cornerX[i], b.cornerY[i], b.cornerZ[i]}; }

// Bands split at -m, 0 and m; -m and 0 fall in band 1, m in band 2. A NaN fails each comparison
// and lands in band 3.
static int bandOf(float v, float m) {
    if (v < -m) return 0;
    if (v <= 0) return 1;
    if (v <= m) return 2;
    return 3;
}

// Bands between the lowest and highest corner are set too, since the block passes through them
// even without a corner there: corners at -50 and 50 with m = 20 give bands 0 and 3, and the mask
// 15.
static uint8_t bandMask(const float* values, float m) {
    int lo = 3, hi = 0;
    for (int i = 0; i < 8; i++) {
        int b = bandOf(values[i], m);
        if (b < lo) lo = b;
        if (b > hi) hi = b;
    }
    uint8_t mask = 0;
    for (int j = lo; j <= hi; j++) mask |= (uint8_t)(1 << j);
    return mask;
}

// 255 facing the light, 129 facing away. Corrupt corners give a NaN angle,
// which must not reach the integer conversion.
static uint32_t faceShade(Vec3 light, Vec3 normal) {
    float a = angleBetween(light, normal);
    // Degrees times 0.7: an angle of 0 gives 126 and a shade of 129, an angle of 180 gives 0 and a
    // shade of 255. The light vector points the way the light travels, so a face opposing it is
    // brightest.
    float f = (180.0f - a * 57.29579f) * 0.7f;
    int s = std::isfinite(f) ? 255 - (int)f : 129;
    if (s < 0) s = 0;
    if (s > 255) s = 255;
    return 0xFF000000u | ((uint32_t)s << 16) | ((uint32_t)s << 8) | (uint32_t)s;
}

static void buildNormalsAndPlanes() {
    for (int b = 0; b < blockCount; b++) {
        for (int f = 0; f < facesPerBlock; f++) {
            const uint8_t* t = blockFaceCorners[f];
            Vec3 t0 = corner(blocks[b], t[0]), t1 = corner(blocks[b], t[1]);
            Vec3 t2 = corner(blocks[b], t[2]), t3 = corner(blocks[b], t[3]);
            Vec3 n = faceNormalOfCorners(t0, t1, t2, t3);
            int id = faceIdOf(b, f);
            faceNormals[id] = n;
            // The mean of the four corners, then file units to world units.
            Vec3 c = scale3(scale3(add3(add3(add3(t0, t1), t2), t3), 0.25f), 0.1f);
            faceCentres[id] = c;
            // This d puts the plane through the centre, so corners of a face that is not flat may
            // lie off it.
            facePlanes[id] = Plane{n.x, n.y, n.z, -dot3(c, n)};
        }
    }
}

// Takes two passes, as the masks need the mean distance from zero over all blocks. Means of 40 and
// 80 in x give mx = 60; corners are compared with that in file units, while bandLimitX becomes 6
// world units.
static void buildZoneMasks() {
    float sumX = 0, sumZ = 0;
    for (int b = 0; b < blockCount; b++) {
        float bx = 0, bz = 0;
        for (int i = 0; i < 8; i++) {
            bx += fabsf(blocks[b].cornerX[i]) * 0.125f;
            bz += fabsf(blocks[b].cornerZ[i]) * 0.125f;
        }
        sumX += bx;
        sumZ += bz;
    }
    float mx = blockCount > 0 ? sumX / (float)blockCount : 0.0f;
    float mz = blockCount > 0 ? sumZ / (float)blockCount : 0.0f;
    for (int b = 0; b < blockCount; b++) {
        blockZoneX[b] = bandMask(blocks[b].cornerX, mx);
        blockZoneZ[b] = bandMask(blocks[b].cornerZ, mz);
    }
    bandLimitX = mx * 0.1f;
    bandLimitZ = mz * 0.1f;
}

static void buildVertexArrays() {
    Vec3 light{6, -10, 2};
    normalize3(light);
    int next = 0;
    // Going through the blocks once per slot keeps the vertices of a slot together. A face matches
    // at most one slot, so levelVertices cannot overflow.
    for (int k = 0; k < textureSlotCount; k++) {
        slotFirstVertex[k] = next;
        int faces = 0;
        for (int b = 0; b < blockCount; b++) {
            const Block& blk = blocks[b];
            for (int f = 0; f < facesPerBlock; f++) {
                if (blk.faceTexture[f] != k) continue;
                faces++;
                uint32_t shade = faceShade(light, faceNormals[faceIdOf(b, f)]);
                // Coordinate j of a face belongs to corner t(3 - j).
                const int order[verticesPerFace] = {3, 2, 1, 3, 1, 0};
                for (int corner : order) {
                    int c = blockFaceCorners[f][corner];
                    // For face 2 and entry 3 of its row, the vertex is block corner 0 and the
                    // coordinate index is 2 * 4 + 0 = 8.
                    int uv = f * 4 + (3 - corner);
                    levelVertices[next++] = LevelVertex{blk.cornerX[c], blk.cornerY[c],
                                                        blk.cornerZ[c], shade, blk.u[uv], blk.v[uv]};
                }
            }
        }
        slotFaceCount[k] = faces;
    }
}

// The order matters: shading reads the normals, and the grid reads normals, centres and zone
// masks. Call this again after any change to blocks or blockCount, or the derived arrays describe
// the old level.
void buildBlockGeometry() {
    buildNormalsAndPlanes();
    buildZoneMasks();
    buildVertexArrays();
    buildBlockGrid();
    buildStandingFloorIndex();
}
