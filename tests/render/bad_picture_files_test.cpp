// Picture files whose headers lie about their size are refused before any
// memory is set aside for them; honest ones at the limits still load.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "render/image_files.h"

namespace {

void put16(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    d[at] = (uint8_t)v;
    d[at + 1] = (uint8_t)(v >> 8);
}

void put32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) d[at + i] = (uint8_t)(v >> (8 * i));
}

// A 24-bit bitmap with a 40-byte info header and pixel rows of `rows` x
// `width` black pixels (rows padded to four bytes), whatever the header says.
std::vector<uint8_t> bitmap(int32_t width, int32_t height, int32_t rows, int32_t realWidth) {
    size_t stride = ((size_t)realWidth * 3 + 3) & ~(size_t)3;
    std::vector<uint8_t> d(54 + stride * (size_t)rows, 0);
    d[0] = 'B';
    d[1] = 'M';
    put32(d, 2, (uint32_t)d.size());
    put32(d, 10, 54);
    put32(d, 14, 40);
    put32(d, 18, (uint32_t)width);
    put32(d, 22, (uint32_t)height);
    put16(d, 26, 1);
    put16(d, 28, 24);
    return d;
}

// The old 12-byte core header with 16-bit sides.
std::vector<uint8_t> coreBitmap(uint16_t width, uint16_t height) {
    std::vector<uint8_t> d(26 + 64, 0);
    d[0] = 'B';
    d[1] = 'M';
    put32(d, 2, (uint32_t)d.size());
    put32(d, 10, 26);
    put32(d, 14, 12);
    put16(d, 18, width);
    put16(d, 20, height);
    put16(d, 22, 1);
    put16(d, 24, 24);
    return d;
}

std::string writeTemp(const std::vector<uint8_t>& bytes) {
    char path[] = "/tmp/korvane_bad_bmp_XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), (ssize_t)bytes.size());
    close(fd);
    return path;
}

struct BadBitmap {
    const char* what;
    std::vector<uint8_t> bytes;
};

TEST(BadBitmapFile, HeaderSidesBeyondTheLimitAreRefused) {
    const BadBitmap cases[] = {
        // A fuzzed header of this kind made SDL ask for a terabyte; the
        // address sanitizer build reports such a request as an error.
        {"width of 2^28", bitmap(1 << 28, 16, 1, 16)},
        {"height of 2^28", bitmap(16, 1 << 28, 1, 16)},
        {"top-down height of -2^28", bitmap(16, -(1 << 28), 1, 16)},
        {"most negative height", bitmap(16, INT32_MIN, 1, 16)},
        {"one past the side limit", bitmap(imageSideMax + 1, 1, 1, 1)},
        {"zero width", bitmap(0, 4, 1, 4)},
        {"negative width", bitmap(-4, 4, 1, 4)},
        {"core header 65535 wide", coreBitmap(65535, 2)},
        {"header cut short", std::vector<uint8_t>{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0}},
    };
    for (const BadBitmap& c : cases) {
        std::string path = writeTemp(c.bytes);
        Image image{};
        image.width = 99;
        EXPECT_FALSE(loadBmpFile(path.c_str(), image)) << c.what;
        EXPECT_EQ(image.pixels, nullptr) << c.what;
        EXPECT_EQ(image.width, 0) << c.what;
        unlink(path.c_str());
    }
}

TEST(BadBitmapFile, HonestPicturesAtTheLimitsStillLoad) {
    struct Good {
        int32_t width, height, rows;
    } cases[] = {{2, 3, 3}, {3, -2, 2}, {imageSideMax, 1, 1}};
    for (const Good& g : cases) {
        std::string path = writeTemp(bitmap(g.width, g.height, g.rows, g.width));
        Image image{};
        ASSERT_TRUE(loadBmpFile(path.c_str(), image)) << g.width << "x" << g.height;
        EXPECT_EQ(image.width, g.width);
        EXPECT_EQ(image.height, g.height < 0 ? -g.height : g.height);
        ASSERT_NE(image.pixels, nullptr);
        EXPECT_EQ(image.pixels[3], 255);  // opaque black
        freeImage(image);
        unlink(path.c_str());
    }
}

}  // namespace
