/*
 * Paints pictures in memory and writes them out as BMP or DDS files. A caller sizes an Image with
 * clearImage, lets the drawing and noise functions change its pixels in place, then hands it to
 * one of the writers. Colour arithmetic goes through argb, which clamps each channel, so shading
 * and noise cannot spill from one channel into the next. The noise is computed from coordinates
 * and a seed alone, so the same calls paint the same picture.
 */
#include "tools/datagen/image_files.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Rows are packed at the given width, not at maxImageSide, so the size has to be set before any
// drawing. Neither side may exceed maxImageSide, which also sizes the row buffers of the writers.
void clearImage(Image& im, int width, int height, uint32_t colour) {
    im.width = width;
    im.height = height;
    for (int i = 0; i < width * height; i++) im.pixels[i] = colour;
}

void fillRect(Image& im, int x0, int y0, int x1, int y1, uint32_t colour) {
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > im.width) x1 = im.width;
    if (y1 > im.height) y1 = im.height;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) pixelAt(im, x, y) = colour;
}

void frameRect(Image& im, int x0, int y0, int x1, int y1, uint32_t colour) {
    fillRect(im, x0, y0, x1, y0 + 1, colour);
    fillRect(im, x0, y1 - 1, x1, y1, colour);
    fillRect(im, x0, y0, x0 + 1, y1, colour);
    fillRect(im, x1 - 1, y0, x1, y1, colour);
}

// Tests pixel centres: radius 1 around (2, 2) fills the 2 x 2 block from (1, 1) to (2, 2). The
// scanned box is a pixel wider on each side because int() cuts off fractions.
void fillCircle(Image& im, float cx, float cy, float radius, uint32_t colour) {
    for (int y = int(cy - radius) - 1; y <= int(cy + radius) + 1; y++)
        for (int x = int(cx - radius) - 1; x <= int(cx + radius) + 1; x++) {
            if (x < 0 || y < 0 || x >= im.width || y >= im.height) continue;
            float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
            if (dx * dx + dy * dy <= radius * radius) pixelAt(im, x, y) = colour;
        }
}

void drawLine(Image& im, int x0, int y0, int x1, int y1, uint32_t colour) {
    int dx = x1 > x0 ? x1 - x0 : x0 - x1, dy = y1 > y0 ? y1 - y0 : y0 - y1;
    int steps = dx > dy ? dx : dy;
    // Steps along the longer axis, so the line has no gaps, and includes both ends: (0, 0) to (4,
    // 2) takes y = 0, 0, 1, 1, 2. With equal ends steps is 0, and the guards avoid dividing by it
    // while still drawing one pixel.
    for (int i = 0; i <= steps; i++) {
        int x = steps ? x0 + (x1 - x0) * i / steps : x0;
        int y = steps ? y0 + (y1 - y0) * i / steps : y0;
        if (x >= 0 && y >= 0 && x < im.width && y < im.height) pixelAt(im, x, y) = colour;
    }
}

void shadeRect(Image& im, int x0, int y0, int x1, int y1, int percent) {
    for (int y = y0 < 0 ? 0 : y0; y < y1 && y < im.height; y++)
        for (int x = x0 < 0 ? 0 : x0; x < x1 && x < im.width; x++) {
            uint32_t p = pixelAt(im, x, y);
            // A percentage above 100 brightens: 200 at 150 percent gives 300, which argb clamps to
            // 255.
            pixelAt(im, x, y) = argb(channelA(p), channelR(p) * percent / 100,
                                     channelG(p) * percent / 100, channelB(p) * percent / 100);
        }
}

