// Frames drawn for real: SDL window, OpenGL 3.3 core on the X server, the
// picture read back and checked where the screens put things.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chat/message_log.h"
#include "common/config_image.h"
#include "common/game_state.h"
#include "common/input_state.h"
#include "common/network_settings.h"
#include "common/png_file.h"
#include "fx/effects.h"
#include "hud/frame.h"
#include "hud/frame.h"
#include "hud/screens.h"
#include "net/host_state.h"
#include "net/match_clock_view.h"
#include "net/session_table.h"
#include "render/device.h"
#include "render/models.h"
#include "render/renderer.h"
#include "render/scene.h"
#include "render/screenshot.h"
#include "render/textures.h"
#include "sim/cameras.h"
#include "sim/characters.h"
#include "sim/human.h"
#include "sim/watch_camera.h"
#include "replay/replay.h"
#include "replay/replay_picker.h"
#include "sim/mission_start.h"
#include "test_files.h"
#include "tests/support/block_box.h"
#include "window/window.h"
#include "world/block_geometry.h"
#include "world/briefing.h"
#include "world/mission_resources.h"
#include "world/mission_table.h"
#include "world/weapon_table.h"
#include "xvfb_display.h"

namespace {

struct Rgb {
    int r, g, b;
};

uint8_t picture[640 * 480 * 4];

class Screen : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(ensureXDisplay()) << "no X server and no Xvfb to start";
        std::string dir = testing::TempDir() + "render_screen_" + std::to_string(getpid());
        makeParentDirectories(dir + "/data/x");
        ASSERT_EQ(chdir(dir.c_str()), 0);
        // Every glyph cell solid white: text shows as blocks of its colour.
        writeSolidDds("./data/char.dds", 256, 256, 0xFFFFFFFFu);
        writeSolidDds("./data/title.dds", 64, 16, 0xFF808080u);
        writeSolidDds("./data/scope.dds", 64, 64, 0x00000000u);
        writeSolidDds("./data/dark.dds", 16, 16, 0xFF303030u);
        writeSolidDds("./data/skin.dds", 16, 16, 0xFFF0F0F0u);
        // A figure 0.6 wide and 1.6 tall standing on its feet.
        writeBoxModel("./data/model/up0.x", -0.3f, 0.9f, -0.2f, 0.3f, 1.8f, 0.2f);
        writeBoxModel("./data/model/leg.x", -0.25f, 0.0f, -0.15f, 0.25f, 0.9f, 0.15f);
        // The weapon in hand as a cube 0.5 across once scaled for the weapon picture.
        float half = 0.25f / ((float)weaponTable[1].weaponScale * 0.01f);
        writeBoxModel(modelPath(weaponTable[1].weaponMesh), -half, -half, -half, half, half,
                      half);
        writeSolidDds("./data/green.dds", 16, 16, 0xFF00C000u);
        ASSERT_TRUE(platformStart(false));
        ASSERT_TRUE(createMainWindow(false, 1));
        ASSERT_TRUE(createRenderer());
        ASSERT_TRUE(loadModels());
    }
    static void TearDownTestSuite() {
        releaseModels();
        releaseRenderer();
        platformStop();
    }
    void SetUp() override {
        clearLog();
        memset(keysBefore, 0, sizeof keysBefore);
        for (SessionEntry& e : sessionTable) e = SessionEntry{};
        memset(keysNow, 0, sizeof keysNow);
        memset(configImage, 0, sizeof configImage);
        clearHumans();
        for (int& e : skinTextureEntry) e = -1;
        for (Effect& e : effects) e.life = 0;
        clearBlockGeometry();
        uploadLevelVertices();
        skyNumber = 0;
        zoomOn = 0;
        hudMode = 0;
        firstPersonView = 1;
        localSlot = 0;
        netRole = 1;
        replayMode = 0;
        stateCounter = 255;
        savedScroll = 255;
        hitFlashOn = false;
        currentMission = 0;
        cursorX = 630;
        cursorY = 470;
        running = 1;
        maxPlayers = 12;
    }

    static void frame() {
        capturePicture(picture);
        drawFrame();
        // RENDER_TEST_DUMP=dir keeps each checked picture for a look.
        if (const char* dir = getenv("RENDER_TEST_DUMP")) {
            std::string path = std::string(dir) + "/" + testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
            writePng(path.c_str(), picture, 640, 480, 4);
        }
    }
    static Rgb at(int x, int y) {
        const uint8_t* p = picture + ((size_t)y * 640 + x) * 4;
        return Rgb{p[0], p[1], p[2]};
    }
    static bool closeTo(Rgb c, int r, int g, int b, int tolerance = 3) {
        return abs(c.r - r) <= tolerance && abs(c.g - g) <= tolerance && abs(c.b - b) <= tolerance;
    }
};

