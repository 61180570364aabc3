// The real program in a real window on an X server of its own: Escape, the
// options screen by keyboard, drawing without the focus. Labelled a display
// test: the GL driver it loads keeps memory until exit and is unloaded before
// the leak check could name it.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/render/xvfb_display.h"
#include "tests/support/game_process.h"
#include "tests/support/poll_until.h"
#include "tests/support/screen_grab.h"

// Yellow text of the message log in the top rows of the picture.
static int yellowLogPixels(const ScreenGrab& g) {
    int n = 0;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 640; x++) {
            int r, gr, b;
            g.at(x, y, &r, &gr, &b);
            if (r > 200 && gr > 200 && b < 80) n++;
        }
    return n;
}

// What a shell command prints.
static std::string commandOutput(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[256];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

static std::string waitForWindow(const GameProcess& r) {
    std::string id;
    for (int i = 0; i < 150 && id.empty(); i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        id = findWindowOf(r.pid, "^Korvane$");
    }
    return id;
}

static bool pressKeys(const std::string& window, const std::string& keys) {
    return system(("timeout 10 xdotool windowfocus --sync " + window + " key --delay 150 " + keys + " >/dev/null 2>&1").c_str()) ==
           0;
}

// On an X server of its own: pressing keys must not reach other tests' windows.
TEST(GameProcess, FirstEscapeAsksAndTheGameGoesOnTheSecondQuits) {
    ASSERT_EQ(system("command -v xdotool >/dev/null"), 0) << "xdotool is not installed";
    ASSERT_TRUE(startOwnXServer());
    std::filesystem::path dir = freshRunDir("korvane_run");
    ASSERT_FALSE(dir.empty());
    GameProcess r = startGame(dir, {"--join", "127.0.0.1", "--port", std::to_string(freeLoopbackPort())}, {},
                              {"SDL_AUDIODRIVER=dummy"});
    // Other tests may have windows on the same display: find ours by its process.
    std::string window = waitForWindow(r);
    ASSERT_FALSE(window.empty()) << "no window appeared";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ScreenGrab before, after;
    ASSERT_TRUE(grabScreen(0, 0, 640, 480, before));
    EXPECT_TRUE(pressKeys(window, "Escape"));
    // Well past the three seconds: the question is in the log and the game runs on.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    EXPECT_FALSE(hasEnded(r)) << gameErrors(r);
    ASSERT_TRUE(grabScreen(0, 0, 640, 480, after));
    EXPECT_EQ(yellowLogPixels(before), 0);
    EXPECT_GT(yellowLogPixels(after), 50) << "no question in the log";
    // The late second press only asked again; two quick ones quit.
    EXPECT_TRUE(pressKeys(window, "Escape Escape"));
    EXPECT_EQ(waitForExit(r, 10000), 0) << gameErrors(r);
    stopOwnXServer();
}

// The options screen in a real window, by keyboard: the sensitivity one step
// up, fire bound to F; both are in config.dat at once, in its 47 bytes.
TEST(GameProcess, OptionsScreenChangesSensitivityAndABindingAndSavesThem) {
    ASSERT_EQ(system("command -v xdotool >/dev/null"), 0) << "xdotool is not installed";
    ASSERT_TRUE(startOwnXServer());
    std::filesystem::path dir = freshRunDir("korvane_run");
    ASSERT_FALSE(dir.empty());
    std::string before = readText(dir / "config.dat");
    ASSERT_EQ(before.size(), 47u);
    GameProcess r = startGame(dir, {"--join", "127.0.0.1", "--port", std::to_string(freeLoopbackPort())}, {},
                              {"SDL_AUDIODRIVER=dummy"});
    std::string window = waitForWindow(r);
    ASSERT_FALSE(window.empty()) << "no window appeared";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(pressKeys(window, "F3 Right"));
    // The screen is up once its title shows in orange at the top left.
    ScreenGrab open;
    auto titlePixels = [&] {
        int title = 0;
        for (int y = 24; y < 40; y++)
            for (int x = 60; x < 144; x++) {
                int red, green, blue;
                open.at(x, y, &red, &green, &blue);
                title += red > 200 && green > 150 && green < 230 && blue < 100;
            }
        return title;
    };
    bool grabbed = false;
    pollUntil(10000, [&] {
        grabbed = grabScreen(0, 0, 640, 480, open);
        return grabbed && titlePixels() > 30;
    });
    ASSERT_TRUE(grabbed);
    // Fire is the last of the eighteen bindings, row 19.
    std::string keys;
    for (int i = 0; i < 19; i++) keys += " Down";
    EXPECT_TRUE(pressKeys(window, keys + " Return f F3"));
    std::string after;
    pollUntil(10000, [&] {
        after = readText(dir / "config.dat");
        return after.size() == 47u && (uint8_t)after[18] == (uint8_t)before[18] + 5 && (uint8_t)after[17] == 32 + 5;
    });
    ASSERT_EQ(after.size(), 47u);
    EXPECT_EQ((uint8_t)after[18], (uint8_t)before[18] + 5) << "sensitivity";
    EXPECT_EQ((uint8_t)after[17], 32 + 5) << "fire is F";
    EXPECT_EQ(after.substr(26), before.substr(26)) << "the name stays";
    EXPECT_NE(readText(dir / "settings.txt").find("volume 100"), std::string::npos);
    // The screen was up: its title in orange at the top left.
    EXPECT_GT(titlePixels(), 30);
    EXPECT_FALSE(hasEnded(r)) << "Escape and F3 in the screen do not quit";
    EXPECT_EQ(stopGame(r), 0);
    stopOwnXServer();
}

// A window without the input focus goes on drawing: the host's waiting
// screen becomes the mission menu once a player has joined.
TEST(GameProcess, WindowWithoutFocusKeepsDrawing) {
    ASSERT_EQ(system("command -v xdotool >/dev/null"), 0) << "xdotool is not installed";
    ASSERT_TRUE(startOwnXServer());
    std::filesystem::path dir = freshRunDir("korvane_run");
    ASSERT_FALSE(dir.empty());
    std::string port = std::to_string(freeLoopbackPort());
    GameProcess host = startGame(dir, {"--host", "--port", port}, {}, {"SDL_AUDIODRIVER=dummy"});
    std::string window = waitForWindow(host);
    ASSERT_FALSE(window.empty()) << "no window appeared";
    ASSERT_TRUE(takeFocusAway());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_NE(focusedWindow(), window) << "the window must be in the background for this test";
    ScreenGrab waiting, menu;
    ASSERT_TRUE(grabScreen(0, 0, 640, 480, waiting));
    GameProcess client = startGame(dir, {"--headless", "--join", "127.0.0.1", "--port", port},
                                   {"client_out.txt", "client_err.txt"});
    EXPECT_TRUE(waitForOutput(client, "connected!\n", 1, 10000)) << gameOutput(client);
    bool grabbed = false;
    pollUntil(10000, [&] {
        grabbed = grabScreen(0, 0, 640, 480, menu);
        return grabbed && differingPixels(waiting, menu) > 5000;
    });
    ASSERT_TRUE(grabbed);
    EXPECT_NE(focusedWindow(), window);
    EXPECT_GT(differingPixels(waiting, menu), 5000) << "the picture did not change";
    EXPECT_EQ(stopGame(client), 0);
    EXPECT_EQ(stopGame(host), 0) << gameErrors(host);
    releaseFocusWindow();
    stopOwnXServer();
}

// The first start (no scale saved) takes the largest window that fits the
// desktop; a saved scale is kept.
TEST(GameProcess, FirstStartTakesTheLargestWindowTheDesktopHasRoomFor) {
    struct Case {
        int screenWidth, screenHeight;
        const char* settings;  // nullptr: no settings.txt
        int width, height;
    } cases[] = {
        {1920, 1080, nullptr, 1280, 960},
        {1920, 1080, "volume 80\n", 1280, 960},
        {1920, 1080, "scale 1\n", 640, 480},
        {2600, 2000, nullptr, 2560, 1920},
        {2000, 2000, nullptr, 1920, 1440},
        {1024, 768, nullptr, 640, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screenWidth) + " x " + std::to_string(c.screenHeight) + ", " +
                     (c.settings ? c.settings : "no settings.txt"));
        ASSERT_TRUE(startOwnXServerOfSize(c.screenWidth, c.screenHeight));
        std::filesystem::path dir = freshRunDir("korvane_run");
        ASSERT_FALSE(dir.empty());
        std::filesystem::remove(dir / "settings.txt");
        if (c.settings) std::ofstream(dir / "settings.txt") << c.settings;
        GameProcess r = startGame(dir, {"--join", "127.0.0.1", "--port", std::to_string(freeLoopbackPort())}, {},
                                  {"SDL_AUDIODRIVER=dummy"});
        std::string window = waitForWindow(r);
        ASSERT_FALSE(window.empty()) << "no window appeared";
        std::string geometry;
        bool sized = pollUntil(10000, [&] {
            geometry = commandOutput("timeout 10 xdotool getwindowgeometry --shell " + window);
            return geometry.find("WIDTH=" + std::to_string(c.width) + "\n") != std::string::npos;
        });
        EXPECT_TRUE(sized) << geometry;
        EXPECT_NE(geometry.find("HEIGHT=" + std::to_string(c.height) + "\n"), std::string::npos) << geometry;
        EXPECT_EQ(stopGame(r), 0);
        stopOwnXServer();
    }
}

