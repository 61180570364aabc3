#pragma once
// Drawing in the pixels of the 640 x 480 picture: pictures, rectangles,
// lines and text from the glyph atlas. Everything draws at once, blended,
// after beginScreenSpace().
#include <cstdint>

void drawPicture(float x1, float y1, float x2, float y2, int alpha, int slot);
void drawRect(float x1, float y1, float x2, float y2, int r, int g, int b, int a);
void drawLine(float x1, float y1, float x2, float y2, uint32_t argb);
void drawGlyph(uint8_t c, float x, float y, float w, float h, uint32_t argb);
void drawText(const char* text, float x, float y, float w, float h, uint32_t argb);
void drawTextRight(const char* text, float x, float y, float w, float h, uint32_t argb);
void drawTextCentred(const char* text, float x1, float x2, float y, float w, float h, uint32_t argb);

// Texture rectangle of glyph cell c: u1, v1, u2, v2.
void glyphCell(uint8_t c, float out[4]);

// Finds, in the glyph atlas just loaded (rows from the top, bytes R, G, B, A),
// the part of every cell that filtering can take a visible texel from; a
// glyph is then drawn over that part only, the rest of its cell being
// transparent. forgetGlyphInk() draws whole cells again (no atlas).
void measureGlyphInk(const uint8_t* rgba, int width, int height);
void forgetGlyphInk();
// The part of cell c drawn: u1, v1, u2, v2 within glyphCell's rectangle;
// false when nothing of the glyph shows.
bool glyphInk(uint8_t c, float out[4]);