#define EXPECT_PIXEL(px, py, pr, pg, pb)                                                          \
    do {                                                                                     \
        Rgb c_ = at(px, py);                                                                 \
        EXPECT_TRUE(closeTo(c_, pr, pg, pb)) << "(" << (px) << ", " << (py) << ") is " << c_.r << " " \
                                       << c_.g << " " << c_.b;                               \
    } while (0)

TEST_F(Screen, WaitingShowsOnlyTheLogOnTheClearColour) {
    gameState = Waiting;
    logLine("READY", 0xFFFF0000u);
    logLine("", 0xFFFFFFFFu);
    logLine("GO", 0xFF00FF00u);
    frame();
    // Oldest first from the write position, so three lines fill the last
    // three rows (y = 10 + 18 k); glyphs 14 wide from x = 10.
    EXPECT_PIXEL(10 + 14 * 4 + 7, 10 + 18 * 7 + 9, 255, 0, 0);
    EXPECT_PIXEL(10 + 7, 10 + 18 * 9 + 9, 0, 255, 0);          // the empty entry kept its row
    EXPECT_PIXEL(10 + 7, 10 + 18 * 8 + 9, 15, 15, 15);
    EXPECT_PIXEL(10 + 14 * 5 + 7, 10 + 18 * 7 + 9, 15, 15, 15);  // past the text: the clear colour
    EXPECT_PIXEL(10 + 7, 10 + 9, 15, 15, 15);                  // the empty rows above stay empty
    EXPECT_PIXEL(320, 300, 15, 15, 15);
}

TEST_F(Screen, HostMenuColoursTheRowUnderTheCursor) {
    gameState = MissionSelect;
    netRole = 0;
    stateCounter = 0;
    currentMission = 1;
    frame();
    // Row i at (280, 250 + 30 i), glyphs 20 x 25; the shadow sits one pixel lower right.
    EXPECT_PIXEL(285, 260, 140, 140, 255);
    EXPECT_PIXEL(285, 290, 255, 140, 140);
    EXPECT_PIXEL(285, 320, 140, 140, 255);
    // No UP button on the first page; the DOWN button raised, white.
    EXPECT_PIXEL(281 - 2 + 5, 431 - 2 + 5, 255, 255, 255);
    EXPECT_FALSE(closeTo(at(281 - 2 + 5, 221 - 2 + 5), 255, 255, 255, 10));
    // The cursor cross: a red line through the cursor's row.
    Rgb line = at(100, 470);
    EXPECT_GT(line.r, 150);
    EXPECT_LT(line.g, 60);
}

TEST_F(Screen, HostMenuShowsAnInstalledMissionOnItsLastPage) {
    // The built-in thirteen and one installed beside them.
    useBuiltInMissions();
    missionTable[13] = builtInMissions[3];
    snprintf(missionTable[13].shortName, sizeof missionTable[13].shortName, "ARENA_TDM");
    missionCount = 14;
    gameState = MissionSelect;
    netRole = 0;
    stateCounter = 8;
    currentMission = -1;
    frame();
    // The sixth row, y 400..425, is "ARENA_TDM": 9 glyphs of 20 pixels from x 280.
    EXPECT_PIXEL(285, 410, 140, 140, 255);
    EXPECT_PIXEL(280 + 20 * 8 + 5, 410, 140, 140, 255);
    EXPECT_FALSE(closeTo(at(280 + 20 * 9 + 5, 410), 140, 140, 255, 20));
    // The last page: the UP button, no DOWN button.
    EXPECT_PIXEL(281 - 2 + 5, 221 - 2 + 5, 255, 255, 255);
    EXPECT_FALSE(closeTo(at(281 - 2 + 5, 431 - 2 + 5), 255, 255, 255, 10));

    // A list of three: three rows, no buttons.
    missionCount = 3;
    stateCounter = 0;
    frame();
    EXPECT_PIXEL(285, 320, 140, 140, 255);
    EXPECT_FALSE(closeTo(at(285, 350), 140, 140, 255, 20));
    EXPECT_FALSE(closeTo(at(281 - 2 + 5, 431 - 2 + 5), 255, 255, 255, 10));
    EXPECT_FALSE(closeTo(at(281 - 2 + 5, 221 - 2 + 5), 255, 255, 255, 10));
    useBuiltInMissions();
}