uint32_t hashBits(uint32_t a, uint32_t b, uint32_t seed) {
    uint32_t h = a * 0x8da6b343u ^ b * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

static float latticeValue(int x, int y, int period, uint32_t seed) {
    // The % of a negative number is negative or zero in C++, so the period is added and the
    // remainder taken again: -1 with period 4 becomes 3. The period must be positive.
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    return float(hashBits(uint32_t(x), uint32_t(y), seed) & 0xFFFF) / 32767.5f - 1.0f;
}

float valueNoise(float x, float y, int period, uint32_t seed) {
    int ix = int(floorf(x)), iy = int(floorf(y));
    float fx = x - float(ix), fy = y - float(iy);
    // Eases the fraction so that the slope is zero at the lattice points and no creases show
    // between cells: 0.25 becomes about 0.156.
    fx = fx * fx * (3.0f - 2.0f * fx);
    fy = fy * fy * (3.0f - 2.0f * fy);
    float a = latticeValue(ix, iy, period, seed), b = latticeValue(ix + 1, iy, period, seed);
    float c = latticeValue(ix, iy + 1, period, seed), d = latticeValue(ix + 1, iy + 1, period, seed);
    float top = a + (b - a) * fx, bottom = c + (d - c) * fx;
    return top + (bottom - top) * fy;
}

void addNoise(Image& im, int x0, int y0, int x1, int y1, int amplitude, int cell, uint32_t seed) {
    int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0 || cell <= 0) return;
    // The number of whole cells across the width, so a 64-pixel rectangle with 8-pixel cells
    // repeats after 8 cells, just at its right edge. The same period serves vertically. Only the
    // far edges are clipped below, so x0 and y0 must not be negative.
    int period = w / cell > 0 ? w / cell : 1;
    for (int y = y0; y < y1 && y < im.height; y++)
        for (int x = x0; x < x1 && x < im.width; x++) {
            float fx = float(x - x0) / cell, fy = float(y - y0) / cell;
            // The finer layer doubles its coordinates and therefore its period, which keeps both
            // layers tiling together. The weights add up to 1, so the change stays within the
            // amplitude.
            float n = valueNoise(fx, fy, period, seed) * 0.7f + valueNoise(fx * 2, fy * 2, period * 2, seed + 1) * 0.3f;
            int d = int(n * amplitude);
            uint32_t p = pixelAt(im, x, y);
            pixelAt(im, x, y) = argb(channelA(p), channelR(p) + d, channelG(p) + d, channelB(p) + d);
        }
}

static void putLe16(unsigned char* p, uint32_t v) {
    p[0] = v & 255;
    p[1] = (v >> 8) & 255;
}
static void putLe32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = (v >> (8 * i)) & 255;
}

bool writeBmp(const char* path, const Image& im) {
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and are stored as
    // 16. The memset below makes the padding zero.
    int rowBytes = (im.width * 3 + 3) & ~3;
    unsigned char header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    putLe32(header + 2, 54 + rowBytes * im.height);
    putLe32(header + 10, 54);
    putLe32(header + 14, 40);
    putLe32(header + 18, im.width);
    putLe32(header + 22, im.height);  // positive: rows stored bottom-up
    putLe16(header + 26, 1);
    putLe16(header + 28, 24);
    putLe32(header + 34, rowBytes * im.height);
    putLe32(header + 38, 2835);
    putLe32(header + 42, 2835);
    bool ok = fwrite(header, 1, 54, f) == 54;
    static unsigned char row[maxImageSide * 3 + 4];
    for (int y = im.height - 1; y >= 0 && ok; y--) {
        memset(row, 0, rowBytes);
        for (int x = 0; x < im.width; x++) {
            uint32_t p = im.pixels[y * im.width + x];
            row[x * 3 + 0] = channelB(p);
            row[x * 3 + 1] = channelG(p);
            row[x * 3 + 2] = channelR(p);
        }
        ok = fwrite(row, 1, rowBytes, f) == size_t(rowBytes);
    }
    // Closing comes first so that it happens after a failed write too, and because buffered data
    // may only fail to reach the file here.
    return fclose(f) == 0 && ok;
}

bool writeDds(const char* path, const Image& im) {
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    unsigned char header[128] = {};
    memcpy(header, "DDS ", 4);
    putLe32(header + 4, 124);
    putLe32(header + 8, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);  // caps, height, width, pitch, pixel format
    putLe32(header + 12, im.height);
    putLe32(header + 16, im.width);
    putLe32(header + 20, im.width * 4);
    putLe32(header + 76, 32);          // pixel format size
    putLe32(header + 80, 0x1 | 0x40);  // alpha pixels, RGB
    putLe32(header + 88, 32);
    putLe32(header + 92, 0x00FF0000u);
    putLe32(header + 96, 0x0000FF00u);
    putLe32(header + 100, 0x000000FFu);
    putLe32(header + 104, 0xFF000000u);
    putLe32(header + 108, 0x1000);  // texture
    bool ok = fwrite(header, 1, 128, f) == 128;
    static unsigned char row[maxImageSide * 4];
    for (int y = 0; y < im.height && ok; y++) {
        // The low byte goes first, so a pixel lands as blue, green, red, alpha, which is what the
        // four channel masks in the header describe.
        for (int x = 0; x < im.width; x++) putLe32(row + x * 4, im.pixels[y * im.width + x]);
        ok = fwrite(row, 1, im.width * 4, f) == size_t(im.width * 4);
    }
    return fclose(f) == 0 && ok;
}
