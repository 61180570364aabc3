// The quick drawing order against the plain one, pixel for pixel: the sky
// first and everything in slot order with nothing left out, or what covers
// first, the sky only where nothing covers and hidden effects left out. Fixed
// scenes of the built-in missions from the generated data tree, each with a
// crowd ahead of the eye and effects among it, must come out the same.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/room_hooks.h"
#include "common/game_state.h"
#include "common/input_state.h"
#include "common/player_settings.h"
#include "common/png_file.h"
#include "common/units.h"
#include "front/window_hooks.h"
#include "fx/effect_presets.h"
#include "fx/effects.h"
#include "hud/frame.h"
#include "render/device.h"
#include "render/renderer.h"
#include "render/scene.h"
#include "render/screenshot.h"
#include "sim/cameras.h"
#include "sim/human.h"
#include "sim/mission_start.h"
#include "window/window.h"
#include "world/block_geometry.h"
#include "world/briefing.h"
#include "world/mission_table.h"
#include "xvfb_display.h"

namespace {

uint8_t plainPicture[640 * 480 * 4];
uint8_t quickPicture[640 * 480 * 4];

struct Scene {
    int mission;
    int seat;      // the n-th human the mission start placed is the eye
    float turn;    // added to that human's yaw
    float pitch;
    int scale = 100;  // the render scale, % of the picture
};

class DrawOrder : public ::testing::TestWithParam<Scene> {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(ensureXDisplay()) << "no X server and no Xvfb to start";
        ASSERT_EQ(chdir(KORVANE_RUN_DIR), 0);
        // Mission starts load the level, its textures and the sky, as in the game.
        connectRoomHooks();
        connectWindowHooks();
        ASSERT_TRUE(platformStart(false));
        ASSERT_TRUE(createMainWindow(false, 1));
        ASSERT_TRUE(createRenderer());
        ASSERT_TRUE(loadModels());
    }
    static void TearDownTestSuite() {
        plainDrawOrder = 0;
        releaseModels();
        releaseRenderer();
        platformStop();
    }
};

// The mission's humans stand in two rows ahead of the eye and all effect
// slots are alive among them, of every kind in turn.
void stageScene(const Scene& s) {
    netRole = 1;
    currentMission = s.mission;
    loadBriefing();
    startMission();
    gameState = Playing;
    hudMode = 0;
    stateCounter = 255;
    firstPersonView = 1;
    int eye = -1, seen = 0;
    for (int i = 0; i < humanCount && eye < 0; i++)
        if (humans[i].state != Empty && seen++ == s.seat) eye = i;
    ASSERT_GE(eye, 0) << "mission " << s.mission << " places fewer humans";
    localSlot = eye;
    Human& me = humans[eye];
    float yaw = me.yaw + s.turn;
    cameraX = me.x;
    cameraY = me.y + eyeHeight;
    cameraZ = me.z;
    cameraYaw = yaw;
    cameraPitch = s.pitch;
    int placed = 0;
    for (int i = 0; i < humanCount; i++) {
        Human& h = humans[i];
        if (i == eye || h.state == Empty) continue;
        float across = (float)(placed % 5) * 1.1f - 2.2f, ahead = 2.5f + (float)(placed / 5) * 1.7f;
        h.x = me.x + across * cosf(yaw) + ahead * sinf(yaw);
        h.z = me.z - across * sinf(yaw) + ahead * cosf(yaw);
        h.y = me.y;
        h.state = Ready;
        h.yaw = h.bodyYaw = (float)placed * 0.7f;
        h.animFrame = (uint8_t)(placed * 5 % 21);
        h.weapon[0] = (int8_t)(1 + placed % 20);
        h.activeSlot = 0;
        placed++;
    }
    clearEffects();
    for (int k = 0; effects[effectCount - 1].life == 0 && k < 4 * effectCount; k++) {
        float across = (float)(k % 9) * 0.5f - 2.0f, ahead = 1.5f + (float)(k % 7) * 0.9f;
        Vec3 at = {me.x + across * cosf(yaw) + ahead * sinf(yaw), me.y + 0.8f + (float)(k % 4) * 0.3f,
                   me.z - across * sinf(yaw) + ahead * cosf(yaw)};
        Vec3 step = {0, 0, 0.25f};
        switch (k % 6) {
        case 0: spawnBloodSpray(at, step, 0.03f); break;
        case 1: spawnHitPuff(at, step); break;
        case 2: spawnWallDust(at, step); break;
        case 3: spawnMuzzleFlash(at, 30, false); break;
        case 4: spawnGunSmoke(at, step, 30); break;
        default: spawnImpactPuffs(at, step); break;
        }
    }
}

void drawInto(uint8_t* picture) {
    capturePicture(picture);
    drawFrame();
}

