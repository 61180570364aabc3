/*
 * Turns a Level into the bytes of the mission files and back, and tells whether points lie inside
 * its blocks. The writers lay out a buffer field by field, low byte first on any machine, and pass
 * it to writeWhole; the readers load the file and cut its count to what the table and the bytes
 * present can hold. Reading does not fill the derived normals, centres and bounds, so prepareLevel
 * has to run after the blocks change and before an inside test. Block reading and writing share
 * one static buffer and cannot overlap.
 */
#include "tools/mapc/map_files.h"

#include "common/face_normal.h"
#include "common/units.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// A block's u and v follow this same corner order, and the winding decides which way a face normal
// points, so a row cannot be reordered on its own.
const int blockFaceCorners[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {4, 5, 1, 0},
                                    {5, 6, 2, 1}, {6, 7, 3, 2}, {7, 4, 0, 3}};

Vec3 blockFaceNormal(const LevelBlock& b, int face) {
    const int* t = blockFaceCorners[face];
    return faceNormalOfCorners(b.corner[t[0]], b.corner[t[1]], b.corner[t[2]], b.corner[t[3]]);
}

Vec3 blockFaceCentre(const LevelBlock& b, int face) {
    Vec3 c = {0, 0, 0};
    for (int j = 0; j < 4; j++) c = add3(c, b.corner[blockFaceCorners[face][j]]);
    return scale3(c, 0.25f);
}

void prepareLevel(Level& level) {
    for (int i = 0; i < level.blockCount; i++) {
        const LevelBlock& b = level.block[i];
        for (int f = 0; f < 6; f++) {
            level.faceNormal[i][f] = blockFaceNormal(b, f);
            // Ten file units make one world unit: a corner at 25 lies at 2.5 for the inside tests.
            level.faceCentre[i][f] = scale3(blockFaceCentre(b, f), 0.1f);
        }
        Vec3 lo = b.corner[0], hi = b.corner[0];
        for (int c = 1; c < 8; c++) {
            lo = {fminf(lo.x, b.corner[c].x), fminf(lo.y, b.corner[c].y), fminf(lo.z, b.corner[c].z)};
            hi = {fmaxf(hi.x, b.corner[c].x), fmaxf(hi.y, b.corner[c].y), fmaxf(hi.z, b.corner[c].z)};
        }
        level.boundLow[i] = scale3(lo, 0.1f);
        level.boundHigh[i] = scale3(hi, 0.1f);
    }
}

// The box test is a cheap first rejection. After it, a point is inside when, for all six faces,
// the direction to the face centre is within a quarter turn of the outward normal. For a unit
// cube, the point 0.0005 above the middle of the top passes the box margin, but the top's centre
// then lies straight down, half a turn from its normal, so it is outside.
bool pointInBlock(const Level& level, int i, Vec3 p) {
    const float margin = 0.001f;
    Vec3 lo = level.boundLow[i], hi = level.boundHigh[i];
    if (p.x < lo.x - margin || p.y < lo.y - margin || p.z < lo.z - margin || p.x > hi.x + margin ||
        p.y > hi.y + margin || p.z > hi.z + margin)
        return false;
    for (int f = 0; f < 6; f++) {
        Vec3 toCentre = sub3(level.faceCentre[i][f], p);
        normalize3(toCentre);
        if (angleBetween(toCentre, level.faceNormal[i][f]) > quarterTurnSixPlaces) return false;
    }
    return true;
}

bool pointInLevel(const Level& level, Vec3 p) {
    for (int i = 0; i < level.blockCount; i++)
        if (pointInBlock(level, i, p)) return true;
    return false;
}

bool segmentHitsLevel(const Level& level, Vec3 a, Vec3 b) {
    float length = length3(sub3(b, a));
    // The added 1 keeps steps above zero, so equal ends do not divide by zero. A length of 0.5
    // gives 3 steps and 4 samples, both ends included; an end inside a block therefore counts as a
    // hit.
    int steps = int(length / 0.2f) + 1;
    for (int i = 0; i <= steps; i++)
        if (pointInLevel(level, add3(a, scale3(sub3(b, a), float(i) / steps)))) return true;
    return false;
}

