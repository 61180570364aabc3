// The draw states the device picks for itself on a real X server: blending
// only where something can show through, the program for texture and fog,
// and nothing drawn for a rectangle of alpha 0.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "render/device.h"
#include "render/draw_2d.h"
#include "render/gl_api.h"
#include "render/renderer.h"
#include "render/textures.h"
#include "render/transforms.h"
#include "test_files.h"
#include "window/window.h"
#include "xvfb_display.h"

namespace {

uint8_t picture[640 * 480 * 4];

// Slots the start-up table leaves empty.
constexpr int opaqueRedSlot = 22, halfRedSlot = 23, clearSlot = 24, greenSlot = 25;
constexpr uint32_t blue = 0xFF0000FFu;

class DrawState : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(ensureXDisplay()) << "no X server and no Xvfb to start";
        std::string dir = testing::TempDir() + "render_state_" + std::to_string(getpid());
        makeParentDirectories(dir + "/data/x");
        ASSERT_EQ(chdir(dir.c_str()), 0);
        writeSolidDds("./data/red.dds", 16, 16, 0xFFFF0000u);
        writeSolidDds("./data/halfred.dds", 16, 16, 0x80FF0000u);
        writeSolidDds("./data/clear.dds", 16, 16, 0x00FFFFFFu);
        writeSolidDds("./data/green.dds", 16, 16, 0xFF00C000u);
        ASSERT_TRUE(platformStart(false));
        ASSERT_TRUE(createMainWindow(false, 1));
        ASSERT_TRUE(createRenderer());
        ASSERT_TRUE(loadTextureSlot(opaqueRedSlot, "./data/red.dds", 1));
        ASSERT_TRUE(loadTextureSlot(halfRedSlot, "./data/halfred.dds", 1));
        ASSERT_TRUE(loadTextureSlot(clearSlot, "./data/clear.dds", 1));
        ASSERT_TRUE(loadTextureSlot(greenSlot, "./data/green.dds", 1));
    }
    static void TearDownTestSuite() {
        releaseRenderer();
        platformStop();
    }
    static void read() { readPicture(picture); }
    static void expectPixel(int x, int y, int r, int g, int b) {
        const uint8_t* p = picture + ((size_t)y * 640 + x) * 4;
        EXPECT_NEAR(p[0], r, 2) << "red at " << x << ", " << y;
        EXPECT_NEAR(p[1], g, 2) << "green at " << x << ", " << y;
        EXPECT_NEAR(p[2], b, 2) << "blue at " << x << ", " << y;
    }
};

TEST_F(DrawState, TextureOpacityIsTakenFromEveryTexel) {
    EXPECT_TRUE(textureOpaque[opaqueRedSlot]);
    EXPECT_FALSE(textureOpaque[halfRedSlot]);
    EXPECT_FALSE(textureOpaque[clearSlot]);
    writeSolidDds("./data/gone.dds", 16, 16, 0xFFFFFFFFu);
    ASSERT_TRUE(loadTextureSlot(26, "./data/gone.dds", 1));
    EXPECT_TRUE(textureOpaque[26]);
    releaseTextureSlot(26);
    EXPECT_FALSE(textureOpaque[26]);
    // A file that cannot be read leaves the slot empty, and an empty slot is not opaque.
    EXPECT_FALSE(loadTextureSlot(26, "./data/missing.dds", 1));
    EXPECT_FALSE(textureOpaque[26]);
}

