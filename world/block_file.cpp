// Reading the block file: texture names, block records and the block part of
// the map checksum.
#include <cstdio>
#include <cstring>

#include "common/game_state.h"
#include "common/data_path.h"
#include "world/block_geometry.h"
#include "world/mission_resources.h"

char levelTextureNames[textureSlotCount][textureNameSize];
Block blocks[maxBlocks];
int32_t blockCount;
uint16_t blockChecksum;

// The largest file that can matter; bytes past the 160th record are never read.
static uint8_t blockFileBytes[blockFileMaxSize];

uint16_t fileChecksum(const char* path) {
    FILE* f = openDataFile(path, "rb");
    if (!f) return 0;
    uint8_t chunk[4096];
    uint16_t sum = 0;
    size_t offset = 0;
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) {
        sum = (uint16_t)(sum + bytesChecksum(chunk, got, offset));
        offset += got;
    }
    fclose(f);
    return sum;
}

// First, middle and last byte of a texture file: a cheap fingerprint of the
// textures without reading them whole.
static uint16_t textureFingerprint(const char* path) {
    FILE* f = openDataFile(path, "rb");
    if (!f) return 0;
    uint16_t sum = 0;
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
    if (size > 0) {
        long offsets[3] = {0, size - 1, size / 2};
        for (long off : offsets) {
            if (fseek(f, off, SEEK_SET) != 0) continue;
            int c = fgetc(f);
            if (c != EOF) sum = (uint16_t)(sum + (uint8_t)c);
        }
    }
    fclose(f);
    return sum;
}

uint16_t computeBlockChecksum(const char* directory, const uint8_t* data, size_t size) {
    uint16_t sum = bytesChecksum(data, size);
    char path[512];
    for (int k = 0; k < textureSlotCount; k++) {
        if (levelTextureNames[k][0] == 0) continue;
        snprintf(path, sizeof path, "%s%s", directory, levelTextureNames[k]);
        sum = (uint16_t)(sum + textureFingerprint(path));
    }
    return sum;
}

int parseBlockData(const uint8_t* data, size_t size) {
    memset(levelTextureNames, 0, sizeof levelTextureNames);
    size_t nameBytes = size < (size_t)blockNamesSize ? size : (size_t)blockNamesSize;
    memcpy(levelTextureNames, data, nameBytes);
    // A name without its terminator is cut at 30 characters.
    for (int k = 0; k < textureSlotCount; k++) levelTextureNames[k][textureNameSize - 1] = 0;

    int count = 0;
    if (size >= (size_t)blockNamesSize + 2) {
        int16_t stored;
        memcpy(&stored, data + blockNamesSize, 2);
        count = stored;
    }
    if (count > maxBlocks) count = maxBlocks;
    if (count < 0) count = 0;
    size_t recordBytes = size >= (size_t)blockNamesSize + 2 ? size - blockNamesSize - 2 : 0;
    int whole = (int)(recordBytes / blockRecordSize);
    if (count > whole) count = whole;
    memcpy(blocks, data + blockNamesSize + 2, (size_t)count * blockRecordSize);
    blockCount = count;
    return count;
}

void clearBlockGeometry() {
    blockCount = 0;
    memset(levelTextureNames, 0, sizeof levelTextureNames);
    buildBlockGeometry();
    blockChecksum = 0;
}

bool loadBlockFile(const char* directory, const char* fileName) {
    char path[512];
    snprintf(path, sizeof path, "%s%s", directory, fileName);
    FILE* f = openDataFile(path, "rb");
    if (!f) {
        // The old level must not stay in place under the new mission's name.
        clearBlockGeometry();
        missionResources.showFileError("block data open failed");
        running = 0;
        runFailed = 1;
        return false;
    }
    size_t size = fread(blockFileBytes, 1, sizeof blockFileBytes, f);
    // The checksum covers the whole file, also bytes past the last record read.
    uint16_t fileSum = bytesChecksum(blockFileBytes, size);
    if (size == sizeof blockFileBytes) {
        uint8_t chunk[4096];
        size_t offset = size;
        size_t got;
        while ((got = fread(chunk, 1, sizeof chunk, f)) > 0) {
            fileSum = (uint16_t)(fileSum + bytesChecksum(chunk, got, offset));
            offset += got;
        }
    }
    fclose(f);

    parseBlockData(blockFileBytes, size);
    missionResources.loadLevelTextures(directory);
    buildBlockGeometry();
    missionResources.uploadLevelVertices();
    blockChecksum = (uint16_t)(fileSum + computeBlockChecksum(directory, nullptr, 0));
    return true;
}
