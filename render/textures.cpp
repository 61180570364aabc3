#include "render/textures.h"

#include <cstdio>
#include <cstdlib>

#include "render/device.h"
#include "render/draw_2d.h"
#include "render/gl_api.h"
#include "render/image_files.h"

uint32_t textureNames[textureSlotTotal];
bool textureOpaque[textureSlotTotal];

namespace {

struct StartupTexture {
    int slot;
    const char* path;
};

const StartupTexture startupTextures[] = {
    {10, "./data/scope.dds"},
    {11, "./data/model/weapon/psg1.bmp"},
    {12, "./data/smoke.dds"},
    {13, "./data/mflash.dds"},
    {14, "./data/blood.dds"},
    {15, "./data/yakkyou.dds"},
    {16, "./data/model/weapon/mp5.bmp"},
    {17, "./data/model/weapon/glock18.bmp"},
    {18, "./data/model/bullet.bmp"},
    {19, "./data/model/weapon/m92f.bmp"},
    {30, "./data/char.dds"},
    {31, "./data/title.dds"},
    {32, "./data/model/weapon/grenade.bmp"},
    {33, "./data/model/weapon/ak47.bmp"},
    {34, "./data/model/weapon/mp5sd.bmp"},
    {36, "./data/model/weapon/p90.bmp"},
    {37, "./data/model/weapon/m249.bmp"},
    {38, "./data/model/weapon/m4.bmp"},
    {39, "./data/model/weapon/ump.bmp"},
    {40, "./data/model/weapon/mac10.bmp"},
    {41, "./data/article/can.bmp"},
    {44, "./data/model/weapon/case.bmp"},
    {45, "./data/model/weapon/cg.bmp"},
    {46, "./data/article/pc.bmp"},
    {47, "./data/article/isu.bmp"},
    {48, "./data/model/weapon/glock17.bmp"},
    {49, "./data/article/dan.bmp"},
    {50, "./data/model/weapon/de.bmp"},
    {51, "./data/model/weapon/aug.bmp"},
    {52, "./data/article/pc_sw.bmp"},
    {53, "./data/article/pc_d.bmp"},
    {54, "./data/model/weapon/m1.bmp"},
    {55, "./data/model/weapon/famas.bmp"},
    {56, "./data/model/weapon/mk23.bmp"},
    {57, "./data/article/cone.bmp"},
};

}  // namespace

const char* startupTexturePath(int slot) {
    for (const StartupTexture& t : startupTextures)
        if (t.slot == slot) return t.path;
    return nullptr;
}

namespace {

// Textures of one size and one number of mipmap levels share a page: an
// array texture with a layer for each. Drawing with another slot of the
// same page changes only the layer the vertices carry, not the texture
// bound to the fragment stage (which costs a software rasteriser dearly).
struct TexturePage {
    GLuint name;  // 0: the page is free
    int32_t width, height, levels;
    bool stale;   // a slot came or went: the array is built again before use
};
// As many pages as slots, so there are enough even if no two pictures share a size.
TexturePage pages[textureSlotTotal];
// Meaningful just while the slot's textureNames entry is not 0, which is why inPage tests both: an
// empty slot would otherwise seem to belong to page 0.
int8_t slotPage[textureSlotTotal];
// Set by buildPage and liable to change at each build, since a released slot moves the later ones
// down.
int16_t slotLayer[textureSlotTotal];
// Each slot's picture (rows from the top, R, G, B, A), kept to build its page again.
uint8_t* slotPixels[textureSlotTotal];
// The slot holds a picture and it is a layer of page p.
bool inPage(int slot, int p) { return textureNames[slot] != 0 && slotPage[slot] == p; }

// Counts the halvings of the longer side, plus the full-size level: 256 x 64 gives 9.
int fullMipChain(int width, int height) {
    int side = width > height ? width : height, levels = 1;
    while (side > 1) {
        side /= 2;
        levels++;
    }
    return levels;
}

// Finds the page with this size and level count or starts a new one; -1 means none could be had.
// The search goes on past a free page because a matching one may come later.
int pageFor(int width, int height, int levels) {
    int unused = -1;
    for (int p = 0; p < textureSlotTotal; p++) {
        const TexturePage& page = pages[p];
        if (page.name == 0) {
            if (unused < 0) unused = p;
            continue;
        }
        if (page.width == width && page.height == height && page.levels == levels) return p;
    }
    if (unused < 0) return -1;
    TexturePage& page = pages[unused];
    glGenTextures(1, &page.name);
    page.width = width;
    page.height = height;
    page.levels = levels;
    page.stale = true;
    // If GL gave no name, the entry still has name 0 and so remains free.
    return page.name ? unused : -1;
}

// Level 0 of the array texture `name` (left bound): every slot of page p
// as a layer, in slot order, at the layers slotLayer gives them.
void uploadLayers(GLuint name, int p, int layers) {
    const TexturePage& page = pages[p];
    glBindTexture(GL_TEXTURE_2D_ARRAY, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, page.width, page.height, layers, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    for (int s = 0; s < textureSlotTotal; s++)
        if (inPage(s, p))
            glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, slotLayer[s], page.width, page.height, 1, GL_RGBA,
                            GL_UNSIGNED_BYTE, slotPixels[s]);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, page.levels - 1);
}

