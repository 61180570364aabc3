#pragma once
// The block file of a mission and the level geometry derived from it: face
// normals, centres and planes, zone masks, and one vertex array per texture
// slot. Corners and vertices stay in file units; centres, planes and band
// limits are world units.
#include <cstddef>
#include <cstdint>

#include "common/byte_checksum.h"
#include "common/face_normal.h"
#include "common/vector3.h"

constexpr int maxBlocks = 160;
constexpr int facesPerBlock = 6;
constexpr int maxFaces = maxBlocks * facesPerBlock;  // faceId 0..959
constexpr int textureSlotCount = 10;
constexpr int textureNameSize = 31;                  // 30 characters and the NUL
constexpr int blockNamesSize = textureSlotCount * textureNameSize;  // 310
constexpr int blockRecordSize = 316;
constexpr int blockFileMaxSize = blockNamesSize + 2 + maxBlocks * blockRecordSize;
constexpr int verticesPerFace = 6;

// One block as stored in the file: a convex six-faced solid of eight corners.
struct Block {
    float cornerX[8];       // file units
    float cornerY[8];
    float cornerZ[8];
    float u[24];            // texture coordinate of face f, corner j at f * 4 + j
    float v[24];
    int32_t faceTexture[6]; // texture slot 0..9; other values are not drawn
    int32_t reserved;
};
static_assert(sizeof(Block) == blockRecordSize, "block records are read whole");

// Corners t0..t3 bounding each face.
extern const uint8_t blockFaceCorners[facesPerBlock][4];

struct Plane {
    float a, b, c, d;  // a x + b y + c z + d = 0
};

// Position (file units), diffuse ARGB and one texture coordinate: 24 bytes.
struct LevelVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(LevelVertex) == 24, "the renderer uploads these as they are");

inline int faceIdOf(int block, int face) { return block * facesPerBlock + face; }

// The loaded level; only the first blockCount entries mean anything.
extern char levelTextureNames[textureSlotCount][textureNameSize];  // always NUL-terminated
extern Block blocks[maxBlocks];
extern int32_t blockCount;
extern Vec3 faceNormals[maxFaces];
extern Vec3 faceCentres[maxFaces];
extern Plane facePlanes[maxFaces];
extern uint8_t blockZoneX[maxBlocks];
extern uint8_t blockZoneZ[maxBlocks];
extern float bandLimitX, bandLimitZ;
// Faces of all slots, grouped by slot in slot order; slot k's faces start at
// vertex slotFirstVertex[k] and number slotFaceCount[k].
extern LevelVertex levelVertices[maxFaces * verticesPerFace];
extern int32_t slotFirstVertex[textureSlotCount];
extern int32_t slotFaceCount[textureSlotCount];
extern uint16_t blockChecksum;

inline const LevelVertex* slotVertices(int slot) { return &levelVertices[slotFirstVertex[slot]]; }

// The checksum of a whole file; 0 when it cannot be opened.
uint16_t fileChecksum(const char* path);

// Reads directory + fileName and builds the whole level. On an unopenable file
// shows "block data open failed", clears running and returns false with the
// previous level emptied.
bool loadBlockFile(const char* directory, const char* fileName);
// Takes the texture names and block records from the bytes of a block file;
// counts are clamped and a partial record is dropped. Returns the block count.
int parseBlockData(const uint8_t* data, size_t size);
// Derives normals, centres, planes, zone masks and vertex arrays from blocks[].
void buildBlockGeometry();
// The block part of the map checksum for the file's bytes and the named textures.
uint16_t computeBlockChecksum(const char* directory, const uint8_t* data, size_t size);
// Forgets the level: no blocks, no faces in any slot.
void clearBlockGeometry();
