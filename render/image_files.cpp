/*
 * Turns DDS and BMP pictures into one form, a malloc'd block of R, G, B, A bytes with rows from
 * the top and no padding between them. DDS bytes are unpacked by hand, either as 4 x 4 compressed
 * blocks or as pixels split by the header's channel masks, while BMP files go through SDL once
 * their header has passed a size check. Both paths take their memory from allocImage, which holds
 * the limit on the sides. Each loader resets its output before anything else, so pixels is null
 * after a failure, and an image that still owns memory must be freed before it is passed in again.
 */
#include "render/image_files.h"
#include "common/byte_packer.h"
#include "common/data_path.h"
#include "common/whole_file.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

bool allocImage(Image& out, int64_t w, int64_t h) {
    // Checked before the multiplication: with both sides at most 4096 the block is at most 64 MiB.
    // The memory is not cleared, so the caller has to write every pixel or free the image.
    if (w <= 0 || h <= 0 || w > imageSideMax || h > imageSideMax) return false;
    out.width = (int32_t)w;
    out.height = (int32_t)h;
    out.pixels = (uint8_t*)malloc((size_t)(w * h * 4));
    return out.pixels != nullptr;
}

// Spreads the bits selected by mask to 0..255; a zero mask yields fallback.
uint8_t channelFromMask(uint32_t pixel, uint32_t mask, uint8_t fallback) {
    if (mask == 0) return fallback;
    int shift = __builtin_ctz(mask);
    uint32_t bits = mask >> shift;
    uint32_t v = (pixel & mask) >> shift;
    // Adding half the divisor rounds to nearest: with a 5-bit mask, 16 gives (4080 + 15) / 31 =
    // 132, and the full 31 gives 255.
    return (uint8_t)((v * 255u + bits / 2) / bits);
}

void colour565(uint16_t c, uint8_t out[4]) {
    out[0] = (uint8_t)(((c >> 11) & 31) * 255 / 31);
    out[1] = (uint8_t)(((c >> 5) & 63) * 255 / 63);
    out[2] = (uint8_t)((c & 31) * 255 / 31);
    out[3] = 255;
}

// One 4 x 4 block of colour (8 bytes); DXT1 blocks may have a transparent entry.
void decodeColourBlock(const uint8_t* b, bool dxt1, uint8_t texels[16][4]) {
    uint16_t c0 = getU16(b), c1 = getU16(b + 2);
    uint8_t table[4][4];
    colour565(c0, table[0]);
    colour565(c1, table[1]);
    for (int k = 0; k < 3; k++) {
        // The order of the two end colours selects the table in DXT1: red 255 and 0 give 170 and
        // 85 between them, while the other order gives the midpoint 127 and a transparent black.
        // DXT3 and DXT5 keep their alpha elsewhere, so they take four colours whatever the order.
        if (c0 > c1 || !dxt1) {
            table[2][k] = (uint8_t)((2 * table[0][k] + table[1][k]) / 3);
            table[3][k] = (uint8_t)((table[0][k] + 2 * table[1][k]) / 3);
        } else {
            table[2][k] = (uint8_t)((table[0][k] + table[1][k]) / 2);
            table[3][k] = 0;
        }
    }
    table[2][3] = 255;
    table[3][3] = (c0 > c1 || !dxt1) ? 255 : 0;
    uint32_t bits = getU32(b + 4);
    for (int i = 0; i < 16; i++) memcpy(texels[i], table[(bits >> (2 * i)) & 3], 4);
}