// A mesh over the blue clear colour shows blue through a translucent
// texture or translucent vertex colours and covers it with opaque ones.
TEST_F(DrawState, MeshesBlendOnlyWhereSomethingShowsThrough) {
    const float meshVertices[4 * 5] = {100, 100, 0, 0, 0, 200, 100, 0, 1, 0, 200, 200, 0, 1, 1, 100, 200, 0, 0, 1};
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    MeshBuffers mesh;
    ASSERT_TRUE(createMeshBuffers(mesh, meshVertices, 4, indices, 6));
    EXPECT_TRUE(mesh.opaqueColours);
    auto colouredQuad = [](float x, uint32_t argb, StreamVertex out[6]) {
        const StreamVertex a = {x, 300, 0, argb, 0, 0}, b = {x + 100, 300, 0, argb, 1, 0},
                           c = {x + 100, 400, 0, argb, 1, 1}, d = {x, 400, 0, argb, 0, 1};
        const StreamVertex fan[6] = {a, b, c, a, c, d};
        for (int i = 0; i < 6; i++) out[i] = fan[i];
    };
    StreamVertex coloured[12];
    colouredQuad(100, 0xFFFFFFFFu, coloured);
    colouredQuad(300, 0x80FFFFFFu, coloured + 6);
    MeshBuffers solid, seeThrough;
    ASSERT_TRUE(createColouredBuffers(solid, coloured, 6));
    ASSERT_TRUE(createColouredBuffers(seeThrough, coloured, 12));
    EXPECT_TRUE(solid.opaqueColours);
    EXPECT_FALSE(seeThrough.opaqueColours);

    struct Case {
        int slot;
        int r, g, b;
    } cases[] = {{opaqueRedSlot, 255, 0, 0}, {halfRedSlot, 128, 0, 127}, {clearSlot, 0, 0, 255}, {-1, 255, 255, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        beginPicture(blue);
        beginScreenSpace();
        setTexture(c.slot);
        drawMeshRange(mesh, 0, 6);
        setTexture(opaqueRedSlot);
        drawColouredTriangles(solid, 0, 6);
        drawColouredTriangles(seeThrough, 6, 6);
        read();
        expectPixel(150, 150, c.r, c.g, c.b);
        expectPixel(150, 350, 255, 0, 0);
        expectPixel(350, 350, 128, 0, 127);
        expectPixel(250, 150, 0, 0, 255);
    }
    releaseMeshBuffers(mesh);
    releaseMeshBuffers(solid);
    releaseMeshBuffers(seeThrough);
}

// Each combination of texture and fog has its own program; all four give
// the colour the fog formula asks for, in any order and after the others.
TEST_F(DrawState, EveryProgramMixesTextureAndFog) {
    struct Case {
        bool textured, fog;
        int r, g, b;
    } cases[] = {
        {true, true, 0, 96, 128},     // half way from the fog's blue to the green texel
        {false, true, 128, 128, 255},  // half way to white
        {true, false, 0, 192, 0},
        {false, false, 255, 255, 255},
    };
    for (int round = 0; round < 2; round++) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.textured << c.fog << round);
            beginPicture(0xFF000000u);
            beginScreenSpace();
            // Eye depth 0.5 halfway through a fog from 0 to 1.
            setFogRange(0.0f, 1.0f);
            setFog(c.fog, blue);
            setTexture(c.textured ? greenSlot : -1);
            const StreamVertex a = {100, 100, 0.5f, 0xFFFFFFFFu, 0, 0}, b = {300, 100, 0.5f, 0xFFFFFFFFu, 1, 0},
                               d = {300, 300, 0.5f, 0xFFFFFFFFu, 1, 1}, e = {100, 300, 0.5f, 0xFFFFFFFFu, 0, 1};
            const StreamVertex fan[6] = {a, b, d, a, d, e};
            streamVertices(PrimTriangles, fan, 6);
            read();
            expectPixel(200, 200, c.r, c.g, c.b);
            expectPixel(400, 200, 0, 0, 0);
        }
    }
    setFogRange(5.0f, 70.0f);
}

TEST_F(DrawState, RectangleOfAlphaZeroDrawsNothing) {
    beginPicture(blue);
    beginScreenSpace();
    flushStream();
    int32_t before = drawCallCount;
    drawRect(0, 0, 640, 480, 255, 255, 255, 0);
    drawPicture(0, 0, 640, 480, 0, opaqueRedSlot);
    flushStream();
    EXPECT_EQ(drawCallCount, before);
    read();
    expectPixel(320, 240, 0, 0, 255);
    // The faintest one still draws.
    drawRect(0, 0, 640, 480, 255, 255, 255, 1);
    flushStream();
    EXPECT_EQ(drawCallCount, before + 1);
    read();
    expectPixel(320, 240, 1, 1, 255);
}

}  // namespace

