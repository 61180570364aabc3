#include "render/textures.h"

#include <cstdio>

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

bool loadTextureSlot(int slot, const char* path, int mipLevels) {
    if (slot < 0 || slot >= textureSlotTotal) return false;
    releaseTextureSlot(slot);
    if (!rendererReady() || path == nullptr) return false;
    Image image;
    if (!loadImageFile(path, image)) return false;
    // The draw state remembers the bound name; leave it at none while uploading.
    bindTextureName(0);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels);
    bool opaque = true;
    const int64_t texels = (int64_t)image.width * image.height;
    for (int64_t i = 0; i < texels && opaque; i++) opaque = image.pixels[i * 4 + 3] == 255;
    if (slot == glyphAtlasSlot) measureGlyphInk(image.pixels, image.width, image.height);
    freeImage(image);
    if (mipLevels == 1) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    } else {
        if (mipLevels > 1) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, mipLevels - 1);
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    textureNames[slot] = name;
    textureOpaque[slot] = opaque;
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void releaseTextureSlot(int slot) {
    if (slot < 0 || slot >= textureSlotTotal || textureNames[slot] == 0) return;
    bindTextureName(0);
    glDeleteTextures(1, &textureNames[slot]);
    textureNames[slot] = 0;
    textureOpaque[slot] = false;
    if (slot == glyphAtlasSlot) forgetGlyphInk();
}

void releaseAllTextures() {
    for (int s = 0; s < textureSlotTotal; s++) releaseTextureSlot(s);
}

void loadStartupTextures() {
    for (const StartupTexture& t : startupTextures) loadTextureSlot(t.slot, t.path, t.slot == glyphAtlasSlot ? 1 : 0);
}

namespace {
int lastSetSlot = -1;
}

int lastTextureSlot() { return lastSetSlot; }

bool textureSlotOpaque(int slot) { return slot < 0 || slot >= textureSlotTotal || textureNames[slot] == 0 || textureOpaque[slot]; }

void setTexture(int slot) {
    lastSetSlot = slot;
    if (slot < 0 || slot >= textureSlotTotal) {
        bindTextureName(0);
        return;
    }
    bindTextureName(textureNames[slot], textureOpaque[slot]);
}