TEST_F(Screen, ClientMenuHasNoMissionRows) {
    gameState = MissionSelect;
    netRole = 1;
    stateCounter = 0;
    currentMission = 1;
    frame();
    EXPECT_FALSE(closeTo(at(285, 260), 140, 140, 255, 20));
    EXPECT_FALSE(closeTo(at(285, 290), 255, 140, 140, 20));
    // The version text still ends at x 635.
    EXPECT_PIXEL(633, 70, 255, 255, 255);
}

// The fade takes as many ticks at any frame rate: frames do not move it.
TEST_F(Screen, MenuFadesInOverTicksWhateverTheFrames) {
    gameState = MissionSelect;
    netRole = 0;
    stateCounter = 0;
    currentMission = 1;
    savedScroll = 0;
    frame();
    Rgb first = at(285, 290);
    EXPECT_LT(first.r, 5);
    for (int i = 0; i < 10; i++) drawFrame();
    EXPECT_EQ(savedScroll, 0) << "frames moved the fade";
    advanceScreenFades();
    EXPECT_EQ(savedScroll, 4);
    frame();
    Rgb second = at(285, 290);
    EXPECT_GT(second.r, first.r);
    EXPECT_LT(second.r, 20);
    for (int i = 0; i < 70; i++) {
        advanceScreenFades();
        if (i % 3 == 0) drawFrame();
    }
    EXPECT_GE(savedScroll, 255);
    frame();
    EXPECT_PIXEL(285, 290, 255, 140, 140);
}

// A floor under the camera and a wall 3 units ahead.
void buildRoom() {
    clearBlockGeometry();
    blocks[0] = boxBlock(-200, -20, -200, 200, 0, 200);
    blocks[1] = boxBlock(-200, 0, 30, 200, 60, 40);
    blockCount = 2;
    buildBlockGeometry();
    uploadLevelVertices();
    // A dark level texture, so that what is drawn over it stands out.
    loadTextureSlot(0, "./data/dark.dds", 4);
}

void standHuman(float x, float z) {
    Human& h = humans[1];
    memset(&h, 0, sizeof h);
    h.x = x;
    h.z = z;
    h.state = Ready;
    h.character = 0;
    h.health = 100;
    h.controller = -1;
    h.hitDirection = -180;
    h.yaw = 0;
}

// The same in its own light skin.
void standSkinnedHuman(float x, float z) {
    standHuman(x, z);
    loadSkinTexture(20, "./data/skin.dds");
    skinTextureEntry[characterTable[0].skin] = 20;
}

void cameraAtEyes() {
    Human& self = humans[0];
    memset(&self, 0, sizeof self);
    self.state = Ready;
    self.health = 100;
    self.hitDirection = -180;
    self.controller = -1;
    self.weapon[0] = 1;  // a firearm with a magazine, so the crosshair shows
    self.z = -1.0f;
    cameraX = 0;
    cameraY = 1.9f;
    cameraZ = -1.0f;
    cameraYaw = 0;
    cameraPitch = -0.2f;
}

TEST_F(Screen, MatchShowsLevelHumanCrosshairAndPanel) {
    gameState = Playing;
    ASSERT_GT(weaponTable[1].magazineSize, 0);
    ASSERT_NE(weaponTable[1].scope, 2);
    buildRoom();
    cameraAtEyes();
    frame();
    // The wall ahead and the floor below are drawn: not the clear colour.
    EXPECT_FALSE(closeTo(at(320, 150), 15, 15, 15, 2));
    EXPECT_FALSE(closeTo(at(320, 330), 15, 15, 15, 2));
    // The crosshair's red lines left of and below the centre.
    EXPECT_PIXEL(310, 240, 255, 0, 0);
    EXPECT_PIXEL(320, 250, 255, 0, 0);
    // The status panel's frame glyphs (white at alpha 0x96) brighten what is under them.
    Rgb panel = at(15 + 16, 375 + 16);
    EXPECT_GT(panel.r, 150);
    EXPECT_GT(panel.g, 150);
    Rgb beside = at(300, 395);
    EXPECT_LT(beside.r, panel.r - 40);
    uint8_t without[640 * 480 * 4];
    memcpy(without, picture, sizeof without);

    // A human 2.5 units ahead, in its light skin, where the floor was.
    standSkinnedHuman(0, 1.5f);
    frame();
    Rgb body = at(320, 400);
    EXPECT_GT(body.r, 200);
    EXPECT_GT(body.g, 200);
    EXPECT_GT(body.b, 200);
    const uint8_t* was = without + ((size_t)400 * 640 + 320) * 4;
    EXPECT_LT(was[0], 200);
    // hudMode 2 keeps the crosshair but drops the panel.
    hudMode = 2;
    frame();
    EXPECT_PIXEL(310, 240, 255, 0, 0);
    Rgb noPanel = at(15 + 16, 375 + 16);
    EXPECT_LT(noPanel.r, panel.r - 40);
}