// Models wholly outside the view are not sent: the test is made against the
// view and projection in force, with the sphere's radius.
TEST_F(DrawState, SphereOutsideTheViewIsLeftOut) {
    setViewMatrix(lookAtMatrix(Vec3{0, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 1, 0}));
    setProjectionMatrix(perspectiveMatrix(65.0f * 3.14159265f / 180.0f, 1.3333334f, 0.08f, 80.0f));
    struct Case {
        const char* what;
        float x, y, z, radius;
        bool seen;
    } cases[] = {
        {"ahead", 0, 0, 5, 0.5f, true},
        {"behind", 0, 0, -5, 0.5f, false},
        {"behind, reaching past the eye", 0, 0, -0.3f, 0.5f, true},
        {"far to the right", 20, 0, 5, 0.5f, false},
        {"right of the edge, its radius reaching in", 5.0f, 0, 5, 1.0f, true},
        {"right of the edge by more than its radius", 5.0f, 0, 5, 0.3f, false},
        {"far above", 0, 30, 5, 1.0f, false},
        {"beyond the far plane", 0, 0, 90, 1.0f, false},
        {"across the far plane", 0, 0, 80.5f, 1.0f, true},
        {"the eye inside it", 0, 0, 0, 20.0f, true},
    };
    for (const Case& c : cases) EXPECT_EQ(sphereMayBeSeen(c.x, c.y, c.z, c.radius), c.seen) << c.what;
    // Narrower when zoomed: the edge case above falls outside.
    setProjectionMatrix(perspectiveMatrix(15.0f * 3.14159265f / 180.0f, 1.3333334f, 0.08f, 80.0f));
    EXPECT_FALSE(sphereMayBeSeen(5.0f, 0, 5, 1.0f));
    EXPECT_TRUE(sphereMayBeSeen(0.2f, 0, 5, 0.1f));
    // Screen-space drawing has no view volume to leave.
    beginScreenSpace();
    EXPECT_TRUE(sphereMayBeSeen(0, 0, -5, 0.5f));
}

