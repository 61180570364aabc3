// Text in any language drawn for real: the glyph atlas the build made for
// ASCII, FreeType's glyphs from the cache for everything else, "?" where
// the bytes are not UTF-8. The cache is compared with FreeType's own
// rendering of the same characters, texel for texel and on the screen.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "chat/message_log.h"
#include "common/game_state.h"
#include "hud/screens.h"
#include "render/device.h"
#include "render/draw_2d.h"
#include "render/gl_api.h"
#include "render/glyph_cache.h"
#include "render/renderer.h"
#include "test_files.h"
#include "window/window.h"
#include "xvfb_display.h"

namespace {

const char monoBold[] = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
const char sansBold[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

uint8_t picture[640 * 480 * 4];

// FreeType's own coverage of c, placed in a 32 x 32 cell the way the atlas's
// glyphs are: 27 pixels, centred across, baseline at 2 + the ascender.
std::vector<uint8_t> freetypeCell(const char* font, uint32_t c) {
    std::vector<uint8_t> cell(32 * 32, 0);
    FT_Library library;
    if (FT_Init_FreeType(&library)) return cell;
    FT_Face face;
    if (FT_New_Face(library, font, 0, &face) == 0) {
        FT_Set_Pixel_Sizes(face, 0, 27);
        int ascender = (int)(face->size->metrics.ascender >> 6);
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) == 0) {
            FT_GlyphSlot g = face->glyph;
            int left = (32 - (int)g->bitmap.width) / 2, top = 2 + ascender - g->bitmap_top;
            for (unsigned y = 0; y < g->bitmap.rows; y++)
                for (unsigned x = 0; x < g->bitmap.width; x++) {
                    int px = left + (int)x, py = top + (int)y;
                    if (px >= 0 && py >= 0 && px < 32 && py < 32)
                        cell[py * 32 + px] = g->bitmap.buffer[y * g->bitmap.pitch + x];
                }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return cell;
}

int inkOf(const std::vector<uint8_t>& cell) {
    int n = 0;
    for (uint8_t a : cell) n += a > 128;
    return n;
}

class TextGlyphs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(ensureXDisplay()) << "no X server and no Xvfb to start";
        ASSERT_TRUE(std::filesystem::exists(monoBold)) << "fonts-dejavu-core is not installed";
        std::string dir = testing::TempDir() + "render_text_" + std::to_string(getpid());
        makeParentDirectories(dir + "/data/x");
        // The atlas the build made: its ASCII glyphs and HUD pieces.
        std::filesystem::copy_file(KORVANE_RUN_DIR "/data/char.dds", dir + "/data/char.dds",
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        const char* fonts[] = {monoBold, sansBold};
        useGlyphFonts(fonts, 2);
        ASSERT_TRUE(platformStart(false));
        ASSERT_TRUE(createMainWindow(false, 1));
        ASSERT_TRUE(createRenderer());
    }
    static void TearDownTestSuite() {
        releaseRenderer();
        platformStop();
    }
    template <typename Draw>
    static void draw(Draw what) {
        beginPicture(0xFF000000u);
        beginScreenSpace();
        what();
        flushStream();
        readPicture(picture);
        presentPicture();
    }
    static int red(int x, int y) { return picture[((size_t)y * 640 + x) * 4]; }
    // The 32 x 32 picture cell at (x, y).
    static std::vector<uint8_t> pictureCell(int x, int y) {
        std::vector<uint8_t> cell(32 * 32);
        for (int py = 0; py < 32; py++)
            for (int px = 0; px < 32; px++) cell[py * 32 + px] = (uint8_t)red(x + px, y + py);
        return cell;
    }
    // The cache texture as the GL holds it: the alpha of every texel.
    static std::vector<uint8_t> cacheCell(int32_t cell) {
        static std::vector<uint8_t> all((size_t)glyphCacheSide * glyphCacheSide * 4);
        bindTextureName(0);
        glBindTexture(GL_TEXTURE_2D_ARRAY, glyphCacheTexture());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, GL_UNSIGNED_BYTE, all.data());
        glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
        std::vector<uint8_t> out(32 * 32);
        int x0 = (cell % 16) * 32, y0 = (cell / 16) * 32;
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) out[y * 32 + x] = all[(((size_t)(y0 + y) * glyphCacheSide) + x0 + x) * 4 + 3];
        return out;
    }
};

