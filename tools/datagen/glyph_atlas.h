#pragma once
// The glyph atlas char.dds: 16 x 16 cells of 32 x 32 pixels holding the ASCII
// glyphs, the HUD frame pieces (0xB0..0xD2) and the HUD icons.

constexpr int glyphCell = 32;

// fontPath: a TrueType font; returns false when the font or the file fails.
bool writeGlyphAtlas(const char* dataDir, const char* fontPath);