// A glyph is drawn over the part of its cell that can show anything: the
// picture is the one the whole cell gives, and a blank cell draws nothing.
TEST_F(DrawState, GlyphsDrawnOverTheirInkGiveTheWholeCellPicture) {
    // Cell 'E': a blob in the middle, between the blank 'D' and 'F'; 'B': a
    // texel in a corner and one on the right edge, next to cell 'C' with ink
    // all along its left edge; ' ' blank.
    std::vector<unsigned> atlas(512 * 512, 0x00FFFFFFu);
    auto ink = [&](int c, int x, int y, unsigned argb) { atlas[(size_t)((c / 16) * 32 + y) * 512 + (c % 16) * 32 + x] = argb; };
    for (int y = 8; y < 24; y++)
        for (int x = 10; x < 20; x++) ink('E', x, y, (unsigned)(0x40 + 8 * (x + y)) << 24 | 0xFFFFFF);
    ink('B', 0, 0, 0xFFFFFFFFu);
    ink('B', 31, 16, 0xFF00FF00u);
    for (int y = 0; y < 32; y++) ink('C', 0, y, 0xC0FF8000u);
    writeDds("./data/atlas.dds", 512, 512, atlas.data());
    ASSERT_TRUE(loadTextureSlot(glyphAtlasSlot, "./data/atlas.dds", 1));

    float part[4], cell[4];
    EXPECT_FALSE(glyphInk(' ', part));
    EXPECT_FALSE(glyphInk('D', part));
    ASSERT_TRUE(glyphInk('E', part));
    glyphCell('E', cell);
    EXPECT_GT(part[0], cell[0]);
    EXPECT_LT(part[2], cell[2]);
    EXPECT_LT((part[2] - part[0]) * (part[3] - part[1]), 0.4f * (cell[2] - cell[0]) * (cell[3] - cell[1]));
    // 'B' reaches both edges of its cell; filtering takes 'C's edge in as well.
    ASSERT_TRUE(glyphInk('B', part));
    glyphCell('B', cell);
    EXPECT_FLOAT_EQ(part[0], cell[0]);
    EXPECT_FLOAT_EQ(part[2], cell[2]);
    EXPECT_FLOAT_EQ(part[1], cell[1]);
    EXPECT_FLOAT_EQ(part[3], cell[3]);

    auto drawAll = [&]() {
        beginPicture(0xFF204060u);
        beginScreenSpace();
        drawRect(0, 0, 320, 480, 200, 30, 30, 255);
        drawText("EBC DE", 10.3f, 20.7f, 32, 32, 0xFFFFFFFFu);
        drawText("EBCEBC", 5, 100, 13, 18, 0xC8FFFF00u);
        drawText("CBE", 300, 200, 70, 90, 0x96FFFFFFu);
        drawText("EBC", 100, 400, 7.5f, 9.5f, 0xFFFFFFFFu);
        flushStream();
        read();
    };
    drawAll();
    std::vector<uint8_t> trimmed(picture, picture + sizeof picture);
    forgetGlyphInk();
    drawAll();
    int differing = 0, worst = 0;
    for (size_t i = 0; i < sizeof picture; i++) {
        int d = abs((int)picture[i] - (int)trimmed[i]);
        if (d > 0) differing++;
        if (d > worst) worst = d;
    }
    EXPECT_LE(worst, 1);
    EXPECT_LT(differing, 20);
    // The text did draw something: the big 'E' is lighter than the background.
    const uint8_t* p = picture + ((size_t)(200 + 45) * 640 + 300 + 140 + 35) * 4;
    EXPECT_GT(p[2], 0x60 + 20);
    releaseTextureSlot(glyphAtlasSlot);
}

// Textures of one size and mipmap count are layers of one array texture; each
// slot still draws its own picture, also after another layer has gone.
TEST_F(DrawState, TexturesOfOneSizeShareAnArrayAndKeepTheirOwnPictures) {
    EXPECT_EQ(textureNames[opaqueRedSlot], textureNames[greenSlot]);
    writeSolidDds("./data/blue32.dds", 32, 32, 0xFF0000FFu);
    writeSolidDds("./data/white16.dds", 16, 16, 0xFFFFFFFFu);
    ASSERT_TRUE(loadTextureSlot(27, "./data/blue32.dds", 1));
    ASSERT_TRUE(loadTextureSlot(28, "./data/white16.dds", 0));
    EXPECT_NE(textureNames[27], textureNames[greenSlot]) << "another size";
    EXPECT_NE(textureNames[28], textureNames[greenSlot]) << "another number of mipmap levels";

    auto drawFour = [&]() {
        beginPicture(0xFF000000u);
        beginScreenSpace();
        drawPicture(0, 0, 100, 100, 255, opaqueRedSlot);
        drawPicture(100, 0, 200, 100, 255, greenSlot);
        drawPicture(200, 0, 300, 100, 255, 27);
        drawPicture(300, 0, 400, 100, 255, 28);
        drawPicture(400, 0, 500, 100, 255, opaqueRedSlot);
        flushStream();
        read();
    };
    drawFour();
    expectPixel(50, 50, 255, 0, 0);
    expectPixel(150, 50, 0, 0xC0, 0);
    expectPixel(250, 50, 0, 0, 255);
    expectPixel(350, 50, 255, 255, 255);
    expectPixel(450, 50, 255, 0, 0);

    // The red slot's layer goes: green moves down a layer and still shows green.
    releaseTextureSlot(opaqueRedSlot);
    drawFour();
    expectPixel(50, 50, 255, 255, 255);  // an empty slot draws untextured: the white vertex colour
    expectPixel(150, 50, 0, 0xC0, 0);
    expectPixel(250, 50, 0, 0, 255);

    ASSERT_TRUE(loadTextureSlot(opaqueRedSlot, "./data/red.dds", 1));
    releaseTextureSlot(27);
    releaseTextureSlot(28);
    drawFour();
    expectPixel(50, 50, 255, 0, 0);
    expectPixel(150, 50, 0, 0xC0, 0);
}