#define EXPECT_CELLS_EQUAL(have, want, tolerance)                                           \
    do {                                                                                    \
        int worst_ = 0, at_ = -1;                                                           \
        for (int i_ = 0; i_ < 32 * 32; i_++) {                                              \
            int d_ = abs((int)(have)[i_] - (int)(want)[i_]);                                \
            if (d_ > worst_) worst_ = d_, at_ = i_;                                         \
        }                                                                                   \
        EXPECT_LE(worst_, tolerance) << "at (" << at_ % 32 << ", " << at_ / 32 << ")"; \
    } while (0)

struct Letter {
    const char* utf8;
    uint32_t codePoint;
    const char* font;  // the first font of the list that has it
};

class CachedLetters : public TextGlyphs, public ::testing::WithParamInterface<Letter> {};

// Latin, Greek and Cyrillic from the atlas's own face; what it lacks from the next.
TEST_P(CachedLetters, CacheAndPictureHoldFreeTypesOwnGlyph) {
    const Letter& l = GetParam();
    std::vector<uint8_t> want = freetypeCell(l.font, l.codePoint);
    ASSERT_GT(inkOf(want), 20) << "the font has no such glyph";
    std::string text = std::string("A") + l.utf8 + "A";
    // Drawn at the cache's own size on black in white, each picture pixel is
    // the texel's coverage.
    draw([&] { drawText(text.c_str(), 100, 100, 32, 32, 0xFFFFFFFFu); });
    int32_t cell = glyphCacheCellOf(l.codePoint);
    ASSERT_GE(cell, 0);
    EXPECT_CELLS_EQUAL(cacheCell(cell), want, 0);
    EXPECT_CELLS_EQUAL(pictureCell(132, 100), want, 2);
    // One character, one cell: the last "A" stands right after it.
    std::vector<uint8_t> firstA = pictureCell(100, 100), lastA = pictureCell(164, 100);
    EXPECT_CELLS_EQUAL(lastA, firstA, 0);
}

INSTANTIATE_TEST_SUITE_P(Scripts, CachedLetters,
                         ::testing::Values(Letter{"\xC3\xB6", 0xF6, monoBold},         // ö
                                           Letter{"\xC3\x9F", 0xDF, monoBold},         // ß
                                           Letter{"\xCE\xA9", 0x3A9, monoBold},        // Ω
                                           Letter{"\xD0\x96", 0x416, monoBold},        // Ж
                                           Letter{"\xE2\x82\xAC", 0x20AC, monoBold},   // €
                                           Letter{"\xD7\x90", 0x5D0, sansBold}),      // א, not in the mono face
                         [](const ::testing::TestParamInfo<Letter>& info) {
                             return "U" + std::to_string(info.param.codePoint);
                         });