// The page's mipmaps, made by the driver in a texture of their own and
// copied level by level into the page (left bound): a texture whose mipmaps
// the driver drew stays known to it as drawn into, and a software rasteriser
// then finishes all drawing so far at its first use in every frame.
void copyMipmapsFromScratch(int p, int layers) {
    const TexturePage& page = pages[p];
    GLuint scratch = 0;
    glGenTextures(1, &scratch);
    uploadLayers(scratch, p, layers);
    glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
    int w1 = page.width > 1 ? page.width / 2 : 1, h1 = page.height > 1 ? page.height / 2 : 1;
    uint8_t* level = (uint8_t*)malloc((size_t)w1 * h1 * layers * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int k = 1; level != nullptr && k < page.levels; k++) {
        int w = page.width >> k, h = page.height >> k;
        if (w < 1) w = 1;
        if (h < 1) h = 1;
        glBindTexture(GL_TEXTURE_2D_ARRAY, scratch);
        glGetTexImage(GL_TEXTURE_2D_ARRAY, k, GL_RGBA, GL_UNSIGNED_BYTE, level);
        glBindTexture(GL_TEXTURE_2D_ARRAY, page.name);
        glTexImage3D(GL_TEXTURE_2D_ARRAY, k, GL_RGBA8, w, h, layers, 0, GL_RGBA, GL_UNSIGNED_BYTE, level);
    }
    glBindTexture(GL_TEXTURE_2D_ARRAY, page.name);
    if (level == nullptr) glGenerateMipmap(GL_TEXTURE_2D_ARRAY);  // no room to copy: made in place
    free(level);
    glDeleteTextures(1, &scratch);
}

// Uploads every slot of the page as a layer, in slot order, and makes the
// page's mipmaps the way a texture of its own makes them.
void buildPage(int p) {
    TexturePage& page = pages[p];
    page.stale = false;
    int layers = 0;
    for (int s = 0; s < textureSlotTotal; s++)
        if (inPage(s, p)) slotLayer[s] = (int16_t)layers++;
    bindTextureName(0);
    uploadLayers(page.name, p, layers);
    if (page.levels == 1) {
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    } else {
        copyMipmapsFromScratch(p, layers);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    }
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
}

}  // namespace

bool loadTextureSlot(int slot, const char* path, int mipLevels) {
    if (slot < 0 || slot >= textureSlotTotal) return false;
    // The old picture goes first, so a load that fails leaves the slot empty. It may also free the
    // page that the new picture needs.
    releaseTextureSlot(slot);
    if (!rendererReady() || path == nullptr) return false;
    Image image;
    if (!loadImageFile(path, image)) return false;
    int full = fullMipChain(image.width, image.height);
    // Zero, a negative number or more levels than the picture has all mean the full chain: a 64 x
    // 64 picture asked for 10 gets 7.
    int levels = mipLevels <= 0 || mipLevels > full ? full : mipLevels;
    int p = pageFor(image.width, image.height, levels);
    if (p < 0) {
        // Until the slot takes the pixels over, they have to be freed here.
        freeImage(image);
        return false;
    }
    bool opaque = true;
    const int64_t texels = (int64_t)image.width * image.height;
    // Stops at the first texel that is not fully opaque.
    for (int64_t i = 0; i < texels && opaque; i++) opaque = image.pixels[i * 4 + 3] == 255;
    if (slot == glyphAtlasSlot) measureGlyphInk(image.pixels, image.width, image.height);
    // From here the slot owns the pixels, and releaseTextureSlot frees them.
    slotPixels[slot] = image.pixels;
    slotPage[slot] = (int8_t)p;
    pages[p].stale = true;
    // Slots on one page share the same GL name and differ by layer.
    textureNames[slot] = pages[p].name;
    textureOpaque[slot] = opaque;
    return true;
}

void releaseTextureSlot(int slot) {
    if (slot < 0 || slot >= textureSlotTotal || textureNames[slot] == 0) return;
    bindTextureName(0);
    int p = slotPage[slot];
    free(slotPixels[slot]);
    slotPixels[slot] = nullptr;
    // Cleared before the search below, so that inPage no longer counts this slot as a user of the
    // page.
    textureNames[slot] = 0;
    textureOpaque[slot] = false;
    if (slot == glyphAtlasSlot) forgetGlyphInk();
    bool used = false;
    for (int s = 0; s < textureSlotTotal && !used; s++) used = inPage(s, p);
    // Remaining users need the layers renumbered, hence a new build. With none left, the texture
    // is deleted and the emptied entry, name 0, is free for another size.
    if (used) {
        pages[p].stale = true;
    } else {
        glDeleteTextures(1, &pages[p].name);
        pages[p] = TexturePage{};
    }
}

void releaseAllTextures() {
    for (int s = 0; s < textureSlotTotal; s++) releaseTextureSlot(s);
}

void loadStartupTextures() {
    // The glyph atlas gets a single level and the others the full chain. Results are ignored, so a
    // file that cannot be read just leaves its slot empty.
    for (const StartupTexture& t : startupTextures) loadTextureSlot(t.slot, t.path, t.slot == glyphAtlasSlot ? 1 : 0);
}

namespace {
int lastSetSlot = -1;
}

int lastTextureSlot() { return lastSetSlot; }

bool textureSlotOpaque(int slot) { return slot < 0 || slot >= textureSlotTotal || textureNames[slot] == 0 || textureOpaque[slot]; }

void setTexture(int slot) {
    // Recorded even for an empty or out-of-range slot.
    lastSetSlot = slot;
    if (slot < 0 || slot >= textureSlotTotal || textureNames[slot] == 0) {
        bindTextureName(0);
        return;
    }
    int p = slotPage[slot];
    // Must come before slotLayer is read, because the build assigns the layers.
    if (pages[p].stale) buildPage(p);
    bindTextureName(textureNames[slot], textureOpaque[slot], slotLayer[slot]);
}
