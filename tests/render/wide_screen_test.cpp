// Full screen on a wide display: the picture fills the whole screen at the
// display's own shape (no bars), the 3D view sees more to the sides at the
// same upright angle, and the HUD's side pieces keep to the corners. A
// built-in mission of the generated data, on an X server of 1280 x 720 of
// this test's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/room_hooks.h"
#include "front/window_hooks.h"
#include "common/game_state.h"
#include "common/png_file.h"
#include "common/units.h"
#include "hud/frame.h"
#include "render/device.h"
#include "render/renderer.h"
#include "render/screenshot.h"
#include "sim/cameras.h"
#include "sim/human.h"
#include "sim/mission_start.h"
#include "window/window.h"
#include "world/briefing.h"
#include "xvfb_display.h"

namespace {

constexpr int screenW = 1280, screenH = 720;
std::vector<uint8_t> picture(screenW* screenH * 4);

class WideScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(startOwnXServerOfSize(screenW, screenH));
        ASSERT_EQ(chdir(KORVANE_RUN_DIR), 0);
        connectRoomHooks();
        connectWindowHooks();
        ASSERT_TRUE(platformStart(false));
        ASSERT_TRUE(createMainWindow(true, 1));
        setAssumeForeground(true);
        ASSERT_TRUE(createRenderer());
        ASSERT_TRUE(loadModels());
        // A window made full screen on a server without a window manager
        // takes a moment to have the screen's size.
        for (int i = 0; i < 20; i++) {
            while (pumpWindowEvent()) {
            }
            drawFrame();
            usleep(20000);
        }
    }
    static void TearDownTestSuite() {
        releaseModels();
        releaseRenderer();
        platformStop();
        stopOwnXServer();
    }
    void SetUp() override {
        netRole = RoleClient;
        currentMission = 0;
        loadBriefing();
        startMission();
        gameState = Playing;
        stateCounter = 255;
        firstPersonView = 1;
        localSlot = -1;
        for (int i = 0; i < humanCount; i++) {
            if (humans[i].state == Empty) continue;
            if (localSlot < 0)
                localSlot = i;
            else
                humans[i].state = Empty;
        }
        ASSERT_GE(localSlot, 0);
        Human& me = humans[localSlot];
        me.yaw = 0.0f;
        me.pitch = 0.0f;
        followCamera();
    }
    // A frame as it lands in the window; false when the picture is not the screen's size.
    static bool frame() {
        capturePicture(picture.data());
        drawFrame();
        // RENDER_TEST_DUMP=dir keeps each picture for a look.
        if (const char* dir = getenv("RENDER_TEST_DUMP")) {
            std::string path = std::string(dir) + "/wide_" +
                               testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                               std::to_string(hudMode) + ".png";
            writePng(path.c_str(), picture.data(), screenW, screenH, 4);
        }
        return picturePixelWidth() == screenW && picturePixelHeight() == screenH;
    }
    static int differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int x1, int y1, int x2,
                         int y2) {
        int n = 0;
        for (int y = y1; y < y2; y++)
            for (int x = x1; x < x2; x++) {
                const uint8_t *p = &a[((size_t)y * screenW + x) * 4], *q = &b[((size_t)y * screenW + x) * 4];
                n += abs(p[0] - q[0]) + abs(p[1] - q[1]) + abs(p[2] - q[2]) > 30;
            }
        return n;
    }
};

TEST_F(WideScreen, ThePictureFillsTheScreenWithoutBars) {
    hudMode = 2;
    ASSERT_TRUE(frame()) << picturePixelWidth() << " x " << picturePixelHeight();
    EXPECT_NEAR(screenUnitsWide(), 480.0f * screenW / screenH, 0.01f);
    // The sky reaches the leftmost and rightmost columns, as in the middle:
    // no bars beside the picture.
    int lit = 0, middle = 0;
    for (int y = 0; y < 300; y++) {
        for (int x : {0, 1, screenW - 2, screenW - 1}) {
            const uint8_t* p = &picture[((size_t)y * screenW + x) * 4];
            lit += p[0] + p[1] + p[2] > 60;
        }
        const uint8_t* p = &picture[((size_t)y * screenW + screenW / 2) * 4];
        middle += p[0] + p[1] + p[2] > 60;
    }
    EXPECT_GT(middle, 250) << "the sky is dark in the middle: the test's view has changed";
    EXPECT_GT(lit, 4 * 250) << "the picture's sides are dark";
}

TEST_F(WideScreen, TheViewSeesMoreToTheSidesAtTheSameUprightAngle) {
    hudMode = 2;
    int other = (localSlot + 1) % humanCount;
    ASSERT_TRUE(frame());
    std::vector<uint8_t> without = picture;
    // A human 44 degrees to the right of the view: outside a 4:3 picture of
    // this upright angle (40.3 degrees to its side), inside a 16:9 one (48.5).
    const Human& me = humans[localSlot];
    Human& h = humans[other];
    h = me;
    h.controller = -1;
    float angle = 44.0f * kPi / 180.0f;
    h.x = me.x + 3.0f * sinf(angle);
    h.z = me.z + 3.0f * cosf(angle);
    ASSERT_TRUE(frame());
    EXPECT_GT(differing(picture, without, screenW * 7 / 8, 0, screenW, screenH), 200)
        << "the human at the side is not in the picture";
    EXPECT_EQ(differing(picture, without, 0, 0, screenW / 2, screenH), 0);
    h.state = Empty;
}

TEST_F(WideScreen, TheHudsSidePiecesKeepToTheCorners) {
    hudMode = 2;
    ASSERT_TRUE(frame());
    std::vector<uint8_t> bare = picture;
    hudMode = 0;
    ASSERT_TRUE(frame());
    // The panel's left half starts 15 units from the left edge, its right
    // half ends at the right edge; between them the bottom shows only the scene.
    float unit = (float)screenH / 480.0f;
    int bottom = (int)(375 * unit);
    EXPECT_GT(differing(picture, bare, 0, bottom, (int)(60 * unit), screenH), 300) << "no panel at the left corner";
    EXPECT_GT(differing(picture, bare, screenW - (int)(60 * unit), bottom, screenW, screenH), 300)
        << "no panel at the right corner";
    int leftEnd = (int)((15 + 9 * 32 + 4) * unit), rightStart = screenW - (int)((640 - 385 + 4) * unit);
    ASSERT_LT(leftEnd, rightStart);
    EXPECT_EQ(differing(picture, bare, leftEnd, bottom, rightStart, screenH), 0) << "a piece left in the middle";
}

}  // namespace
