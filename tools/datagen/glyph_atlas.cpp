#include "tools/datagen/glyph_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>

#include "tools/datagen/image_files.h"

static Image atlas;

// Glyphs and pieces are white; the game tints them with the vertex colour.
static void plot(int cell, int x, int y, int alpha) {
    if (x < 0 || y < 0 || x >= glyphCell || y >= glyphCell) return;
    uint32_t& p = pixelAt(atlas, (cell % 16) * glyphCell + x, (cell / 16) * glyphCell + y);
    if (alpha > channelA(p)) p = argb(alpha, 255, 255, 255);
}

static void cellRect(int cell, int x0, int y0, int x1, int y1, int alpha) {
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) plot(cell, x, y, alpha);
}

static bool renderGlyphs(const char* fontPath) {
    FT_Library library;
    if (FT_Init_FreeType(&library)) return false;
    FT_Face face;
    if (FT_New_Face(library, fontPath, 0, &face)) {
        FT_Done_FreeType(library);
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, 27);
    int ascender = int(face->size->metrics.ascender >> 6);
    for (int c = 0x21; c < 0x7F; c++) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER)) continue;
        FT_GlyphSlot g = face->glyph;
        // Centred across the cell, on a common baseline.
        int left = (glyphCell - int(g->bitmap.width)) / 2, top = 2 + ascender - g->bitmap_top;
        for (unsigned y = 0; y < g->bitmap.rows; y++)
            for (unsigned x = 0; x < g->bitmap.width; x++)
                plot(c, left + int(x), top + int(y), g->bitmap.buffer[y * g->bitmap.pitch + x]);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}

// A frame piece: its border runs 3 pixels in from the cell's edges on the
// sides it names, so that neighbouring pieces join into one line, and the
// inside is a translucent fill.
enum Edge { Top = 1, Bottom = 2, Left = 4, Right = 8, Divider = 16 };

static void framePiece(int cell, int edges) {
    const int fill = 110, line = 255, inset = 3;
    int x0 = (edges & Left) ? inset : 0, x1 = (edges & Right) ? glyphCell - inset : glyphCell;
    int y0 = (edges & Top) ? inset : 0, y1 = (edges & Bottom) ? glyphCell - inset : glyphCell;
    cellRect(cell, x0, y0, x1, y1, fill);
    if (edges & Top) cellRect(cell, x0, y0, x1, y0 + 2, line);
    if (edges & Bottom) cellRect(cell, x0, y1 - 2, x1, y1, line);
    if (edges & Left) cellRect(cell, x0, y0, x0 + 2, y1, line);
    if (edges & Right) cellRect(cell, x1 - 2, y0, x1, y1, line);
    if (edges & Divider) cellRect(cell, 15, y0, 17, y1, 200);
}

static void icons() {
    for (int k = 0; k < 3; k++) cellRect(0xBA, 5 + k * 8, 8 + k, 11 + k * 8, 26, 255);  // reserve: three magazines
    cellRect(0xBB, 12, 12, 20, 28, 255);  // magazine: one cartridge standing up
    for (int y = 4; y < 12; y++) {
        int half = (y - 4) / 2 + 1;
        cellRect(0xBB, 16 - half, y, 16 + half, y + 1, 255);
    }
    cellRect(0xBB, 11, 26, 21, 28, 255);
    // The crosshair brackets: arcs at the left of 0xBD and the right of 0xBE.
    for (int i = 0; i < 200; i++) {
        float a = -1.1f + 2.2f * i / 199.0f;
        int dy = int(16 + 11 * sinf(a)), dx = int(11 * cosf(a));
        for (int w = 0; w < 2; w++) {
            plot(0xBD, 14 - dx + w, dy, 255);
            plot(0xBE, 17 + dx - w, dy, 255);
        }
    }
}

bool writeGlyphAtlas(const char* dataDir, const char* fontPath) {
    clearImage(atlas, 16 * glyphCell, 16 * glyphCell, 0x00FFFFFF);
    if (!renderGlyphs(fontPath)) {
        fprintf(stderr, "datagen: cannot read the font %s\n", fontPath);
        return false;
    }
    // The three-row panel: B0 B1.. B2 / C0 C1.. C2 / D0 D1.. D2.
    framePiece(0xB0, Top | Left);
    framePiece(0xB1, Top);
    framePiece(0xB2, Top | Right);
    framePiece(0xC0, Left);
    framePiece(0xC1, 0);
    framePiece(0xC2, Right);
    framePiece(0xD0, Bottom | Left);
    framePiece(0xD1, Bottom);
    framePiece(0xD2, Bottom | Right);
    // Two-row panels: B3 B4.. B5 / C3 C4.. C5, and the split one whose B6/C6
    // divides the label from the value (then B7, B8, B9 / C7, C8, C9).
    framePiece(0xB3, Top | Left);
    framePiece(0xB4, Top);
    framePiece(0xB5, Top | Right);
    framePiece(0xC3, Bottom | Left);
    framePiece(0xC4, Bottom);
    framePiece(0xC5, Bottom | Right);
    framePiece(0xB6, Top | Divider);
    framePiece(0xB7, Top);
    framePiece(0xB8, Top);
    framePiece(0xB9, Top | Right);
    framePiece(0xC6, Bottom | Divider);
    framePiece(0xC7, Bottom);
    framePiece(0xC8, Bottom);
    framePiece(0xC9, Bottom | Right);
    icons();
    char path[512];
    snprintf(path, sizeof path, "%s/char.dds", dataDir);
    if (writeDds(path, atlas)) return true;
    fprintf(stderr, "datagen: cannot write %s\n", path);
    return false;
}
