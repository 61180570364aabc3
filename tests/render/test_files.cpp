/*
 * Writes small DDS textures and text .x boxes to disk. The solid-colour writer fills a texel array
 * and hands it to the general DDS writer, which builds the whole file in memory before opening it.
 * Both file formats first have their parent directories made, and a path that cannot be opened
 * returns without an error.
 */
#include "test_files.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <vector>

void makeParentDirectories(const std::string& path) {
    // Starting at 1 skips a leading slash; "/a/b/c.dds" makes "/a", then "/a/b". An existing
    // directory just makes mkdir fail, which is ignored.
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0755);
}

void writeSolidDds(const std::string& path, int width, int height, unsigned argb) {
    std::vector<unsigned> texels((size_t)width * height, argb);
    writeDds(path, width, height, texels.data());
}

void writeDds(const std::string& path, int width, int height, const unsigned* argb) {
    makeParentDirectories(path);
    std::vector<unsigned char> d(128 + (size_t)width * height * 4, 0);
    auto put = [&](size_t at, unsigned v) {
        // Lowest byte first whatever the host's order: 0x100F becomes 0F 10 00 00.
        for (int i = 0; i < 4; i++) d[at + i] = (unsigned char)(v >> (8 * i));
    };
    memcpy(d.data(), "DDS ", 4);
    put(4, 124);
    put(8, 0x100F);
    put(12, height);
    put(16, width);
    put(20, width * 4);
    put(76, 32);
    put(80, 0x41);
    put(88, 32);
    // These masks match argb's own layout, so texels need no channel swap.
    put(92, 0x00FF0000);
    put(96, 0x0000FF00);
    put(100, 0x000000FF);
    put(104, 0xFF000000);
    for (int i = 0; i < width * height; i++) put(128 + (size_t)i * 4, argb[i]);
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    fwrite(d.data(), 1, d.size(), f);
    fclose(f);
}

void writeBoxModel(const std::string& path, float x0, float y0, float z0, float x1, float y1, float z1) {
    makeParentDirectories(path);
    FILE* f = fopen(path.c_str(), "w");
    if (!f) return;
    float c[8][3];
    // Bits 0, 1 and 2 of i choose x, y and z: corner 5 is (x1, y0, z1).
    for (int i = 0; i < 8; i++) {
        c[i][0] = (i & 1) ? x1 : x0;
        c[i][1] = (i & 2) ? y1 : y0;
        c[i][2] = (i & 4) ? z1 : z0;
    }
    // Each face with the outward normal of its corners' cross product: the
    // front of a face is clockwise as seen from outside.
    const int faces[6][4] = {{2, 3, 1, 0}, {7, 6, 4, 5}, {6, 2, 0, 4}, {3, 7, 5, 1}, {6, 7, 3, 2}, {0, 1, 5, 4}};
    fprintf(f, "xof 0303txt 0032\nMesh box {\n 8;\n");
    for (int i = 0; i < 8; i++) fprintf(f, " %f;%f;%f;%s\n", c[i][0], c[i][1], c[i][2], i == 7 ? ";" : ",");
    fprintf(f, " 6;\n");
    for (int i = 0; i < 6; i++)
        fprintf(f, " 4;%d,%d,%d,%d;%s\n", faces[i][0], faces[i][1], faces[i][2], faces[i][3], i == 5 ? ";" : ",");
    fprintf(f, " MeshMaterialList { 1; 6; 0,0,0,0,0,0;; Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }\n");
    fprintf(f, " MeshTextureCoords { 8;\n");
    // Corners are shared between faces, so u follows x and v follows y; only the two z faces span
    // the whole texture.
    for (int i = 0; i < 8; i++) fprintf(f, " %d;%d;%s\n", i & 1, (i >> 1) & 1, i == 7 ? ";" : ",");
    fprintf(f, " }\n}\n");
    fclose(f);
}
