#pragma once
// Reading the picture files of the data tree into 32-bit pixels.
#include <cstdint>

// Pixels are bytes R, G, B, A, rows from the top of the picture down.
struct Image {
    int32_t width;
    int32_t height;
    uint8_t* pixels;  // malloc'd; freeImage releases it
};

// Larger pictures are refused: nothing in the data tree comes near this.
constexpr int32_t imageSideMax = 4096;

// A Windows bitmap (".bmp"); false when the file is missing or unreadable.
bool loadBmpFile(const char* path, Image& out);
// A DirectDraw surface (".dds"): uncompressed 16/24/32-bit masks, DXT1, DXT3
// and DXT5; only the top mipmap level is read.
bool loadDdsFile(const char* path, Image& out);
bool decodeDds(const uint8_t* data, int64_t size, Image& out);
// By the file's extension.
bool loadImageFile(const char* path, Image& out);
void freeImage(Image& image);
