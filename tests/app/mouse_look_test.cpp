// The mouse turns the view by every count it moved, in a window of any scale
// and in full screen: the motion is made by the X server's test extension, as
// a real mouse's would be, and goes through the window, the local input and
// the movement rules of the game. A count lost anywhere on the way (a clamp
// per tick, a warp back to the centre, a dropped repeat, a scale by the
// window's size) shows as a turn short of counts x degrees per count.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/local_input.h"
#include "common/config_image.h"
#include "common/game_state.h"
#include "common/input_state.h"
#include "common/player_settings.h"
#include "front/window_input.h"
#include "sim/humans.h"
#include "tests/render/xvfb_display.h"
#include "tests/sim/test_level.h"
#include "window/window.h"

namespace {

struct WindowCase {
    const char* name;
    bool fullScreen;
    int scale;
};

class MouseLook : public ::testing::TestWithParam<WindowCase> {
protected:
    static void SetUpTestSuite() {
        // The pointer is moved: on a server of its own, away from other tests' windows.
        ASSERT_TRUE(startOwnXServer());
        faker = XOpenDisplay(nullptr);
        ASSERT_NE(faker, nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(faker, &event, &error, &major, &minor)) << "no XTest on the server";
        ASSERT_TRUE(platformStart(false));
    }
    static void TearDownTestSuite() {
        if (faker) XCloseDisplay(faker);
        faker = nullptr;
        platformStop();
        stopOwnXServer();
    }
    void SetUp() override {
        ASSERT_TRUE(createMainWindow(GetParam().fullScreen, GetParam().scale));
        setAssumeForeground(true);
        resetWorld(RoleClient);
        addFloor();
        ASSERT_EQ(placeHuman(0.0f, 0.0f, 0.0f, 0.0f, 0, 0), localSlot);
        // A few ticks for the window to be mapped and the mouse to be held.
        for (int i = 0; i < 10; i++) tick();
    }
    void TearDown() override {
        setMouseCaptured(false);
        destroyMainWindow();
    }

    // One tick's part of the mouse: the window's events, the local input, the turn.
    static void tick() {
        while (pumpWindowEvent()) {
        }
        sampleLocalInput();
        updateHumans();
    }
    // Moves the mouse by (dx, dy) counts and waits until the server has made the move.
    static void move(int dx, int dy) {
        XTestFakeRelativeMotionEvent(faker, dx, dy, CurrentTime);
        XSync(faker, False);
    }
    static void letEventsArrive() { std::this_thread::sleep_for(std::chrono::milliseconds(60)); }
    static double yawDegrees() { return (double)humans[localSlot].yaw * 180.0 / 3.14159265358979323846; }

    static Display* faker;
};

Display* MouseLook::faker = nullptr;

TEST_P(MouseLook, EveryCountTurnsTheViewByTheDegreesPerCount) {
    EXPECT_TRUE(mouseCountsAreRaw()) << "the X server's raw motion was not found";
    for (float degrees : {0.05f, 0.25f, 1.0f}) {
        SCOPED_TRACE(std::to_string(degrees) + " degrees per count");
        mouseDegreesPerCount = degrees;
        updateZoomAndMouseScale();
        tick();

        // One flick of 720 counts within one tick.
        double before = yawDegrees();
        move(720, 0);
        letEventsArrive();
        tick();
        EXPECT_NEAR(yawDegrees() - before, 720.0 * degrees, 0.001);

        // A hundred moves of two counts, all within one tick: each repeats the
        // one before it in the same millisecond.
        before = yawDegrees();
        for (int i = 0; i < 100; i++) move(2, 0);
        letEventsArrive();
        tick();
        EXPECT_NEAR(yawDegrees() - before, 200.0 * degrees, 0.001);

        // The same back again, over ten ticks, ten moves in each.
        before = yawDegrees();
        for (int t = 0; t < 10; t++) {
            for (int i = 0; i < 10; i++) move(-2, 0);
            letEventsArrive();
            tick();
        }
        EXPECT_NEAR(yawDegrees() - before, -200.0 * degrees, 0.001);

        // Nothing moved: nothing turns.
        before = yawDegrees();
        tick();
        EXPECT_EQ(yawDegrees(), before);
    }
}

TEST_P(MouseLook, ForwardLooksUpByTheSameTurnPerCount) {
    mouseDegreesPerCount = 0.1f;
    updateZoomAndMouseScale();
    tick();
    float pitch = humans[localSlot].pitch;
    for (int i = 0; i < 50; i++) move(0, -2);
    letEventsArrive();
    tick();
    EXPECT_NEAR((double)(humans[localSlot].pitch - pitch) * 180.0 / 3.14159265358979323846, 10.0, 0.001);
}

INSTANTIATE_TEST_SUITE_P(Windows, MouseLook,
                         ::testing::Values(WindowCase{"Scale1", false, 1}, WindowCase{"Scale2", false, 2},
                                           WindowCase{"FullScreen", true, 1}),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

}  // namespace