// The first frame of a mission or of a new drawing shades more than the
// next: a frame to settle, then the frame whose shaded pixels are counted
// (false in *counting when the driver keeps no count).
uint64_t settledFrame(uint8_t* picture, bool* counting) {
    drawInto(picture);
    *counting = startCountingShadedPixels() && *counting;
    drawInto(picture);
    return stopCountingShadedPixels();
}

TEST_P(DrawOrder, QuickOrderDrawsThePlainOrdersPicture) {
    const Scene& s = GetParam();
    ASSERT_LT(s.mission, missionCount);
    stageScene(s);
    if (HasFatalFailure()) return;
    renderScale = s.scale;
    plainDrawOrder = 1;
    bool counting = true;
    uint64_t plainShaded = settledFrame(plainPicture, &counting);
    plainDrawOrder = 0;
    counting = startCountingShadedPixels() && counting;
    drawInto(quickPicture);
    uint64_t quickShaded = stopCountingShadedPixels();
    int differing = 0, firstX = -1, firstY = -1;
    char colours[64] = "";
    for (int i = 0; i < 640 * 480; i++) {
        if (memcmp(plainPicture + i * 4, quickPicture + i * 4, 3) == 0) continue;
        if (differing++ == 0) {
            firstX = i % 640;
            firstY = i / 640;
            const uint8_t *p = plainPicture + i * 4, *q = quickPicture + i * 4;
            snprintf(colours, sizeof colours, "%d %d %d against %d %d %d", p[0], p[1], p[2], q[0], q[1], q[2]);
        }
    }
    if (differing != 0 && getenv("RENDER_TEST_DUMP")) {
        std::string base = std::string(getenv("RENDER_TEST_DUMP")) + "/order_" + std::to_string(s.mission) + "_" +
                           std::to_string(s.seat);
        writePng((base + "_plain.png").c_str(), plainPicture, 640, 480, 4);
        writePng((base + "_quick.png").c_str(), quickPicture, 640, 480, 4);
    }
    EXPECT_EQ(differing, 0) << "mission " << s.mission << ": first difference at (" << firstX << ", " << firstY
                            << "): " << colours;
    // The quick order did leave something out (the sky where the level and
    // the crowd cover it, sprites or parts of them behind cover), where the
    // driver counts the pixels it shades.
    if (counting) {
        EXPECT_LT(quickShaded, plainShaded) << "mission " << s.mission;
    }
    // The scene is not empty: the level or the crowd shows beyond the clear colour.
    int drawn = 0;
    for (int i = 0; i < 640 * 480; i++)
        if (quickPicture[i * 4] != 0x0F || quickPicture[i * 4 + 1] != 0x0F || quickPicture[i * 4 + 2] != 0x0F) drawn++;
    EXPECT_GT(drawn, 640 * 480 / 4);
    renderScale = 100;
}

// Missions with and without a sky, looking ahead, aside, up and down.
INSTANTIATE_TEST_SUITE_P(Missions, DrawOrder,
                         ::testing::Values(Scene{0, 0, 0.0f, 0.0f}, Scene{1, 1, 1.6f, 0.3f}, Scene{3, 2, 3.1f, -0.2f},
                                           Scene{5, 0, 0.8f, 0.5f}, Scene{8, 3, -1.2f, 0.1f},
                                           Scene{11, 0, 0.0f, 0.0f}, Scene{11, 4, 2.4f, 0.6f},
                                           Scene{12, 1, -2.0f, -0.4f}, Scene{11, 0, 0.0f, 0.0f, 50},
                                           Scene{3, 2, 3.1f, -0.2f, 75}, Scene{0, 0, 0.0f, 0.0f, 50}));

class SceneScale : public DrawOrder {};

// Mean difference of the red, green and blue of the pixels x1 <= x < x2,
// y1 <= y < y2 of two pictures.
double meanDifference(const uint8_t* a, const uint8_t* b, int x1, int y1, int x2, int y2) {
    double sum = 0;
    for (int y = y1; y < y2; y++)
        for (int x = x1; x < x2; x++)
            for (int c = 0; c < 3; c++) sum += abs((int)a[(y * 640 + x) * 4 + c] - (int)b[(y * 640 + x) * 4 + c]);
    return sum / (3.0 * (x2 - x1) * (y2 - y1));
}

