// korvane_mappic: an overhead PNG of a compiled mission, so a map can be seen
// without starting the game. Blocks are shaded by the height of their tops,
// seats drawn in their team colour with a tick for their facing, weapons as
// yellow squares and articles as white diamonds.
//   korvane_mappic <mission directory> <picture.png>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/png_file.h"
#include "tools/mapc/map_files.h"

constexpr int maxSide = 1024;
static Level level;
static uint8_t picture[maxSide * maxSide * 3];
static float topAt[maxSide * maxSide];
static int width, height;
static float minX, minZ, pixelsPerUnit;

static void put(int x, int y, int r, int g, int b) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = picture + (y * width + x) * 3;
    p[0] = uint8_t(r), p[1] = uint8_t(g), p[2] = uint8_t(b);
}
// North (+z) is up in the picture.
static int toPixelX(float x) { return int((x - minX) * pixelsPerUnit); }
static int toPixelY(float z) { return height - 1 - int((z - minZ) * pixelsPerUnit); }

static void disc(float x, float z, float radius, int r, int g, int b) {
    int cx = toPixelX(x), cy = toPixelY(z), rp = int(radius * pixelsPerUnit) + 1;
    for (int dy = -rp; dy <= rp; dy++)
        for (int dx = -rp; dx <= rp; dx++)
            if (dx * dx + dy * dy <= rp * rp) put(cx + dx, cy + dy, r, g, b);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: korvane_mappic <mission directory> <picture.png>\n");
        return 2;
    }
    char path[1024];
    snprintf(path, sizeof path, "%s/temp.bd1", argv[1]);
    if (!readBlockFile(path, level)) return 1;
    snprintf(path, sizeof path, "%s/temp.pd1", argv[1]);
    if (!readPointFile(path, level)) return 1;
    if (level.blockCount == 0) {
        fprintf(stderr, "%s: the mission has no blocks\n", argv[1]);
        return 1;
    }
    prepareLevel(level);
    float maxX = -1e9f, maxZ = -1e9f, lowY = 1e9f, highY = -1e9f;
    minX = minZ = 1e9f;
    for (int i = 0; i < level.blockCount; i++) {
        minX = fminf(minX, level.boundLow[i].x), maxX = fmaxf(maxX, level.boundHigh[i].x);
        minZ = fminf(minZ, level.boundLow[i].z), maxZ = fmaxf(maxZ, level.boundHigh[i].z);
        lowY = fminf(lowY, level.boundHigh[i].y), highY = fmaxf(highY, level.boundHigh[i].y);
    }
    pixelsPerUnit = fminf(12.0f, (maxSide - 1) / fmaxf(maxX - minX, maxZ - minZ));
    width = int((maxX - minX) * pixelsPerUnit) + 1;
    height = int((maxZ - minZ) * pixelsPerUnit) + 1;
    // For each pixel, the highest surface found by probing down from above the level.
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            float wx = minX + (x + 0.5f) / pixelsPerUnit, wz = minZ + (height - 1 - y + 0.5f) / pixelsPerUnit;
            float top = -1e9f;
            for (int i = 0; i < level.blockCount; i++) {
                if (wx < level.boundLow[i].x || wx > level.boundHigh[i].x || wz < level.boundLow[i].z ||
                    wz > level.boundHigh[i].z)
                    continue;
                // The top of a block over this column: face 1 of its plane, or its bound
                // when the face is not one that looks up.
                Vec3 n = level.faceNormal[i][1], c = level.faceCentre[i][1];
                float t = n.y > 0.2f ? c.y - (n.x * (wx - c.x) + n.z * (wz - c.z)) / n.y : level.boundHigh[i].y;
                t = fminf(t, level.boundHigh[i].y);
                if (t > top && pointInBlock(level, i, {wx, t - 0.02f, wz})) top = t;
            }
            topAt[y * width + x] = top;
            if (top < -1e8f) {
                put(x, y, 20, 20, 24);
                continue;
            }
            float s = highY > lowY ? (top - lowY) / (highY - lowY) : 0.5f;
            put(x, y, int(50 + 190 * s), int(70 + 170 * s), int(90 + 120 * s));
        }
    // Darken the edges where the height changes, so walls and steps read as lines.
    for (int y = 1; y < height; y++)
        for (int x = 1; x < width; x++) {
            float h = topAt[y * width + x];
            if (fabsf(h - topAt[y * width + x - 1]) > 0.2f || fabsf(h - topAt[(y - 1) * width + x]) > 0.2f)
                put(x, y, 10, 10, 10);
        }
    for (int i = 0; i < level.pointCount; i++) {
        const LevelPoint& p = level.point[i];
        float x = p.x * 0.1f, z = p.z * 0.1f;
        if (p.kind == 1 || p.kind == 6) {
            int team = 0;
            for (int j = 0; j < level.pointCount; j++)
                if (level.point[j].label == uint8_t(p.param1) && level.point[j].kind == 4) team = level.point[j].param2;
            int r = team ? 100 : 255, g = 60, b = team ? 255 : 60;
            disc(x, z, 0.45f, 0, 0, 0);
            disc(x, z, 0.35f, r, g, b);
            for (int k = 0; k < int(pixelsPerUnit * 0.9f); k++)
                put(toPixelX(x + sinf(p.angle) * k / pixelsPerUnit), toPixelY(z + cosf(p.angle) * k / pixelsPerUnit), r, g, b);
        } else if (p.kind == 2) {
            int cx = toPixelX(x), cy = toPixelY(z);
            for (int dy = -3; dy <= 3; dy++)
                for (int dx = -3; dx <= 3; dx++) put(cx + dx, cy + dy, abs(dx) == 3 || abs(dy) == 3 ? 0 : 255, abs(dx) == 3 || abs(dy) == 3 ? 0 : 220, 0);
        } else if (p.kind == 5) {
            int cx = toPixelX(x), cy = toPixelY(z);
            for (int dy = -4; dy <= 4; dy++)
                for (int dx = -4; dx <= 4; dx++)
                    if (abs(dx) + abs(dy) <= 4) put(cx + dx, cy + dy, abs(dx) + abs(dy) == 4 ? 0 : 240, abs(dx) + abs(dy) == 4 ? 0 : 240, abs(dx) + abs(dy) == 4 ? 0 : 240);
        }
    }
    if (!writePng(argv[2], picture, width, height, 3)) {
        fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