namespace {

std::vector<uint8_t> levelTexels(unsigned name, int level, int width, int height, int layers) {
    std::vector<uint8_t> texels((size_t)width * height * layers * 4);
    glBindTexture(GL_TEXTURE_2D_ARRAY, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D_ARRAY, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

}  // namespace

// A page's mipmaps are copied in from a texture of their own: every level
// holds exactly what the driver makes of the page's pictures.
TEST_F(DrawState, PageMipmapsAreTheDriversOwn) {
    std::vector<unsigned> a(32 * 16), b(32 * 16);
    for (int i = 0; i < 32 * 16; i++) {
        a[i] = 0xFF000000u | (unsigned)(i * 37 % 251) << 16 | (unsigned)(i * 11 % 256) << 8 | (unsigned)(i % 32 * 8);
        b[i] = (unsigned)(i * 5 % 256) << 24 | (unsigned)(255 - i % 256) << 16 | 0x80u << 8 | (unsigned)(i / 32 * 16);
    }
    writeDds("./data/a32.dds", 32, 16, a.data());
    writeDds("./data/b32.dds", 32, 16, b.data());
    ASSERT_TRUE(loadTextureSlot(27, "./data/a32.dds", 0));
    ASSERT_TRUE(loadTextureSlot(28, "./data/b32.dds", 0));
    ASSERT_EQ(textureNames[27], textureNames[28]);
    setTexture(27);  // builds the page
    const int levels = 6, layers = 2;
    std::vector<uint8_t> base = levelTexels(textureNames[27], 0, 32, 16, layers);
    GLuint reference = 0;
    glGenTextures(1, &reference);
    glBindTexture(GL_TEXTURE_2D_ARRAY, reference);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, 32, 16, layers, 0, GL_RGBA, GL_UNSIGNED_BYTE, base.data());
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, levels - 1);
    glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
    for (int k = 1; k < levels; k++) {
        int w = 32 >> k, h = 16 >> k > 0 ? 16 >> k : 1;
        EXPECT_EQ(levelTexels(textureNames[27], k, w, h, layers), levelTexels(reference, k, w, h, layers))
            << "level " << k;
    }
    // The pictures are not flat: the levels compared above hold more than one colour.
    std::vector<uint8_t> half = levelTexels(reference, 1, 16, 8, layers);
    bool varied = false;
    for (size_t i = 4; i < half.size() && !varied; i += 4) varied = memcmp(&half[i], &half[0], 4) != 0;
    EXPECT_TRUE(varied);
    glDeleteTextures(1, &reference);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    bindTextureName(0);
    releaseTextureSlot(27);
    releaseTextureSlot(28);
}