static void putLe16(unsigned char* p, int v) {
    p[0] = uint8_t(v & 255);
    p[1] = uint8_t((v >> 8) & 255);
}
static void putFloat(unsigned char* p, float f) {
    uint32_t bits;
    memcpy(&bits, &f, 4);
    for (int i = 0; i < 4; i++) p[i] = uint8_t(bits >> (8 * i));
}
static float getFloat(const unsigned char* p) {
    // Each byte is widened before its shift; as a plain int, a top byte of 128 or more would be
    // shifted into the sign bit.
    uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

static bool writeWhole(const char* path, const unsigned char* bytes, size_t size) {
    char part[1024];
    snprintf(part, sizeof part, "%s.part", path);
    FILE* f = fopen(part, "wb");
    if (!f) {
        fprintf(stderr, "cannot write %s\n", part);
        return false;
    }
    bool ok = fwrite(bytes, 1, size, f) == size;
    // fclose comes first in the condition so that the file is closed even after a short write.
    // Buffered bytes may fail only here, so the rename waits for its result.
    ok = fclose(f) == 0 && ok;
    if (ok) ok = rename(part, path) == 0;
    if (!ok) {
        remove(part);
        fprintf(stderr, "cannot write %s\n", path);
    }
    return ok;
}

static unsigned char fileBytes[blockFileHeaderBytes + maxLevelBlocks * blockRecordBytes];

bool writeBlockFile(const char* path, const Level& level) {
    // The fields below fill bytes 0 to 311 of each 316-byte record; without the clearing, the last
    // four would keep what an earlier read or write left there.
    memset(fileBytes, 0, sizeof fileBytes);
    for (int t = 0; t < maxLevelTextures; t++) memcpy(fileBytes + t * 31, level.textureName[t], 31);
    putLe16(fileBytes + 310, level.blockCount);
    for (int i = 0; i < level.blockCount; i++) {
        unsigned char* r = fileBytes + blockFileHeaderBytes + i * blockRecordBytes;
        const LevelBlock& b = level.block[i];
        // The record holds eight x, then eight y, then eight z, not corner by corner: the y of
        // corner 2 is at 32 + 8 = 40.
        for (int c = 0; c < 8; c++) {
            putFloat(r + c * 4, b.corner[c].x);
            putFloat(r + 32 + c * 4, b.corner[c].y);
            putFloat(r + 64 + c * 4, b.corner[c].z);
        }
        for (int k = 0; k < 24; k++) {
            putFloat(r + 96 + k * 4, b.u[k]);
            putFloat(r + 192 + k * 4, b.v[k]);
        }
        for (int f = 0; f < 6; f++)
            for (int k = 0; k < 4; k++) r[288 + f * 4 + k] = uint8_t(uint32_t(b.texture[f]) >> (8 * k));
    }
    return writeWhole(path, fileBytes, blockFileHeaderBytes + size_t(level.blockCount) * blockRecordBytes);
}

bool writePointFile(const char* path, const Level& level) {
    static unsigned char bytes[2 + maxLevelPoints * pointRecordBytes];
    putLe16(bytes, level.pointCount);
    for (int i = 0; i < level.pointCount; i++) {
        unsigned char* r = bytes + 2 + i * pointRecordBytes;
        const LevelPoint& p = level.point[i];
        putFloat(r, p.x);
        putFloat(r + 4, p.y);
        putFloat(r + 8, p.z);
        putFloat(r + 12, p.angle);
        r[16] = uint8_t(p.kind);
        r[17] = uint8_t(p.param1);
        r[18] = uint8_t(p.param2);
        r[19] = p.label;
    }
    return writeWhole(path, bytes, 2 + size_t(level.pointCount) * pointRecordBytes);
}

bool writeBriefingFile(const char* path, const char* title, const char* subtitle, int sky, const char* text) {
    static char bytes[4096];
    int n = snprintf(bytes, sizeof bytes, "%s\n%s\n%d\n%s\n", title, subtitle, sky, text);
    // snprintf returns the length the whole text needs, so a briefing that would be cut short is
    // refused before a file is touched.
    if (n < 0 || n >= int(sizeof bytes)) return false;
    return writeWhole(path, reinterpret_cast<unsigned char*>(bytes), size_t(n));
}

static long readWhole(const char* path, unsigned char* bytes, long capacity) {
    FILE* f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "cannot open %s\n", path);
        return -1;
    }
    long n = long(fread(bytes, 1, size_t(capacity), f));
    fclose(f);
    return n;
}

