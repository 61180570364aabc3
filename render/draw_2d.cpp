#include "render/draw_2d.h"

#include <cstring>

#include "render/device.h"
#include "render/textures.h"

namespace {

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

void drawPicture(float x1, float y1, float x2, float y2, int alpha, int slot) {
    setTexture(slot);
    quad(x1, y1, x2, y2, argbOf(255, 255, 255, alpha), 0, 0, 1, 1);
}

void drawRect(float x1, float y1, float x2, float y2, int r, int g, int b, int a) {
    setTexture(-1);
    quad(x1, y1, x2, y2, argbOf(r, g, b, a), 0, 0, 0, 0);
}

void drawLine(float x1, float y1, float x2, float y2, uint32_t argb) {
    setTexture(-1);
    StreamVertex v[2] = {{x1, y1, 0, argb, 0, 0}, {x2, y2, 0, argb, 0, 0}};
    streamVertices(PrimLines, v, 2);
}

void drawGlyph(uint8_t c, float x, float y, float w, float h, uint32_t argb) {
    float t[4];
    glyphCell(c, t);
    setTexture(glyphAtlasSlot);
    quad(x, y, x + w, y + h, argb, t[0], t[1], t[2], t[3]);
}

void drawText(const char* text, float x, float y, float w, float h, uint32_t argb) {
    for (int i = 0; text[i] != 0; i++) drawGlyph((uint8_t)text[i], x + w * (float)i, y, w, h, argb);
}

void drawTextRight(const char* text, float x, float y, float w, float h, uint32_t argb) {
    float n = (float)strlen(text);
    drawText(text, x - n * w, y, w, h, argb);
}

void drawTextCentred(const char* text, float x1, float x2, float y, float w, float h, uint32_t argb) {
    float n = (float)strlen(text);
    drawText(text, (x1 + x2) / 2.0f - n * w / 2.0f, y, w, h, argb);
}
