#pragma once
// Pictures as the generator paints them, and the two texture files the
// game reads: 24-bit BMP and uncompressed 32-bit DDS.
#include <cstdint>

constexpr int maxImageSide = 512;

// Pixels are 0xAARRGGBB, row 0 at the top.
struct Image {
    int width, height;
    uint32_t pixels[maxImageSide * maxImageSide];
};

inline uint32_t argb(int a, int r, int g, int b) {
    auto c = [](int v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}
inline int channelA(uint32_t p) { return int(p >> 24); }
inline int channelR(uint32_t p) { return int((p >> 16) & 255); }
inline int channelG(uint32_t p) { return int((p >> 8) & 255); }
inline int channelB(uint32_t p) { return int(p & 255); }

void clearImage(Image& im, int width, int height, uint32_t colour);
inline uint32_t& pixelAt(Image& im, int x, int y) { return im.pixels[y * im.width + x]; }
void fillRect(Image& im, int x0, int y0, int x1, int y1, uint32_t colour);  // x1, y1 exclusive
void frameRect(Image& im, int x0, int y0, int x1, int y1, uint32_t colour);
void fillCircle(Image& im, float cx, float cy, float radius, uint32_t colour);
void drawLine(Image& im, int x0, int y0, int x1, int y1, uint32_t colour);
// Multiplies the colour channels inside the rectangle by a factor in percent.
void shadeRect(Image& im, int x0, int y0, int x1, int y1, int percent);
// Adds value noise (amplitude in colour steps) over the rectangle, tiling with its size.
void addNoise(Image& im, int x0, int y0, int x1, int y1, int amplitude, int cell, uint32_t seed);

// Deterministic noise in -1..1, tiling every period cells.
float valueNoise(float x, float y, int period, uint32_t seed);
uint32_t hashBits(uint32_t a, uint32_t b, uint32_t seed);

// Both return false when the file cannot be written completely.
bool writeBmp(const char* path, const Image& im);
bool writeDds(const char* path, const Image& im);