// A human whose skin has no texture is drawn with the texture the drawing
// before it left set: the last level group's, drawn after the sky, and not
// the sky's, whatever order the renderer draws them in.
TEST_F(Screen, HumanWithoutSkinTextureTakesTheLevelsLastTexture) {
    gameState = Playing;
    buildRoom();
    writeSolidDds("./data/red.dds", 16, 16, 0xFFFF0000u);
    ASSERT_TRUE(loadTextureSlot(0, "./data/green.dds", 4));
    ASSERT_TRUE(loadTextureSlot(skyTextureSlot, "./data/red.dds", 0));
    skyNumber = 1;
    cameraAtEyes();
    standHuman(0, 1.5f);
    frame();
    // The figure is white and untextured-white would show as (255, 255, 255);
    // the level's green texture shows as it is, the floor's shading aside.
    EXPECT_PIXEL(320, 400, 0, 0xC0, 0);
    releaseTextureSlot(skyTextureSlot);
}

// Behind a translucent level face a human stays hidden, as when the level
// is drawn before the humans: the face's depth keeps the human out.
TEST_F(Screen, HumanBehindATranslucentLevelFaceStaysHidden) {
    gameState = Playing;
    buildRoom();
    // A glass pane 0.5 ahead of the camera, between it and the human.
    blocks[2] = boxBlock(-200, 0, 5, 200, 60, 6, 1);
    blockCount = 3;
    buildBlockGeometry();
    uploadLevelVertices();
    writeSolidDds("./data/halfred.dds", 16, 16, 0x80FF0000u);
    ASSERT_TRUE(loadTextureSlot(1, "./data/halfred.dds", 4));
    cameraAtEyes();
    standSkinnedHuman(0, 1.5f);
    frame();
    // Red glass over the dark floor, not over the light figure.
    Rgb c = at(320, 400);
    EXPECT_GT(c.r, 100);
    EXPECT_LT(c.g, 60) << c.r << " " << c.g << " " << c.b;
    releaseTextureSlot(1);
}

// Through a translucent level face the sky shows, blended under the face:
// the sky is drawn before such a level, not left for the far plane after it.
TEST_F(Screen, SkyShowsThroughATranslucentLevelFace) {
    gameState = Playing;
    clearBlockGeometry();
    blocks[0] = boxBlock(-200, -20, -200, 200, 0, 200);
    // A glass pane 0.5 ahead of the camera and nothing behind it but the sky.
    blocks[1] = boxBlock(-200, 0, 5, 200, 60, 6, 1);
    blockCount = 2;
    buildBlockGeometry();
    uploadLevelVertices();
    loadTextureSlot(0, "./data/dark.dds", 4);
    writeSolidDds("./data/halfred.dds", 16, 16, 0x80FF0000u);
    ASSERT_TRUE(loadTextureSlot(1, "./data/halfred.dds", 4));
    writeSolidDds("./data/blue.dds", 16, 16, 0xFF0000FFu);
    ASSERT_TRUE(loadTextureSlot(skyTextureSlot, "./data/blue.dds", 0));
    // The sky box is seen from inside: its corners given from the far
    // corner to the near one turn its faces inwards.
    writeBoxModel(modelPath(26), 1.0f, 1.0f, 1.0f, -1.0f, -1.0f, -1.0f);
    ASSERT_TRUE(loadModels());
    skyNumber = 1;
    cameraAtEyes();
    cameraPitch = 0.2f;
    frame();
    // Half red glass over the blue sky, not over the dark clear colour.
    Rgb c = at(320, 150);
    EXPECT_GT(c.r, 60);
    EXPECT_GT(c.b, 100) << c.r << " " << c.g << " " << c.b;
    skyNumber = 0;
    releaseTextureSlot(1);
    releaseTextureSlot(skyTextureSlot);
    // The other tests have no sky model.
    remove(modelPath(26));
    loadModels();
}

