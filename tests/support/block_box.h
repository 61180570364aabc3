#pragma once
// Axis-aligned boxes for the small levels tests write as block files.
#include "world/block_geometry.h"

// An axis-aligned box in file units. Corners 0..3 are the top ring, 4..7 the
// bottom, so face 0 is +y, 1 -y, 2 -z, 3 +x, 4 +z, 5 -x. Texture coordinates
// are numbered (u = i, v = 100 + i) so that a test can tell which one it got.
inline Block boxBlock(float x0, float y0, float z0, float x1, float y1, float z1, int texture = 0) {
    Block b{};
    const float rx[4] = {x0, x1, x1, x0}, rz[4] = {z0, z0, z1, z1};
    for (int i = 0; i < 4; i++) {
        b.cornerX[i] = b.cornerX[i + 4] = rx[i];
        b.cornerZ[i] = b.cornerZ[i + 4] = rz[i];
        b.cornerY[i] = y1;
        b.cornerY[i + 4] = y0;
    }
    for (int f = 0; f < 6; f++) b.faceTexture[f] = texture;
    for (int i = 0; i < 24; i++) {
        b.u[i] = (float)i;
        b.v[i] = (float)(100 + i);
    }
    return b;
}