// Writes only the alpha bytes, so it must run after decodeColourBlock, which overwrites all four.
// Ends 255 and 0 give six steps between them, the first 1530 / 7 = 218; ends 0 and 255 give four
// steps, the first 51, plus fixed 0 and 255.
void decodeAlphaBlockDxt5(const uint8_t* b, uint8_t texels[16][4]) {
    uint8_t a[8];
    a[0] = b[0];
    a[1] = b[1];
    if (a[0] > a[1]) {
        for (int i = 1; i < 7; i++) a[i + 1] = (uint8_t)(((7 - i) * a[0] + i * a[1]) / 7);
    } else {
        for (int i = 1; i < 5; i++) a[i + 1] = (uint8_t)(((5 - i) * a[0] + i * a[1]) / 5);
        a[6] = 0;
        a[7] = 255;
    }
    // The sixteen 3-bit indices can straddle bytes, so all 48 bits are gathered first, lowest byte
    // first.
    uint64_t bits = 0;
    for (int i = 0; i < 6; i++) bits |= (uint64_t)b[2 + i] << (8 * i);
    for (int i = 0; i < 16; i++) texels[i][3] = a[(bits >> (3 * i)) & 7];
}

bool decodeBlocks(const uint8_t* data, int64_t size, int fourCc, Image& out) {
    // Rounded up, as a partly covered block is stored whole: a width of 5 takes two blocks, and
    // the copy below drops the texels past the edge.
    int64_t bw = (out.width + 3) / 4, bh = (out.height + 3) / 4;
    int64_t blockBytes = fourCc == 1 ? 8 : 16;
    if (size < bw * bh * blockBytes) return false;
    uint8_t texels[16][4];
    for (int64_t by = 0; by < bh; by++)
        for (int64_t bx = 0; bx < bw; bx++) {
            const uint8_t* b = data + (by * bw + bx) * blockBytes;
            if (fourCc == 1) {
                decodeColourBlock(b, true, texels);
            } else {
                decodeColourBlock(b + 8, false, texels);
                if (fourCc == 3) {
                    // Two texels share a byte, the low half first; times 17 spreads 0..15 over
                    // 0..255 exactly.
                    for (int i = 0; i < 16; i++) texels[i][3] = (uint8_t)(((b[i / 2] >> (4 * (i & 1))) & 15) * 17);
                } else {
                    decodeAlphaBlockDxt5(b, texels);
                }
            }
            for (int i = 0; i < 16; i++) {
                int64_t x = bx * 4 + (i & 3), y = by * 4 + i / 4;
                if (x < out.width && y < out.height) memcpy(out.pixels + (y * out.width + x) * 4, texels[i], 4);
            }
        }
    return true;
}

}  // namespace

bool decodeDds(const uint8_t* data, int64_t size, Image& out) {
    out = Image{};
    if (size < 128 || memcmp(data, "DDS ", 4) != 0 || getU32(data + 4) != 124) return false;
    int64_t height = getU32(data + 12), width = getU32(data + 16);
    const uint8_t* pf = data + 76;
    if (getU32(pf) != 32) return false;
    uint32_t pfFlags = getU32(pf + 4);
    uint32_t fourCc = getU32(pf + 8);
    const uint8_t* body = data + 128;
    int64_t bodySize = size - 128;
    if (pfFlags & 0x4) {  // compressed
        int kind = fourCc == 0x31545844u ? 1 : fourCc == 0x33545844u ? 3 : fourCc == 0x35545844u ? 5 : 0;
        if (kind == 0 || !allocImage(out, width, height)) return false;
        if (!decodeBlocks(body, bodySize, kind, out)) {
            freeImage(out);
            return false;
        }
        return true;
    }
    uint32_t bitCount = getU32(pf + 12);
    uint32_t rMask = getU32(pf + 16), gMask = getU32(pf + 20), bMask = getU32(pf + 24);
    // Without the alpha flag the mask stays zero, and channelFromMask then makes every pixel
    // opaque.
    uint32_t aMask = (pfFlags & 0x1) ? getU32(pf + 28) : 0;
    if ((pfFlags & 0x40) == 0 && (pfFlags & 0x2) == 0) return false;  // neither RGB nor alpha-only
    if (bitCount != 16 && bitCount != 24 && bitCount != 32) return false;
    int64_t bytes = bitCount / 8;
    // Rows may be padded to the pitch the header gives; never read past the file.
    int64_t pitch = width * bytes;
    uint32_t headerFlags = getU32(data + 8);
    uint32_t pitchField = getU32(data + 20);
    // Only padding of up to 3 bytes is believed: 3 pixels of 24 bits take 9 bytes, so a pitch of
    // 12 is used and 16 is ignored.
    if ((headerFlags & 0x8) && pitchField >= pitch && pitchField <= pitch + 3) pitch = pitchField;
    if (!allocImage(out, width, height)) return false;
    // The last row counts without its padding, which a file may leave out.
    if (bodySize < pitch * (height - 1) + width * bytes) {
        freeImage(out);
        return false;
    }
    for (int64_t y = 0; y < height; y++) {
        const uint8_t* row = body + y * pitch;
        for (int64_t x = 0; x < width; x++) {
            const uint8_t* p = row + x * bytes;
            uint32_t v = getLittle(p, (int32_t)bytes);  // 2, 3 or 4 bytes, checked above
            uint8_t* o = out.pixels + (y * width + x) * 4;
            o[0] = channelFromMask(v, rMask, 255);
            o[1] = channelFromMask(v, gMask, 255);
            o[2] = channelFromMask(v, bMask, 255);
            o[3] = channelFromMask(v, aMask, 255);
        }
    }
    return true;
}

