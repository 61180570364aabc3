// The renderer's file readers on arbitrary bytes, by the first byte:
//   0  a ".bmp" picture, read from a file
//   1  a ".dds" surface
//   2  a ".x" mesh, then blended with itself and measured as a model is
// Every picture that is read must be as large as it says it is (the address
// sanitizer sees a short pixel buffer when the whole picture is touched).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/image_files.h"
#include "world/x_mesh_file.h"

namespace {

char workDir[] = "/tmp/korvane_fuzz_pictures_XXXXXX";
char bmpPath[64];

void removeWorkDir() {
    unlink(bmpPath);
    rmdir(workDir);
}

void touchImage(const Image& image) {
    if (image.width <= 0 || image.height <= 0 || image.width > imageSideMax ||
        image.height > imageSideMax || !image.pixels)
        __builtin_trap();
    size_t bytes = (size_t)image.width * (size_t)image.height * 4;
    volatile uint8_t first = image.pixels[0];
    volatile uint8_t last = image.pixels[bytes - 1];
    (void)first;
    (void)last;
}

void readBmp(const uint8_t* data, size_t size) {
    FILE* f = fopen(bmpPath, "wb");
    if (!f) abort();
    if (size > 0 && fwrite(data, 1, size, f) != size) abort();
    fclose(f);
    Image image{};
    if (loadBmpFile(bmpPath, image)) {
        touchImage(image);
        freeImage(image);
    }
}

void readDds(const uint8_t* data, size_t size) {
    Image image{};
    if (decodeDds(data, (int64_t)size, image)) {
        touchImage(image);
        freeImage(image);
    }
}

void readMesh(const uint8_t* data, size_t size) {
    // An exact-size copy, so a read past the text is caught.
    std::vector<char> text(data, data + size);
    MeshData mesh{};
    if (!parseXMesh(text.data(), (int64_t)size, mesh)) {
        if (mesh.vertexCount != 0 || mesh.indexCount != 0) __builtin_trap();
        return;
    }
    if (mesh.vertexCount < 0 || mesh.indexCount < 0 || mesh.subsetCount < 0 ||
        mesh.subsetCount > meshSubsetMax)
        __builtin_trap();
    for (int32_t i = 0; i < mesh.indexCount; i++)
        if (mesh.indices[i] >= (uint32_t)mesh.vertexCount) __builtin_trap();
    for (int32_t s = 0; s < mesh.subsetCount; s++) {
        if (mesh.subsetFirst[s] < 0 || mesh.subsetLength[s] < 0 ||
            mesh.subsetFirst[s] + mesh.subsetLength[s] > mesh.indexCount)
            __builtin_trap();
    }
    float extents[3];
    meshExtents(mesh, extents);
    MeshData blended{};
    if (blendMeshFrames(mesh, mesh, blended)) freeMeshData(blended);
    freeMeshData(mesh);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!mkdtemp(workDir)) abort();
    snprintf(bmpPath, sizeof bmpPath, "%s/picture.bmp", workDir);
    atexit(removeWorkDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    switch (data[0] % 3) {
    case 0: readBmp(data + 1, size - 1); break;
    case 1: readDds(data + 1, size - 1); break;
    default: readMesh(data + 1, size - 1); break;
    }
    return 0;
}
