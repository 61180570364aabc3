#include "render/glyph_cache.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>

#include "common/game_state.h"
#include "render/device.h"
#include "render/gl_api.h"

const char* const glyphFontPaths[] = {
    // The face the atlas's ASCII glyphs were made from.
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    // fonts-noto-cjk, when installed.
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    // fonts-wqy-microhei, which setup installs: Japanese, Chinese and Korean
    // in one face of a few megabytes.
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
};
const int glyphFontPathCount = (int)(sizeof glyphFontPaths / sizeof glyphFontPaths[0]);

int32_t glyphCacheRenders = 0;

namespace {

constexpr int maxFonts = 8;
// The atlas's glyphs: 27 pixels high, centred across the cell, on a
// baseline two pixels below the cell's top plus the face's ascender.
constexpr int glyphPixels = 27;

struct CacheCell {
    uint32_t codePoint;
    int32_t lastUse;  // frameCount when last drawn
    bool used;
};

FT_Library library = nullptr;
FT_Face faces[maxFonts];
int faceCount = 0;
const char* chosenPaths[maxFonts];
int chosenCount = -1;  // -1: the built-in list
uint32_t texture = 0;
CacheCell cells[glyphCacheCells];
uint8_t cellPixels[glyphCacheCell * glyphCacheCell * 4];

void openFonts() {
    const char* const* paths = chosenCount >= 0 ? chosenPaths : glyphFontPaths;
    int count = chosenCount >= 0 ? chosenCount : glyphFontPathCount;
    for (int i = 0; i < count && faceCount < maxFonts; i++) {
        FT_Face face;
        if (FT_New_Face(library, paths[i], 0, &face) != 0) continue;
        if (FT_Set_Pixel_Sizes(face, 0, glyphPixels) != 0) {
            FT_Done_Face(face);
            continue;
        }
        faces[faceCount++] = face;
    }
}

void plot(int x, int y, int alpha) {
    if (x < 0 || y < 0 || x >= glyphCacheCell || y >= glyphCacheCell) return;
    uint8_t* p = cellPixels + ((size_t)y * glyphCacheCell + x) * 4;
    if (alpha > p[3]) p[3] = (uint8_t)alpha;
}

// The box of a character no font has: an outline the size of a capital.
void drawBox() {
    for (int y = 6; y < 27; y++)
        for (int x = 8; x < 24; x++)
            if (x < 10 || x >= 22 || y < 8 || y >= 25) plot(x, y, 255);
}

// Renders c into cellPixels: white, its coverage in the alpha.
void renderCell(uint32_t c) {
    for (int i = 0; i < glyphCacheCell * glyphCacheCell; i++) {
        cellPixels[i * 4] = cellPixels[i * 4 + 1] = cellPixels[i * 4 + 2] = 255;
        cellPixels[i * 4 + 3] = 0;
    }
    for (int f = 0; f < faceCount; f++) {
        FT_Face face = faces[f];
        FT_UInt index = FT_Get_Char_Index(face, c);
        if (index == 0) continue;
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;
        FT_GlyphSlot g = face->glyph;
        if (g->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) continue;
        int ascender = (int)(face->size->metrics.ascender >> 6);
        int left = (glyphCacheCell - (int)g->bitmap.width) / 2, top = 2 + ascender - g->bitmap_top;
        for (unsigned y = 0; y < g->bitmap.rows; y++)
            for (unsigned x = 0; x < g->bitmap.width; x++)
                plot(left + (int)x, top + (int)y, g->bitmap.buffer[y * g->bitmap.pitch + x]);
        return;
    }
    drawBox();
}

void upload(int32_t cell) {
    // Whatever was streamed with the old picture of the cell is drawn first.
    flushStream();
    bindTextureName(0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, (cell % 16) * glyphCacheCell, (cell / 16) * glyphCacheCell, 0,
                    glyphCacheCell, glyphCacheCell, 1, GL_RGBA, GL_UNSIGNED_BYTE, cellPixels);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
}

}  // namespace

void useGlyphFonts(const char* const* paths, int count) {
    if (count > maxFonts) count = maxFonts;
    for (int i = 0; i < count; i++) chosenPaths[i] = paths[i];
    chosenCount = count;
}

bool startGlyphCache() {
    stopGlyphCache();
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
    if (library) openFonts();
    if (rendererReady()) {
        glGenTextures(1, &texture);
        bindTextureName(0);
        glBindTexture(GL_TEXTURE_2D_ARRAY, texture);
        // Transparent white, as the atlas is where it has no ink.
        static uint8_t clear[glyphCacheSide * glyphCacheSide * 4];
        for (size_t i = 0; i < sizeof clear; i += 4) clear[i] = clear[i + 1] = clear[i + 2] = 255;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, glyphCacheSide, glyphCacheSide, 1, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, clear);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    }
    return faceCount > 0;
}

void stopGlyphCache() {
    for (int f = 0; f < faceCount; f++) FT_Done_Face(faces[f]);
    faceCount = 0;
    if (library) FT_Done_FreeType(library);
    library = nullptr;
    if (texture != 0 && rendererReady()) {
        bindTextureName(0);
        glDeleteTextures(1, &texture);
    }
    texture = 0;
    memset(cells, 0, sizeof cells);
}

int32_t glyphCacheCellOf(uint32_t c) {
    if (texture == 0) return -1;
    int32_t oldest = 0;
    for (int32_t i = 0; i < glyphCacheCells; i++) {
        CacheCell& k = cells[i];
        if (k.used && k.codePoint == c) {
            k.lastUse = frameCount;
            return i;
        }
        const CacheCell& o = cells[oldest];
        // A free cell first, then the one drawn longest ago.
        if (o.used && (!k.used || k.lastUse < o.lastUse)) oldest = i;
    }
    renderCell(c);
    upload(oldest);
    glyphCacheRenders++;
    cells[oldest] = CacheCell{c, frameCount, true};
    return oldest;
}

uint32_t glyphCacheTexture() { return texture; }

void glyphCacheRect(int32_t cell, float out[4]) {
    // Whole screen coordinates are pixel corners, as texture coordinates are
    // texel corners: a glyph drawn at its own size on whole coordinates takes
    // each pixel from one texel.
    float col = (float)(cell % 16), row = (float)(cell / 16);
    out[0] = col / 16.0f;
    out[1] = row / 16.0f;
    out[2] = (col + 1.0f) / 16.0f;
    out[3] = (row + 1.0f) / 16.0f;
}