// With the eye inside a wall the guard bands black out the whole picture
// (the scene under them is left out), and the panel and crosshair still show.
TEST_F(Screen, EyeInsideAWallShowsBlackUnderThePanel) {
    gameState = Playing;
    buildRoom();
    cameraAtEyes();
    frame();
    Rgb panel = at(15 + 16, 375 + 16);

    cameraZ = 3.5f;  // in the wall ahead (file units 30 to 40)
    frame();
    EXPECT_PIXEL(100, 100, 0, 0, 0);
    EXPECT_PIXEL(320, 150, 0, 0, 0);
    EXPECT_PIXEL(600, 300, 0, 0, 0);
    Rgb guardedPanel = at(15 + 16, 375 + 16);
    EXPECT_GT(guardedPanel.r, 100);  // white glyphs at alpha 0x96 over black
    EXPECT_LT(guardedPanel.r, panel.r + 1);
    EXPECT_PIXEL(310, 240, 255, 0, 0);  // the crosshair
}

TEST_F(Screen, PlayersSeeTheMatchClockOnceTheHostHasToldIt) {
    gameState = Playing;
    shownRemainingTicks = -1;
    frame();
    // "TIME 30" centred: seven glyphs of 14 from x 271, rows 5 to 23.
    Rgb none = at(278, 14);
    EXPECT_LT(none.r, 100);
    shownRemainingTicks = 1000;
    frame();
    Rgb shown = at(278, 14);
    EXPECT_GT(shown.r, 180);
    EXPECT_GT(shown.b, 180);
    Rgb after = at(380, 14);
    EXPECT_LT(after.r, 100) << "the text is seven glyphs long";
    shownRemainingTicks = -1;
}

// The log's lines, however long, stay clear of the clock and the tick rate
// at the top, on the host (the whole log) and on a player (the newest lines).
TEST_F(Screen, MessageLinesNeverRunThroughTheClock) {
    gameState = Playing;
    for (int role : {0, 1}) {
        SCOPED_TRACE(role == 0 ? "host" : "player");
        netRole = role;
        clearLog();
        // Wider than the picture at the widest glyphs: it is narrowed to end at the right edge.
        for (int i = 0; i < 10; i++) logLine("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", 0xFF00FF00u);
        remainingTicks = 1000;
        shownRemainingTicks = 1000;
        frame();
        int greenAbove = 0, greenBelow = 0;
        for (int y = 0; y < 120; y++)
            for (int x = 0; x < 640; x++) {
                Rgb c = at(x, y);
                bool green = c.g > 200 && c.r < 80 && c.b < 80;
                (y < 26 ? greenAbove : greenBelow) += green;
            }
        EXPECT_EQ(greenAbove, 0) << "a message line in the clock's row";
        EXPECT_GT(greenBelow, 500) << "the lines are drawn below it";
        // "TIME 30" centred from x 271, white over the black clear colour.
        Rgb clock = at(278, 14);
        EXPECT_GT(clock.r, 180);
        EXPECT_GT(clock.b, 180);
    }
    clearLog();
    shownRemainingTicks = -1;
    netRole = 1;
}

TEST_F(Screen, MatchFadeInStartsBlack) {
    gameState = Playing;
    buildRoom();
    cameraAtEyes();
    stateCounter = 0;
    frame();
    EXPECT_PIXEL(310, 240, 0, 0, 0);
    EXPECT_PIXEL(320, 150, 0, 0, 0);
    frame();
    EXPECT_EQ(stateCounter, 0) << "frames moved the fade";
    // A tick moves it on by a step.
    advanceScreenFades();
    EXPECT_EQ(stateCounter, 4);
    // The black layer covers the whole picture, its first and last rows and
    // columns too: no bright line escapes at an edge.
    for (int x : {0, 320, 639}) {
        EXPECT_PIXEL(x, 0, 0, 0, 0);
        EXPECT_PIXEL(x, 479, 0, 0, 0);
    }
    for (int y : {1, 240, 478}) {
        EXPECT_PIXEL(0, y, 0, 0, 0);
        EXPECT_PIXEL(639, y, 0, 0, 0);
    }
}

