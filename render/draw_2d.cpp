#include "render/draw_2d.h"

#include <cmath>
#include <cstring>

#include "common/utf8_text.h"
#include "render/device.h"
#include "render/glyph_cache.h"
#include "render/textures.h"

namespace {

// Texture rectangle of each cell that can show anything; all cells whole
// until an atlas is measured.
struct GlyphInk {
    float u1, v1, u2, v2;
    bool visible;
};
GlyphInk glyphInks[256];
bool inkMeasured = false;

uint32_t argbOf(int r, int g, int b, int a) {
    return ((uint32_t)(a & 255) << 24) | ((uint32_t)(r & 255) << 16) | ((uint32_t)(g & 255) << 8) | (uint32_t)(b & 255);
}

void quad(float x1, float y1, float x2, float y2, uint32_t argb, float u1, float v1, float u2, float v2) {
    // Blended with alpha 0 the picture stays as it is: a fade at its end or a
    // brightness of 0 costs no pass over the screen.
    if ((argb >> 24) == 0) return;
    // Clockwise on screen, so the culling of counter-clockwise faces keeps it.
    StreamVertex v[6] = {
        {x1, y1, 0, argb, u1, v1}, {x2, y1, 0, argb, u2, v1}, {x2, y2, 0, argb, u2, v2},
        {x1, y1, 0, argb, u1, v1}, {x2, y2, 0, argb, u2, v2}, {x1, y2, 0, argb, u1, v2},
    };
    // A rectangle given right to left or bottom to top turns the other way round.
    if ((x2 < x1) != (y2 < y1)) {
        StreamVertex t = v[1];
        v[1] = v[2];
        v[2] = t;
        t = v[4];
        v[4] = v[5];
        v[5] = t;
    }
    streamVertices(PrimTriangles, v, 6);
}

}  // namespace

void glyphCell(uint8_t c, float out[4]) {
    float col = (float)(c % 16), row = (float)(c / 16);
    out[0] = col / 16.0f + 0.0005f;
    out[1] = row / 16.0f + 0.0005f;
    out[2] = col / 16.0f + 0.0625f - 0.0005f;
    out[3] = row / 16.0f + 0.0625f - 0.0005f;
}

void forgetGlyphInk() { inkMeasured = false; }

void measureGlyphInk(const uint8_t* rgba, int width, int height) {
    inkMeasured = false;
    if (rgba == nullptr || width < 16 || height < 16) return;
    for (int c = 0; c < 256; c++) {
        float cell[4];
        glyphCell((uint8_t)c, cell);
        // Texels the cell's rectangle can filter from: one more on every side,
        // wrapping round the atlas as the texture repeats.
        int tx1 = (int)(cell[0] * width) - 1, tx2 = (int)(cell[2] * width) + 1;
        int ty1 = (int)(cell[1] * height) - 1, ty2 = (int)(cell[3] * height) + 1;
        int inkX1 = tx2 + 1, inkX2 = tx1 - 1, inkY1 = ty2 + 1, inkY2 = ty1 - 1;
        for (int ty = ty1; ty <= ty2; ty++)
            for (int tx = tx1; tx <= tx2; tx++) {
                int wx = ((tx % width) + width) % width, wy = ((ty % height) + height) % height;
                if (rgba[((size_t)wy * width + wx) * 4 + 3] == 0) continue;
                if (tx < inkX1) inkX1 = tx;
                if (tx > inkX2) inkX2 = tx;
                if (ty < inkY1) inkY1 = ty;
                if (ty > inkY2) inkY2 = ty;
            }
        GlyphInk& g = glyphInks[c];
        g.visible = inkX1 <= inkX2;
        if (!g.visible) continue;
        // A sample takes texels up to one and a half texels from it: a margin
        // of two keeps every sample that can see ink.
        g.u1 = (float)(inkX1 - 2) / (float)width;
        g.u2 = (float)(inkX2 + 3) / (float)width;
        g.v1 = (float)(inkY1 - 2) / (float)height;
        g.v2 = (float)(inkY2 + 3) / (float)height;
        if (g.u1 < cell[0]) g.u1 = cell[0];
        if (g.u2 > cell[2]) g.u2 = cell[2];
        if (g.v1 < cell[1]) g.v1 = cell[1];
        if (g.v2 > cell[3]) g.v2 = cell[3];
        g.visible = g.u1 < g.u2 && g.v1 < g.v2;
    }
    inkMeasured = true;
}

bool glyphInk(uint8_t c, float out[4]) {
    if (!inkMeasured) {
        glyphCell(c, out);
        return true;
    }
    const GlyphInk& g = glyphInks[c];
    out[0] = g.u1;
    out[1] = g.v1;
    out[2] = g.u2;
    out[3] = g.v2;
    return g.visible;
}

void drawPicture(float x1, float y1, float x2, float y2, int alpha, int slot) {
    setTexture(slot);
    quad(x1, y1, x2, y2, argbOf(255, 255, 255, alpha), 0, 0, 1, 1);
}

void drawRect(float x1, float y1, float x2, float y2, int r, int g, int b, int a) {
    setTexture(-1);
    quad(x1, y1, x2, y2, argbOf(r, g, b, a), 0, 0, 0, 0);
}

