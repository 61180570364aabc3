#pragma once
// Characters the glyph atlas has no cell for (everything beyond ASCII in
// names, chat, server names and briefings), rendered with FreeType when they
// are first drawn into a texture of 16 x 16 cells of 32 x 32 pixels laid out
// like the atlas's, so that they sit on the same baseline at the same size.
// The fonts are tried in order: the atlas's own face, DejaVu Sans for the
// rest of Latin, Greek and Cyrillic, and a CJK face when one is installed.
// A character no font has is drawn as a box.
#include <cstdint>

constexpr int glyphCacheCell = 32;
constexpr int glyphCacheSide = 16 * glyphCacheCell;  // pixels of the square texture
constexpr int glyphCacheCells = 256;

// The fonts looked for, in order; the CJK one is optional.
extern const char* const glyphFontPaths[];
extern const int glyphFontPathCount;

// Opens FreeType and the fonts found and creates the texture (after the
// device). False when no font could be opened: the characters are then drawn
// as boxes from a cache with no font.
bool startGlyphCache();
void stopGlyphCache();
// Uses only these fonts from now on (null ends the list; tests pin DejaVu).
void useGlyphFonts(const char* const* paths, int count);

// The cache cell holding code point c, rendering it first when needed;
// -1 when the cache has no texture.
int32_t glyphCacheCellOf(uint32_t c);
uint32_t glyphCacheTexture();
// Texture rectangle of a cache cell: u1, v1, u2, v2.
void glyphCacheRect(int32_t cell, float out[4]);
// Characters rendered since the start (each cell filled counts).
extern int32_t glyphCacheRenders;