// The flash lasts the tick after the hit, in every frame drawn in it.
TEST_F(Screen, HitFlashShowsForOneTickAsRedFrames) {
    gameState = Playing;
    buildRoom();
    cameraAtEyes();
    latchHitFlash();
    frame();
    EXPECT_LT(at(100, 100).r, 150) << "no hit, no flash";
    humans[0].hitDirection = 45;
    frame();
    EXPECT_LT(at(100, 100).r, 150) << "a frame shows a hit only once its tick has ended";
    EXPECT_EQ(humans[0].hitDirection, 45) << "a frame changed the human";
    latchHitFlash();
    EXPECT_EQ(humans[0].hitDirection, -180);
    for (int i = 0; i < 3; i++) {
        frame();
        EXPECT_GT(at(100, 100).r, 190) << "frame " << i << " of the tick";
    }
    latchHitFlash();
    frame();
    EXPECT_LT(at(100, 100).r, 150);
    // A dead human sees no flash.
    humans[0].hitDirection = 90;
    humans[0].health = 0;
    latchHitFlash();
    frame();
    EXPECT_LT(at(100, 100).r, 150);
    EXPECT_EQ(humans[0].hitDirection, 90) << "kept, as the frames kept it before";
    humans[0].health = 100;
    humans[0].hitDirection = -180;
    latchHitFlash();
}

bool readPngSize(const char* path, unsigned* width, unsigned* height, Rgb* centre) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    static png_byte rows[480][640 * 4];
    bool ok = false;
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_read_info(png, info);
        *width = png_get_image_width(png, info);
        *height = png_get_image_height(png, info);
        if (*width == 640 && *height == 480 && png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB) {
            for (int y = 0; y < 480; y++) png_read_row(png, rows[y], nullptr);
            *centre = Rgb{rows[240][310 * 3], rows[240][310 * 3 + 1], rows[240][310 * 3 + 2]};
            ok = true;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return ok;
}

TEST_F(Screen, RequestedScreenshotIsWrittenAndStopsTheGame) {
    gameState = Playing;
    buildRoom();
    cameraAtEyes();
    remove("shot_test.png");
    requestScreenshotAtTick(frameCount + 1, "shot_test.png");
    drawFrame();
    EXPECT_EQ(running, 1);  // not that tick yet
    frameCount++;
    drawFrame();
    EXPECT_EQ(running, 0);
    unsigned w = 0, h = 0;
    Rgb centre{};
    ASSERT_TRUE(readPngSize("shot_test.png", &w, &h, &centre));
    EXPECT_TRUE(closeTo(centre, 255, 0, 0)) << centre.r << " " << centre.g << " " << centre.b;
    // The F10 key writes numbered pictures into the working directory.
    running = 1;
    keysNow[VK_F10] = 0x80;
    memset(keysBefore, 0, sizeof keysBefore);
    remove("shot0000.png");
    remove("shot0001.png");
    drawFrame();
    EXPECT_EQ(access("shot0000.png", F_OK), 0);
    EXPECT_EQ(running, 1);
    // The keys are read once a tick: another frame of the same tick is the
    // same press and writes no second picture.
    drawFrame();
    EXPECT_NE(access("shot0001.png", F_OK), 0);
    // A second press, in a later tick, does not write over the first picture.
    frameCount++;
    memset(keysBefore, 0, sizeof keysBefore);
    drawFrame();
    EXPECT_EQ(access("shot0001.png", F_OK), 0);
}

TEST_F(Screen, MissingModelsAndTexturesDrawNothingAndDoNotCrash) {
    // Slots whose files are absent in this tree stay empty.
    EXPECT_EQ(models[26].subsetCount, 0);
    EXPECT_EQ(textureNames[11], 0u);
    EXPECT_NE(textureNames[glyphAtlasSlot], 0u);
    EXPECT_GT(models[0].subsetCount, 0);
    gameState = Playing;
    buildRoom();
    cameraAtEyes();
    skyNumber = 3;  // no sky model or texture: nothing but the fog colour changes
    standHuman(0, 1.5f);
    humans[1].weapon[0] = 2;
    for (int i = 0; i < effectCount; i++) {
        effects[i] = Effect{};
        effects[i].x = (float)(i % 8) - 4;
        effects[i].y = 1.5f;
        effects[i].z = 1.0f;
        effects[i].size = 0.2f;
        effects[i].alpha = 200;
        effects[i].life = 10;
        effects[i].texture = (uint8_t)(12 + i % 4);
    }
    frame();
    EXPECT_PIXEL(310, 240, 255, 0, 0);
}