namespace {

// A quad over the whole target in clip coordinates at a depth (0 near, 1
// far), turned so that it faces the eye, in one colour.
void drawDepthQuad(float depth, uint32_t argb) {
    setWorldMatrix(identityMatrix());
    setViewMatrix(identityMatrix());
    setProjectionMatrix(identityMatrix());
    const StreamVertex a = {-1, -1, depth, argb, 0, 0}, b = {-1, 1, depth, argb, 0, 1}, c = {1, 1, depth, argb, 1, 1},
                       d = {1, -1, depth, argb, 1, 0};
    const StreamVertex quad[6] = {a, b, c, a, c, d};
    setTexture(-1);
    streamVertices(PrimTriangles, quad, 6);
    flushStream();
}

class PictureClears : public DrawState {};

// The picture's clears are made only when something needs them, yet every
// picture starts as its clear colour with its depth at the far plane: after
// a frame that covered everything near the eye, nothing drawn, the scene
// scaled over the picture, and 3D drawn over that scene each find it so.
TEST_F(PictureClears, EveryPictureStartsClearedWhateverIsDrawnFirst) {
    struct Case {
        const char* what;
        int scale;         // of the scene picture; 100: no scene picture
        bool drawIn3D;     // a quad half way to the far plane over the scene
        int r, g, b;       // what the picture then shows
    } cases[] = {
        {"nothing drawn", 100, false, 0, 0, 255},
        {"3D at full size", 100, true, 255, 255, 255},
        {"an empty scene at half size", 50, false, 0, 0, 255},
        {"3D over a scene at half size", 50, true, 255, 255, 255},
        {"3D over a scene at three quarters", 75, true, 255, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Red all over, its depth near the eye: what the next picture must not keep.
        beginPicture(0xFF000000u);
        drawDepthQuad(0.1f, 0xFFFF0000u);
        read();
        expectPixel(320, 240, 255, 0, 0);
        beginPicture(blue);
        beginScenePicture(c.scale);
        endScenePicture();
        if (c.drawIn3D) {
            drawDepthQuad(0.5f, 0xFFFFFFFFu);
            // Behind what was just drawn: the depth test keeps it out.
            drawDepthQuad(0.7f, 0xFF00FF00u);
        }
        read();
        for (int y : {0, 240, 479})
            for (int x : {0, 320, 639}) expectPixel(x, y, c.r, c.g, c.b);
    }
}

// At exactly half the picture's size each scene pixel becomes a block of two
// by two picture pixels, unfiltered: a colour ramp drawn into the scene
// shows as pairs of equal columns and rows, each pair its own colour.
TEST_F(PictureClears, SceneAtHalfSizeDoublesEveryPixel) {
    beginPicture(blue);
    beginScenePicture(50);
    ASSERT_EQ(targetWidth(), 320);
    ASSERT_EQ(targetHeight(), 240);
    beginScreenSpace();
    setTexture(-1);
    // Red rises to the right, green downwards, over the middle of the scene.
    const StreamVertex a = {100, 100, 0, 0xFF000000u, 0, 0}, b = {540, 100, 0, 0xFFFF0000u, 0, 0},
                       c = {540, 380, 0, 0xFFFFFF00u, 0, 0}, d = {100, 380, 0, 0xFF00FF00u, 0, 0};
    const StreamVertex quad[6] = {a, b, c, a, c, d};
    streamVertices(PrimTriangles, quad, 6);
    endScenePicture();
    read();
    int blocks = 0, unequal = 0, changes = 0;
    uint32_t previous = 0;
    for (int y = 0; y < 480; y += 2)
        for (int x = 0; x < 640; x += 2) {
            uint32_t corner;
            memcpy(&corner, picture + ((size_t)y * 640 + x) * 4, 4);
            for (int dy = 0; dy < 2; dy++)
                for (int dx = 0; dx < 2; dx++) {
                    uint32_t p;
                    memcpy(&p, picture + ((size_t)(y + dy) * 640 + x + dx) * 4, 4);
                    unequal += p != corner;
                }
            changes += x > 0 && corner != previous;
            previous = corner;
            blocks++;
        }
    EXPECT_EQ(unequal, 0) << "of " << blocks << " blocks";
    // The ramp changes from one block to the next nearly everywhere it lies.
    EXPECT_GT(changes, 220 * 140 / 2);
    expectPixel(10, 10, 0, 0, 255);
    expectPixel(320, 240, 128, 128, 0);
}

}  // namespace

namespace {

uint8_t shown[640 * 480 * 4];

// What the window's buffer holds, rows from the top, bytes R, G, B, A.
void readWindow() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    static uint8_t rows[640 * 480 * 4];
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, rows);
    for (int y = 0; y < 480; y++) memcpy(shown + (size_t)y * 640 * 4, rows + (size_t)(479 - y) * 640 * 4, 640 * 4);
}

