/*
 * Checks that decodeDds and loadImageFile turn image data into four-byte R, G, B, A pixels, top
 * row first. The DDS cases build their input in memory: ddsHeader lays out the header through
 * put32, the test appends the texel data, and the decoded bytes are compared with values worked
 * out by hand. The bitmap case goes through a real file that SDL writes. A successful load gives
 * pixels that the test releases with freeImage; a refused DDS must leave the pixel pointer null.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "render/image_files.h"

namespace {

// Stores v lowest byte first, the order DDS fields use, whatever the host's own order: 0x1007
// becomes 07 10 00 00. The vector must already reach at + 4 bytes, since nothing here grows it.
void put32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) d[at + i] = (uint8_t)(v >> (8 * i));
}

// A DDS header: flags 0x4 for a four-character code, 0x41 for RGB with alpha.
std::vector<uint8_t> ddsHeader(int width, int height, uint32_t pfFlags, uint32_t fourCc, int bits, uint32_t r,
                               uint32_t g, uint32_t b, uint32_t a) {
    std::vector<uint8_t> d(128, 0);
    memcpy(d.data(), "DDS ", 4);
    put32(d, 4, 124);
    put32(d, 8, 0x1007);
    put32(d, 12, height);
    put32(d, 16, width);
    put32(d, 76, 32);
    put32(d, 80, pfFlags);
    put32(d, 84, fourCc);
    put32(d, 88, bits);
    put32(d, 92, r);
    put32(d, 96, g);
    put32(d, 100, b);
    put32(d, 104, a);
    return d;
}

TEST(DdsFile, UncompressedArgbKeepsRowsAndAlpha) {
    auto d = ddsHeader(2, 2, 0x41, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    // On a little-endian machine 0x80FF0000 lies in memory as 00 00 FF 80. The masks pick out red
    // 0xFF and alpha 0x80, hence 255, 0, 0, 128 as the first expected pixel.
    const uint32_t texels[4] = {0x80FF0000, 0xFF00FF00, 0x000000FF, 0xFF102030};
    d.resize(128 + 16);
    memcpy(d.data() + 128, texels, 16);
    Image img;
    ASSERT_TRUE(decodeDds(d.data(), (int64_t)d.size(), img));
    ASSERT_EQ(img.width, 2);
    ASSERT_EQ(img.height, 2);
    const uint8_t expected[16] = {255, 0, 0, 128, 0, 255, 0, 255, 0, 0, 255, 0, 0x10, 0x20, 0x30, 255};
    EXPECT_EQ(0, memcmp(img.pixels, expected, 16));
    freeImage(img);
}

TEST(DdsFile, Rgb565WithoutAlphaIsOpaque) {
    auto d = ddsHeader(1, 1, 0x40, 0, 16, 0xF800, 0x07E0, 0x001F, 0);
    d.push_back(0x1F);  // pure blue
    d.push_back(0x00);
    Image img;
    ASSERT_TRUE(decodeDds(d.data(), (int64_t)d.size(), img));
    EXPECT_EQ(img.pixels[0], 0);
    EXPECT_EQ(img.pixels[2], 255);
    EXPECT_EQ(img.pixels[3], 255);
    freeImage(img);
}

TEST(DdsFile, Dxt1And5BlocksDecode) {
    // DXT1: colour 0 red, colour 1 blue, every texel index 1 except the first (0).
    auto d1 = ddsHeader(4, 4, 0x4, 0x31545844, 0, 0, 0, 0, 0);
    // End points are stored low byte first: 0xF800 is red, 0x001F blue. Indices take two bits per
    // texel from the low end, so 0x54 (01 01 01 00) gives texel 0 index 0 and the next three index
    // 1.
    const uint8_t block1[8] = {0x00, 0xF8, 0x1F, 0x00, 0x54, 0x55, 0x55, 0x55};
    d1.insert(d1.end(), block1, block1 + 8);
    Image img;
    ASSERT_TRUE(decodeDds(d1.data(), (int64_t)d1.size(), img));
    EXPECT_EQ(img.pixels[0], 255);
    EXPECT_EQ(img.pixels[2], 0);
    EXPECT_EQ(img.pixels[4 * 15 + 2], 255);
    EXPECT_EQ(img.pixels[4 * 15 + 0], 0);
    freeImage(img);
    // DXT5: alpha end points 255 and 0, all texels index 1 (alpha 0); colour white.
    auto d5 = ddsHeader(4, 4, 0x4, 0x35545844, 0, 0, 0, 0, 0);
    // Alpha indices take three bits each; eight ones in a row make 0x249249, stored as 49 92 24,
    // and the second eight texels repeat it.
    const uint8_t block5[16] = {255, 0, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    d5.insert(d5.end(), block5, block5 + 16);
    ASSERT_TRUE(decodeDds(d5.data(), (int64_t)d5.size(), img));
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(img.pixels[i * 4 + 3], 0) << i;
        EXPECT_EQ(img.pixels[i * 4 + 0], 255) << i;
    }
    freeImage(img);
}

TEST(DdsFile, BrokenHeadersAndShortBodiesAreRefused) {
    auto good = ddsHeader(4, 4, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    good.resize(128 + 64);
    Image img;
    ASSERT_TRUE(decodeDds(good.data(), (int64_t)good.size(), img));
    freeImage(img);
    std::vector<std::vector<uint8_t>> bad;
    bad.push_back(std::vector<uint8_t>(good.begin(), good.end() - 1));  // one byte short
    bad.push_back(std::vector<uint8_t>(good.begin(), good.begin() + 100));
    auto huge = good;
    // The width alone is huge while the body stays 64 bytes. Four bytes per pixel would wrap a
    // 32-bit row size to 0xFFFFFFFC.
    put32(huge, 16, 0x7FFFFFFF);  // width
    bad.push_back(huge);
    auto zero = good;
    put32(zero, 12, 0);
    bad.push_back(zero);
    auto magic = good;
    magic[0] = 'X';
    bad.push_back(magic);
    auto bits = good;
    put32(bits, 88, 7);
    bad.push_back(bits);
    auto dxt = ddsHeader(8, 8, 0x4, 0x31545844, 0, 0, 0, 0, 0);
    dxt.resize(128 + 8 * 3);  // four blocks needed
    bad.push_back(dxt);
    auto unknown = ddsHeader(4, 4, 0x4, 0x32545844, 0, 0, 0, 0, 0);  // DXT2 is not written by the data tree
    // Sixteen bytes are a full 4 x 4 block of this format, so the refusal must come from the code
    // and not from a short body.
    unknown.resize(128 + 16);
    bad.push_back(unknown);
    for (size_t i = 0; i < bad.size(); i++) {
        EXPECT_FALSE(decodeDds(bad[i].data(), (int64_t)bad[i].size(), img)) << "case " << i;
        EXPECT_EQ(img.pixels, nullptr);
    }
}

TEST(BmpFile, ReadsA24BitBitmapTopRowFirst) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 24, SDL_PIXELFORMAT_BGR24);
    ASSERT_NE(s, nullptr);
    uint8_t* p = (uint8_t*)s->pixels;
    memset(p, 0, s->pitch * 2);
    p[0] = 0x00; p[1] = 0x00; p[2] = 0xFF;              // top left red (bytes B, G, R)
    // Row 1, column 2: two pixels of three bytes each. Rows are stepped by pitch because it may
    // include padding beyond the 9 bytes of pixels.
    p[s->pitch + 6] = 0xFF;                              // bottom right blue
    std::string path = testing::TempDir() + "render_test.bmp";
    ASSERT_EQ(SDL_SaveBMP(s, path.c_str()), 0);
    SDL_FreeSurface(s);
    Image img;
    ASSERT_TRUE(loadImageFile(path.c_str(), img));
    ASSERT_EQ(img.width, 3);
    ASSERT_EQ(img.height, 2);
    EXPECT_EQ(img.pixels[0], 255);
    EXPECT_EQ(img.pixels[2], 0);
    EXPECT_EQ(img.pixels[3], 255);
    // Decoded rows have no padding, so row 1, column 2 is pixel 3 + 2 = 5 and its blue byte is at
    // 22.
    EXPECT_EQ(img.pixels[(3 + 2) * 4 + 2], 255);
    EXPECT_EQ(img.pixels[(3 + 2) * 4 + 0], 0);
    freeImage(img);
    remove(path.c_str());
    EXPECT_FALSE(loadImageFile(path.c_str(), img));
    EXPECT_FALSE(loadImageFile("/nonexistent/x.dds", img));
}

}  // namespace