// The label names the session entry of the human nearest the line of sight,
// centred at y 330 in the target's team colour; nothing through a wall.
TEST_F(Screen, TargetLabelNamesTheHumanInSightInItsTeamColour) {
    struct Case {
        const char* what;
        float z;
        int team;
        const char* text;  // null: no label
    };
    const Case cases[] = {
        {"enemy ahead", 1.5f, 1, "Bob:ENEMY"},
        {"friend ahead", 1.5f, 0, "Bob:FRIENDLY"},
        {"enemy behind the wall", 5.0f, 1, nullptr},
    };
    gameState = Playing;
    buildRoom();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cameraAtEyes();
        humans[0].team = 0;
        standHuman(0, c.z);
        humans[1].team = (uint8_t)c.team;
        humans[1].controller = 3;
        snprintf(sessionTable[3].name, sizeof sessionTable[3].name, "Bob");
        frame();
        const Rgb team = c.team == 0 ? Rgb{255, 60, 60} : Rgb{100, 100, 255};
        if (!c.text) {
            for (int x = 200; x < 440; x += 4) EXPECT_FALSE(closeTo(at(x, 338), team.r, team.g, team.b, 10)) << x;
            continue;
        }
        // Glyphs 14 x 16 centred on 320: the first starts at 320 - 7 n.
        int n = (int)strlen(c.text), left = 320 - 7 * n;
        EXPECT_PIXEL(left + 3, 338, team.r, team.g, team.b);
        EXPECT_PIXEL(left + 14 * n - 3, 338, team.r, team.g, team.b);
        EXPECT_FALSE(closeTo(at(left - 4, 338), team.r, team.g, team.b, 10));
        EXPECT_FALSE(closeTo(at(left + 14 * n + 4, 338), team.r, team.g, team.b, 10));
    }
}