namespace {

// A line one picture pixel wide over a picture larger than its units: the
// pixels the line would colour at 640 x 480 (from the first pixel up to the
// last one, which is left out), each scaled up. Along its longer axis the
// band runs from edge to edge of those pixels, across it the band is one
// unit high, centred on the line through the pixels' centres.
void scaledLine(float x1, float y1, float x2, float y2, uint32_t argb) {
    if ((argb >> 24) == 0) return;
    float dx = x2 - x1, dy = y2 - y1;
    bool alongX = fabsf(dx) >= fabsf(dy);
    if (dx == 0 && dy == 0) return;
    // Start and end of the band along the longer axis, and the line's
    // position across it there.
    float a1, a2, c1, c2;
    float s1 = alongX ? x1 : y1, s2 = alongX ? x2 : y2, t1 = alongX ? y1 : x1, slope = alongX ? dy / dx : dx / dy;
    if (s2 > s1) {
        a1 = s1;
        a2 = s2;
    } else {
        a1 = s2 + 1;
        a2 = s1 + 1;
    }
    c1 = t1 + 0.5f + (a1 - (s1 + 0.5f)) * slope;
    c2 = t1 + 0.5f + (a2 - (s1 + 0.5f)) * slope;
    StreamVertex v[4];
    const float corner[4][2] = {{a1, c1 - 0.5f}, {a2, c2 - 0.5f}, {a2, c2 + 0.5f}, {a1, c1 + 0.5f}};
    for (int i = 0; i < 4; i++) {
        float x = alongX ? corner[i][0] : corner[i][1], y = alongX ? corner[i][1] : corner[i][0];
        v[i] = StreamVertex{x, y, 0, argb, 0, 0};
    }
    // Clockwise on the screen (y down), so the culling keeps it: along y the
    // corners above are mirrored.
    StreamVertex fan[6] = {v[0], v[1], v[2], v[0], v[2], v[3]};
    if (!alongX) {
        fan[1] = v[2];
        fan[2] = v[1];
        fan[4] = v[3];
        fan[5] = v[2];
    }
    streamVertices(PrimTriangles, fan, 6);
}

}  // namespace

void drawLine(float x1, float y1, float x2, float y2, uint32_t argb) {
    setTexture(-1);
    if (picturePixelWidth() != pictureWidth || picturePixelHeight() != pictureHeight) {
        scaledLine(x1, y1, x2, y2, argb);
        return;
    }
    // Through the centres of the pixels the whole coordinates name.
    x1 += 0.5f;
    y1 += 0.5f;
    x2 += 0.5f;
    y2 += 0.5f;
    StreamVertex v[2] = {{x1, y1, 0, argb, 0, 0}, {x2, y2, 0, argb, 0, 0}};
    streamVertices(PrimLines, v, 2);
}

void drawGlyph(uint8_t c, float x, float y, float w, float h, uint32_t argb) {
    float t[4], ink[4];
    glyphCell(c, t);
    setTexture(glyphAtlasSlot);
    // Only the part of the cell with something to show is drawn; the rest of
    // the rectangle would blend alpha 0 over the picture. The texture keeps
    // the same place on the screen, so the picture is unchanged.
    if (!glyphInk(c, ink)) return;
    float sx = w / (t[2] - t[0]), sy = h / (t[3] - t[1]);
    quad(x + (ink[0] - t[0]) * sx, y + (ink[1] - t[1]) * sy, x + (ink[2] - t[0]) * sx, y + (ink[3] - t[1]) * sy, argb,
         ink[0], ink[1], ink[2], ink[3]);
}

void drawCachedGlyph(uint32_t codePoint, float x, float y, float w, float h, uint32_t argb) {
    int32_t cell = glyphCacheCellOf(codePoint);
    if (cell < 0) {
        drawGlyph('?', x, y, w, h, argb);
        return;
    }
    float t[4];
    glyphCacheRect(cell, t);
    bindTextureName(glyphCacheTexture(), false, 0);
    quad(x, y, x + w, y + h, argb, t[0], t[1], t[2], t[3]);
}

int32_t textGlyphs(const char* text, TextGlyph* out, int32_t max) {
    int32_t length = (int32_t)strlen(text), n = 0;
    for (int32_t at = 0; at < length && n < max;) {
        int32_t used = 0;
        int32_t c = decodeUtf8(text + at, length - at, &used);
        TextGlyph& g = out[n++];
        if (c < 0) {
            g = TextGlyph{'?', true};  // not UTF-8
        } else if (c < 0x80) {
            g = TextGlyph{(uint32_t)c, true};
        } else {
            g = TextGlyph{(uint32_t)c, false};
        }
        at += used;
    }
    return n;
}

void drawText(const char* text, float x, float y, float w, float h, uint32_t argb) {
    TextGlyph glyphs[512];
    int32_t n = textGlyphs(text, glyphs, 512);
    for (int32_t i = 0; i < n; i++) {
        float gx = x + w * (float)i;
        if (glyphs[i].fromAtlas)
            drawGlyph((uint8_t)glyphs[i].code, gx, y, w, h, argb);
        else
            drawCachedGlyph(glyphs[i].code, gx, y, w, h, argb);
    }
}

void drawAtlasText(const char* text, float x, float y, float w, float h, uint32_t argb) {
    for (int i = 0; text[i] != 0; i++) drawGlyph((uint8_t)text[i], x + w * (float)i, y, w, h, argb);
}

void drawTextRight(const char* text, float x, float y, float w, float h, uint32_t argb) {
    float n = (float)utf8GlyphCount(text);
    drawText(text, x - n * w, y, w, h, argb);
}

void drawTextCentred(const char* text, float x1, float x2, float y, float w, float h, uint32_t argb) {
    float n = (float)utf8GlyphCount(text);
    drawText(text, (x1 + x2) / 2.0f - n * w / 2.0f, y, w, h, argb);
}
