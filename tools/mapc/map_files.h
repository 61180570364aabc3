#pragma once
// The compiled mission files as the map tools see them: the block file
// (temp.bd1), the point file (temp.pd1) and the briefing (temp.txt), with
// the block math the validator and the picture tool need.
#include <cstdint>

#include "common/vector3.h"

constexpr int maxLevelBlocks = 160;
constexpr int maxLevelTextures = 10;
constexpr int textureNameBytes = 31;
constexpr int maxLevelPoints = 130;
constexpr int blockFileHeaderBytes = 312;
constexpr int blockRecordBytes = 316;
constexpr int pointRecordBytes = 20;

// Corners of face f, in the block file's order.
extern const int blockFaceCorners[6][4];

struct LevelBlock {
    Vec3 corner[8];     // file units
    float u[24], v[24]; // per face f, corner j at f * 4 + j
    int32_t texture[6];
};

struct LevelPoint {
    float x, y, z, angle;  // file units, radians
    int8_t kind, param1, param2;
    uint8_t label;
};

struct Level {
    char textureName[maxLevelTextures][textureNameBytes];
    int blockCount;
    LevelBlock block[maxLevelBlocks];
    int pointCount;
    LevelPoint point[maxLevelPoints];
    int sky;
    // Derived by prepareLevel for the inside tests (world units).
    Vec3 faceNormal[maxLevelBlocks][6];
    Vec3 faceCentre[maxLevelBlocks][6];
    Vec3 boundLow[maxLevelBlocks], boundHigh[maxLevelBlocks];
};

// The face normal as the game computes it (from t3, t2, t1, or t2, t1, t0
// when the first three corners do not make a proper triangle).
Vec3 blockFaceNormal(const LevelBlock& b, int face);
Vec3 blockFaceCentre(const LevelBlock& b, int face);  // file units
// Normals, centres and bounds of every block, for the tests below.
void prepareLevel(Level& level);
// The game's inside test, with positions in world units.
bool pointInBlock(const Level& level, int block, Vec3 worldPoint);
bool pointInLevel(const Level& level, Vec3 worldPoint);
// Sampled every 0.2 units: good enough to tell whether two places see each other.
bool segmentHitsLevel(const Level& level, Vec3 a, Vec3 b);

// Write to path + ".part" and rename, so that a failure leaves no partial file.
bool writeBlockFile(const char* path, const Level& level);
bool writePointFile(const char* path, const Level& level);
bool writeBriefingFile(const char* path, const char* title, const char* subtitle, int sky, const char* text);

// Read back what the writers made; false with a message on stderr when the file is bad.
bool readBlockFile(const char* path, Level& level);
bool readPointFile(const char* path, Level& level);