bool readBlockFile(const char* path, Level& level) {
    long n = readWhole(path, fileBytes, sizeof fileBytes);
    if (n < 0) return false;
    if (n < blockFileHeaderBytes) {
        fprintf(stderr, "%s: too short for a block file\n", path);
        return false;
    }
    for (int t = 0; t < maxLevelTextures; t++) {
        memcpy(level.textureName[t], fileBytes + t * 31, 31);
        // A name filling all 31 bytes would have no terminator, so its last byte is given up for
        // one.
        level.textureName[t][30] = 0;
    }
    int count = int16_t(fileBytes[310] | fileBytes[311] << 8);
    if (count < 0) count = 0;
    if (count > maxLevelBlocks) count = maxLevelBlocks;
    // Only complete records count: a 1000-byte file has room for (1000 - 312) / 316 = 2 blocks, so
    // a stored count of 5 becomes 2 and the read still succeeds.
    long whole = (n - blockFileHeaderBytes) / blockRecordBytes;
    if (count > whole) count = int(whole);
    level.blockCount = count;
    for (int i = 0; i < count; i++) {
        const unsigned char* r = fileBytes + blockFileHeaderBytes + i * blockRecordBytes;
        LevelBlock& b = level.block[i];
        for (int c = 0; c < 8; c++)
            b.corner[c] = {getFloat(r + c * 4), getFloat(r + 32 + c * 4), getFloat(r + 64 + c * 4)};
        for (int k = 0; k < 24; k++) {
            b.u[k] = getFloat(r + 96 + k * 4);
            b.v[k] = getFloat(r + 192 + k * 4);
        }
        for (int f = 0; f < 6; f++)
            b.texture[f] = int32_t(uint32_t(r[288 + f * 4]) | uint32_t(r[289 + f * 4]) << 8 |
                                   uint32_t(r[290 + f * 4]) << 16 | uint32_t(r[291 + f * 4]) << 24);
    }
    return true;
}

bool readPointFile(const char* path, Level& level) {
    static unsigned char bytes[2 + maxLevelPoints * pointRecordBytes];
    long n = readWhole(path, bytes, sizeof bytes);
    if (n < 0) return false;
    if (n < 2) {
        fprintf(stderr, "%s: too short for a point file\n", path);
        return false;
    }
    int count = int16_t(bytes[0] | bytes[1] << 8);
    if (count < 0) count = 0;
    if (count > maxLevelPoints) count = maxLevelPoints;
    if (count > (n - 2) / pointRecordBytes) count = int((n - 2) / pointRecordBytes);
    level.pointCount = count;
    for (int i = 0; i < count; i++) {
        const unsigned char* r = bytes + 2 + i * pointRecordBytes;
        LevelPoint& p = level.point[i];
        p.x = getFloat(r);
        p.y = getFloat(r + 4);
        p.z = getFloat(r + 8);
        p.angle = getFloat(r + 12);
        // These three bytes are signed and label is not: a stored 200 reads as -56 here but stays
        // 200 there.
        p.kind = int8_t(r[16]);
        p.param1 = int8_t(r[17]);
        p.param2 = int8_t(r[18]);
        p.label = r[19];
    }
    return true;
}