// The scene drawn at half the picture's size and scaled up over it is the
// same picture, softer, edges included, and the driver shades fewer pixels.
TEST_F(SceneScale, HalfSizeSceneIsTheSamePictureForFewerPixels) {
    stageScene(Scene{11, 0, 0.0f, 0.0f});
    if (HasFatalFailure()) return;
    bool counting = true;
    renderScale = 100;
    uint64_t full = settledFrame(plainPicture, &counting);
    renderScale = 50;
    uint64_t half = settledFrame(quickPicture, &counting);
    renderScale = 100;
    double whole = meanDifference(plainPicture, quickPicture, 0, 0, 640, 480);
    // The outermost column and row: scaling must not reach past the scene's edge.
    double right = meanDifference(plainPicture, quickPicture, 639, 0, 640, 480);
    double top = meanDifference(plainPicture, quickPicture, 0, 0, 640, 1);
    EXPECT_GT(whole, 0.0) << "drawn at full size after all";
    EXPECT_LT(whole, 8.0);
    EXPECT_LT(right, whole + 2.0);
    EXPECT_LT(top, whole + 2.0);
    if (counting) {
        EXPECT_LT((double)half, 0.8 * (double)full);
    }
}

}  // namespace

namespace {

uint8_t largePicture[1280 * 960 * 4];

// Waits until the window's drawable has the size asked for.
bool windowReaches(int width, int height) {
    for (int i = 0; i < 200; i++) {
        while (pumpWindowEvent()) {
        }
        int w = 0, h = 0;
        drawableSize(&w, &h);
        if (w == width && h == height) return true;
        usleep(10000);
    }
    return false;
}

class LargeWindow : public DrawOrder {
protected:
    void TearDown() override {
        setWindowScale(1);
        windowReaches(640, 480);
    }
};

// A match frame with its HUD drawn in a 1280 x 960 window is the 640 x 480
// frame scaled up, sharper, edges included: the scene, the text and the 2D
// pieces all land where they land at 640 x 480. It is drawn at its own
// size: the driver shades about four times the pixels.
TEST_F(LargeWindow, FrameAtTwiceTheSizeIsTheSmallFrameScaledUp) {
    stageScene(Scene{11, 0, 0.0f, 0.0f});
    if (HasFatalFailure()) return;
    // Lines and the weapon pictures of the HUD, and text over the scene.
    humans[localSlot].weapon[0] = 1;
    humans[localSlot].activeSlot = 0;
    renderScale = 100;
    bool counting = true;
    uint64_t small = settledFrame(plainPicture, &counting);
    setWindowScale(2);
    ASSERT_TRUE(windowReaches(1280, 960));
    uint64_t large = settledFrame(largePicture, &counting);
    ASSERT_EQ(picturePixelWidth(), 1280);
    ASSERT_EQ(picturePixelHeight(), 960);
    // The small picture scaled up, each of its pixels over four.
    auto difference = [&](int x1, int y1, int x2, int y2) {
        double sum = 0;
        for (int y = y1; y < y2; y++)
            for (int x = x1; x < x2; x++)
                for (int c = 0; c < 3; c++)
                    sum += abs((int)largePicture[((size_t)y * 1280 + x) * 4 + c] -
                               (int)plainPicture[((size_t)(y / 2) * 640 + x / 2) * 4 + c]);
        return sum / (3.0 * (x2 - x1) * (y2 - y1));
    };
    double whole = difference(0, 0, 1280, 960);
    EXPECT_LT(whole, 6.0);
    // The outermost rows and columns, and the HUD's band at the bottom.
    EXPECT_LT(difference(0, 0, 1280, 2), whole + 4.0);
    EXPECT_LT(difference(0, 958, 1280, 960), whole + 4.0);
    EXPECT_LT(difference(0, 0, 2, 960), whole + 4.0);
    EXPECT_LT(difference(1278, 0, 1280, 960), whole + 4.0);
    EXPECT_LT(difference(0, 740, 1280, 960), whole + 4.0);
    if (counting) {
        EXPECT_GT((double)large, 3.0 * (double)small);
    }
    printf("mean difference %.2f, shaded pixels %.2f x\n", whole, small ? (double)large / (double)small : 0.0);
}

}  // namespace

namespace {

class WarmUp : public DrawOrder {};

// Warming the driver up leaves nothing behind: a frame drawn after it is the
// frame drawn before it, pixel for pixel, at full size and with a scene
// picture of its own.
TEST_F(WarmUp, LeavesTheNextFrameAsItWas) {
    stageScene(Scene{3, 2, 3.1f, -0.2f});
    if (HasFatalFailure()) return;
    for (int scale : {100, 75}) {
        renderScale = scale;
        bool counting = false;
        settledFrame(plainPicture, &counting);
        warmUpDrawStates();
        drawInto(quickPicture);
        int differing = 0;
        for (int i = 0; i < 640 * 480; i++) differing += memcmp(plainPicture + i * 4, quickPicture + i * 4, 3) != 0;
        EXPECT_EQ(differing, 0) << "render scale " << scale;
    }
    renderScale = 100;
}

}  // namespace