// The first font of the game's list that has c, or null.
const char* firstFontWith(uint32_t c) {
    FT_Library library;
    if (FT_Init_FreeType(&library)) return nullptr;
    const char* found = nullptr;
    for (int i = 0; i < glyphFontPathCount && !found; i++) {
        FT_Face face;
        if (FT_New_Face(library, glyphFontPaths[i], 0, &face) != 0) continue;
        if (FT_Get_Char_Index(face, c) != 0) found = glyphFontPaths[i];
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return found;
}

// Japanese, Chinese and Korean are drawn as their glyphs from the CJK font
// setup installs, each character in a cell of its own, none as a box.
TEST_F(TextGlyphs, JapaneseChineseAndKoreanDrawAsTheirGlyphs) {
    struct Line {
        const char* utf8;
        uint32_t codePoints[3];
    } lines[] = {
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", {0x65E5, 0x672C, 0x8A9E}},  // 日本語
        {"\xE3\x81\x8B\xE3\x83\x8A\xE4\xB8\xAD", {0x304B, 0x30CA, 0x4E2D}},  // かナ中
        {"\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", {0xD55C, 0xAD6D, 0xC5B4}},  // 한국어
    };
    // The game's own list of fonts, not the suite's two.
    useGlyphFonts(glyphFontPaths, glyphFontPathCount);
    ASSERT_TRUE(startGlyphCache());
    draw([] { drawText("\xF4\x8F\xBF\xBD", 100, 100, 32, 32, 0xFFFFFFFFu); });
    std::vector<uint8_t> box = pictureCell(100, 100);
    for (const Line& l : lines) {
        SCOPED_TRACE(l.utf8);
        draw([&] { drawText(l.utf8, 100, 100, 32, 32, 0xFFFFFFFFu); });
        for (int i = 0; i < 3; i++) {
            const char* font = firstFontWith(l.codePoints[i]);
            ASSERT_NE(font, nullptr) << "no font of the list has U+" << std::hex << l.codePoints[i]
                                     << " (scripts/setup installs fonts-wqy-microhei)";
            std::vector<uint8_t> want = freetypeCell(font, l.codePoints[i]);
            ASSERT_GT(inkOf(want), 20);
            EXPECT_CELLS_EQUAL(pictureCell(100 + 32 * i, 100), want, 2);
            EXPECT_NE(pictureCell(100 + 32 * i, 100), box);
        }
    }
    const char* fonts[] = {monoBold, sansBold};
    useGlyphFonts(fonts, 2);
    ASSERT_TRUE(startGlyphCache());
}

TEST_F(TextGlyphs, ACharacterNoFontHasIsABoxAndABrokenSequenceIsAQuestionMark) {
    // U+10FFFD (the last private use character) is in no font: an outlined box.
    draw([] { drawText("\xF4\x8F\xBF\xBD", 100, 100, 32, 32, 0xFFFFFFFFu); });
    std::vector<uint8_t> box = pictureCell(100, 100);
    EXPECT_GT(box[16 * 32 + 8], 200);   // left edge
    EXPECT_LT(box[16 * 32 + 16], 10);   // hollow
    EXPECT_GT(box[7 * 32 + 16], 200);   // top edge
    // Bytes that are not UTF-8 draw as "?" each, exactly as the atlas's "?".
    draw([] { drawText("?(?", 100, 100, 32, 32, 0xFFFFFFFFu); });
    std::vector<uint8_t> asked(picture, picture + sizeof picture);
    for (const char* broken : {"\xC3(\xFF", "\xE2\x82(\xBF", "\xF0\x9F(\xC0"}) {
        draw([&] { drawText(broken, 100, 100, 32, 32, 0xFFFFFFFFu); });
        EXPECT_EQ(memcmp(asked.data(), picture, sizeof picture), 0) << "for the bytes of " << broken;
    }
    // The atlas's cell 0xC3 is a HUD frame piece, which user text never shows.
    draw([] { drawAtlasText("\xC3", 100, 100, 32, 32, 0xFFFFFFFFu); });
    std::vector<uint8_t> piece = pictureCell(100, 100);
    draw([] { drawText("\xC3", 100, 100, 32, 32, 0xFFFFFFFFu); });
    std::vector<uint8_t> question = pictureCell(100, 100);
    EXPECT_NE(piece, question);
}

TEST_F(TextGlyphs, ANameAndAChatLineInTheLogAreLaidOutByCharacters) {
    clearLog();
    gameState = Waiting;
    // "Jörg:Grüße" is ten characters in twelve bytes.
    logLine("J\xC3\xB6rg:Gr\xC3\xBC\xC3\x9F" "e", 0xFFFFFFFFu);
    draw([] { drawMessageLog(10, 10); });
    // The newest line is on the last row; glyphs 14 wide from x 10.
    int row = 10 + 18 * 9;
    auto inkIn = [&](int index) {
        int n = 0;
        for (int y = row; y < row + 18; y++)
            for (int x = 10 + 14 * index; x < 10 + 14 * index + 14; x++) n += red(x, y) > 100;
        return n;
    };
    for (int i = 0; i < 10; i++) {
        if (i == 4) continue;  // ":" has little ink
        EXPECT_GT(inkIn(i), 8) << "character " << i;
    }
    EXPECT_EQ(inkIn(10), 0) << "ten characters, not twelve";
    EXPECT_EQ(inkIn(11), 0);
}

}  // namespace
