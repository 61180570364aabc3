#pragma once
// The texture table shared by the whole program: 58 slots.
#include <cstdint>

constexpr int textureSlotTotal = 58;
constexpr int glyphAtlasSlot = 30;
constexpr int skyTextureSlot = 35;

// The GL texture of each slot, 0 when empty.
extern uint32_t textureNames[textureSlotTotal];
// Every texel of the slot's picture has alpha 255 (false when empty).
extern bool textureOpaque[textureSlotTotal];

// mipLevels 0 asks for the full chain. A file that cannot be read leaves the
// slot empty and returns false; no message.
bool loadTextureSlot(int slot, const char* path, int mipLevels);
void releaseTextureSlot(int slot);
void releaseAllTextures();
// The start-up textures of the table; the level, skin and sky slots stay empty.
void loadStartupTextures();
// An empty or out-of-range slot draws untextured.
void setTexture(int slot);
// The slot last given to setTexture (-1 before the first).
int lastTextureSlot();
// Drawing with the slot covers what is behind: an opaque picture, or none
// (untextured, white).
bool textureSlotOpaque(int slot);
// The file each start-up slot is loaded from, null for the others.
const char* startupTexturePath(int slot);