// A fallen player is told whom he watches, in that one's team colour, under
// the sighted label; with the free camera, in white.
TEST_F(Screen, AFallenPlayerIsToldWhomHeWatches) {
    gameState = Playing;
    buildRoom();
    cameraAtEyes();
    humans[0].state = Dead;
    humans[0].team = 0;
    standHuman(0, 20.0f);  // far: no sighted label
    humans[1].team = 1;
    humans[1].controller = 3;
    snprintf(sessionTable[3].name, sizeof sessionTable[3].name, "Bob");
    struct Case {
        bool toggleFree;
        const char* text;
        Rgb colour;
    };
    // As the ticks have it: Bob watched, then the jump key frees the camera.
    resetWatching();
    const Case cases[] = {{false, "WATCHING Bob  fire: next  jump: free camera", {100, 100, 255}},
                          {true, "FREE CAMERA  jump: watch a team-mate", {255, 255, 255}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        watchStep(false, c.toggleFree, -1, true);
        placeWatchCamera();
        frame();
        int n = (int)strlen(c.text), left = 320 - 7 * n;
        EXPECT_PIXEL(left + 3, 360, c.colour.r, c.colour.g, c.colour.b);
        EXPECT_PIXEL(left + 14 * n - 3, 360, c.colour.r, c.colour.g, c.colour.b);
        EXPECT_FALSE(closeTo(at(left - 4, 360), c.colour.r, c.colour.g, c.colour.b, 10));
    }
    // Playing again, he is told nothing.
    resetWatching();
    humans[0].state = Ready;
    frame();
    for (int x = 100; x < 540; x += 20) EXPECT_FALSE(closeTo(at(x, 360), 255, 255, 255, 10)) << x;
}

// The viewer's list of kept replays: a dark box, the chosen row in the
// playback's colour and the others in white, over a playback that ended.
TEST_F(Screen, TheListOfKeptReplaysMarksTheChosenOne) {
    gameState = MissionSelect;
    playbackRun = 1;
    replayMode = 0;
    replayPicker.open = 1;
    replayPicker.count = 2;
    replayPicker.chosen = 1;
    snprintf(replayPicker.names[0], pickerNameMax, "000002_2026-01-02_10-00-00_MAP2.dat");
    snprintf(replayPicker.names[1], pickerNameMax, "000001_2026-01-01_10-00-00_MAP1.dat");
    frame();
    EXPECT_PIXEL(60, 88, 255, 255, 255);       // the first row
    EXPECT_PIXEL(60, 105, 255, 208, 96);       // the chosen one
    EXPECT_FALSE(closeTo(at(60, 200), 255, 255, 255, 40));  // the box below the rows
    EXPECT_PIXEL(320, 465, 255, 208, 96);      // "REPLAY END ..." on the bottom line
    replayPicker.open = 0;
    frame();
    EXPECT_FALSE(closeTo(at(60, 105), 255, 208, 96, 10)) << "the list stays after it was closed";
    playbackRun = 0;
}

// F12: the dark backdrop, the header, one row per admitted player in its
// list colour, and the index of the active ones.
TEST_F(Screen, ScoreboardListsTheAdmittedPlayersWhileF12IsDown) {
    gameState = MissionSelect;
    netRole = 0;
    stateCounter = 0;
    currentMission = -1;
    maxPlayers = 3;
    const uint32_t colours[4] = {0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu, 0xFFFF8000u};
    for (int i = 0; i < 4; i++) {
        snprintf(sessionTable[i].name, sizeof sessionTable[i].name, "P%d", i);
        sessionTable[i].listColour = colours[i];
        sessionTable[i].active = i == 0 ? 1 : 0;
        sessionTable[i].score = (int16_t)(100 + i);
    }
    frame();
    Rgb before = at(60, 200);
    keysNow[0x7B] = 0x80;
    frame();
    // Header "  S   K   D PING NAME" at (47, 100): its S is the third glyph.
    EXPECT_PIXEL(47 + 28 + 7, 109, 100, 255, 100);
    // "%3d ..." of the score: a three-digit score fills the first glyph, at y 100 + (i + 1) x 20.
    EXPECT_PIXEL(47 + 7, 129, 255, 255, 0);
    EXPECT_PIXEL(47 + 7, 149, 0, 255, 255);
    EXPECT_PIXEL(47 + 7, 169, 255, 0, 255);
    // The fourth entry is past maxPlayers: only the backdrop there.
    EXPECT_FALSE(closeTo(at(47 + 7, 189), 255, 128, 0, 40));
    // The index of the active entry at x 522 in 0x8CFFFFFF over the backdrop;
    // none for the inactive ones.
    Rgb index = at(47 + 522 + 6, 129);
    EXPECT_GT(index.r, 130);
    EXPECT_LT(at(47 + 522 + 6, 149).r, 60);
    // The backdrop darkens what was under it.
    Rgb under = at(60, 200);
    EXPECT_LT(under.r + under.g + under.b, before.r + before.g + before.b);
    keysNow[0x7B] = 0;
    frame();
    EXPECT_FALSE(closeTo(at(47 + 7, 129), 255, 255, 0, 40));
}

// The scope picture covers the screen only when zoomed in the first-person view.
TEST_F(Screen, ScopePictureOnlyWhenZoomedAtTheEyes) {
    struct Case {
        int zoom, firstPerson;
        bool scope;
    };
    const Case cases[] = {{1, 1, true}, {0, 1, false}, {1, 0, false}};
    ASSERT_TRUE(loadTextureSlot(10, "./data/green.dds", 0));
    gameState = Playing;
    buildRoom();
    for (const Case& c : cases) {
        SCOPED_TRACE("zoom " + std::to_string(c.zoom) + " first person " + std::to_string(c.firstPerson));
        cameraAtEyes();
        zoomOn = c.zoom;
        firstPersonView = c.firstPerson;
        frame();
        EXPECT_EQ(closeTo(at(100, 150), 0, 192, 0), c.scope);
        EXPECT_EQ(closeTo(at(600, 300), 0, 192, 0), c.scope);
    }
    loadTextureSlot(10, "./data/scope.dds", 0);
}

// The weapon in hand turns at (1.1, -1.2, 2.5) of its own view: a 60 degree
// projection puts it at (503, 440), over the panel, in the full HUD only.
TEST_F(Screen, WeaponPictureOverThePanelInTheFullHudOnly) {
    ASSERT_GT(models[weaponTable[1].weaponMesh].subsetCount, 0);
    gameState = Playing;
    buildRoom();
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE("hudMode " + std::to_string(mode));
        cameraAtEyes();
        hudMode = mode;
        for (int tick : {0, 45}) {
            frameCount = tick;  // the picture turns with the frame counter
            frame();
            // Untextured and unlit: the cube is plain white wherever it lies.
            EXPECT_EQ(closeTo(at(503, 440), 255, 255, 255, 1), mode == 0);
            EXPECT_FALSE(closeTo(at(620, 440), 255, 255, 255, 1));
        }
    }
}

}  // namespace
