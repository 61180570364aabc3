#pragma once
// Drawing in the 640 x 480 units of the picture, scaled to the picture's
// own size as it is drawn: pictures, rectangles, lines and text from the
// glyph atlas. Everything draws at once, blended, after beginScreenSpace().
#include <cstdint>

void drawPicture(float x1, float y1, float x2, float y2, int alpha, int slot);
void drawRect(float x1, float y1, float x2, float y2, int r, int g, int b, int a);
void drawLine(float x1, float y1, float x2, float y2, uint32_t argb);
void drawGlyph(uint8_t c, float x, float y, float w, float h, uint32_t argb);
// Text is UTF-8: ASCII from the atlas, every other character from the glyph
// cache, and "?" for each byte sequence that is not UTF-8. The i-th
// character (not byte) is at x + w * i.
void drawText(const char* text, float x, float y, float w, float h, uint32_t argb);
// The bytes of the text as atlas cells, one a byte: for the game's own
// strings that hold HUD icons, never for what users wrote.
void drawAtlasText(const char* text, float x, float y, float w, float h, uint32_t argb);
// A character of the glyph cache over (x, y)-(x + w, y + h).
void drawCachedGlyph(uint32_t codePoint, float x, float y, float w, float h, uint32_t argb);
// What drawText draws for a text, character by character: an atlas cell or
// a code point of the cache. Returns the count (at most max).
struct TextGlyph {
    uint32_t code;
    bool fromAtlas;
};
int32_t textGlyphs(const char* text, TextGlyph* out, int32_t max);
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