class WindowCopy : public DrawState {};

// The window has no depth buffer of its own: the picture is drawn with its
// own depth and copied into the window, which then shows it pixel for
// pixel, at full size and with the scene at three quarters and at half.
TEST_F(WindowCopy, TheWindowShowsThePictureDrawnWithItsOwnDepth) {
    GLint depthBits = -1;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depthBits);
    EXPECT_EQ(depthBits, 0);
    for (int scale : {100, 75, 50}) {
        SCOPED_TRACE(scale);
        beginPicture(blue);
        beginScenePicture(scale);
        // Far green over the whole scene, then nearer red over its left half
        // and, behind the green, white over the right half: red and green show.
        drawDepthQuad(0.6f, 0xFF00FF00u);
        const StreamVertex a = {-1, -1, 0.3f, 0xFFFF0000u, 0, 0}, b = {-1, 1, 0.3f, 0xFFFF0000u, 0, 1},
                           c = {0, 1, 0.3f, 0xFFFF0000u, 1, 1}, d = {0, -1, 0.3f, 0xFFFF0000u, 1, 0};
        const StreamVertex e = {0, -1, 0.9f, 0xFFFFFFFFu, 0, 0}, f = {0, 1, 0.9f, 0xFFFFFFFFu, 0, 1},
                           g = {1, 1, 0.9f, 0xFFFFFFFFu, 1, 1}, h = {1, -1, 0.9f, 0xFFFFFFFFu, 1, 0};
        const StreamVertex halves[12] = {a, b, c, a, c, d, e, f, g, e, g, h};
        streamVertices(PrimTriangles, halves, 12);
        endScenePicture();
        // 2D over the scene, and 3D over that: the text and weapons of a HUD.
        beginScreenSpace();
        drawRect(0, 0, 64, 48, 255, 255, 0, 255);
        clearDepth();
        setWorldMatrix(identityMatrix());
        setViewMatrix(identityMatrix());
        setProjectionMatrix(identityMatrix());
        const StreamVertex p = {0.5f, -1, 0.5f, 0xFF000000u, 0, 0}, q = {0.5f, -0.5f, 0.5f, 0xFF000000u, 0, 1},
                           r = {1, -0.5f, 0.5f, 0xFF000000u, 1, 1}, t = {1, -1, 0.5f, 0xFF000000u, 1, 0};
        const StreamVertex corner[6] = {p, q, r, p, r, t};
        streamVertices(PrimTriangles, corner, 6);
        read();
        expectPixel(100, 240, 255, 0, 0);
        expectPixel(500, 200, 0, 255, 0);
        expectPixel(10, 10, 255, 255, 0);
        expectPixel(600, 460, 0, 0, 0);
        // Presented but not yet shown: the window's buffer holds what it will show.
        setPresentHeld(true);
        presentPicture();
        fillWindowWithHeldPicture();
        readWindow();
        showHeldPicture();
        setPresentHeld(false);
        int differing = 0;
        for (int i = 0; i < 640 * 480; i++) differing += memcmp(picture + i * 4, shown + i * 4, 3) != 0;
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace

namespace {

// A picture nothing was drawn into is shown as its clear colour, even after
// one that covered the window with something else.
TEST_F(WindowCopy, AnEmptyPictureShowsItsClearColour) {
    beginPicture(blue);
    drawDepthQuad(0.5f, 0xFFFF0000u);
    presentPicture();
    beginPicture(0xFF204060u);
    setPresentHeld(true);
    presentPicture();
    fillWindowWithHeldPicture();
    readWindow();
    showHeldPicture();
    setPresentHeld(false);
    int other = 0;
    for (int i = 0; i < 640 * 480; i++) other += shown[i * 4] != 0x20 || shown[i * 4 + 1] != 0x40 || shown[i * 4 + 2] != 0x60;
    EXPECT_EQ(other, 0);
}

}  // namespace