bool loadDdsFile(const char* path, Image& out) {
    out = Image{};
    long size = 0;
    uint8_t* data = readWholeFile(path, 128L * 1024 * 1024, &size);
    bool ok = data && decodeDds(data, size, out);
    free(data);
    return ok;
}

namespace {

// SDL sizes its surface from the header before it reads a pixel, so a
// damaged header could ask for gigabytes; the sides are checked first.
bool bmpSidesFit(const char* path) {
    FILE* f = openDataFile(path, "rb");
    if (!f) return false;
    uint8_t header[26];
    size_t n = fread(header, 1, sizeof header, f);
    fclose(f);
    if (n < 18 || header[0] != 'B' || header[1] != 'M') return false;
    int64_t w, h;
    if (getU32(header + 14) == 12) {  // the old core header has 16-bit sides
        if (n < 22) return false;
        w = getU16(header + 18);
        h = getU16(header + 20);
    } else {
        if (n < 26) return false;
        // Read as signed, then widened to 64 bits, so even the lowest 32-bit height can be negated
        // without overflow.
        w = (int32_t)getU32(header + 18);
        h = (int32_t)getU32(header + 22);
    }
    if (h < 0) h = -h;  // a negative height stores the rows top down
    return w > 0 && w <= imageSideMax && h > 0 && h <= imageSideMax;
}

}  // namespace

bool loadBmpFile(const char* path, Image& out) {
    out = Image{};
    if (!bmpSidesFit(path)) return false;
    char full[dataPathMax];
    SDL_Surface* loaded = SDL_LoadBMP(dataPath(path, full, (int32_t)sizeof full));
    if (!loaded) return false;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return false;
    bool ok = allocImage(out, rgba->w, rgba->h);
    if (ok) {
        SDL_LockSurface(rgba);
        // Copied row by row because SDL's pitch may be larger than the width times 4.
        for (int y = 0; y < rgba->h; y++)
            memcpy(out.pixels + (size_t)y * rgba->w * 4, (const uint8_t*)rgba->pixels + (size_t)y * rgba->pitch,
                   (size_t)rgba->w * 4);
        SDL_UnlockSurface(rgba);
    }
    SDL_FreeSurface(rgba);
    return ok;
}

// The case of the extension does not matter, and any name not ending in ".dds" is tried as a
// bitmap.
bool loadImageFile(const char* path, Image& out) {
    size_t n = strlen(path);
    if (n >= 4 && strcasecmp(path + n - 4, ".dds") == 0) return loadDdsFile(path, out);
    return loadBmpFile(path, out);
}

// Resetting the image makes a second call harmless, since free accepts null.
void freeImage(Image& image) {
    free(image.pixels);
    image = Image{};
}
