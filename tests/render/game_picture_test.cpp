// Pictures taken by the real program (--screenshot) on the X server: the
// waiting screen of a client with no host, the host's mission menu, and a
// client in a running match against a dedicated host and a bot. Each picture
// is checked where the screens put things, never pixel for pixel.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "render/draw_2d.h"
#include "render/image_files.h"
#include "world/mission_table.h"
#include "tests/render/xvfb_display.h"
#include "tests/support/game_process.h"
#include "tests/support/png_picture.h"

namespace {

struct Rgb {
    int r, g, b;
};

struct Picture : RgbPicture {
    Rgb at(int x, int y) const {
        const uint8_t* p = &rgb[((size_t)y * width + x) * 3];
        return Rgb{p[0], p[1], p[2]};
    }
};

bool near(Rgb c, int r, int g, int b, int tolerance) {
    return abs(c.r - r) <= tolerance && abs(c.g - g) <= tolerance && abs(c.b - b) <= tolerance;
}

// Alpha of the atlas at texture coordinate (u, v), filtered as the device does.
float sampleAlpha(const Image& image, float u, float v) {
    float x = u * (float)image.width - 0.5f, y = v * (float)image.height - 0.5f;
    int x0 = (int)floorf(x), y0 = (int)floorf(y);
    float fx = x - (float)x0, fy = y - (float)y0;
    auto alpha = [&](int px, int py) {
        px = std::clamp(px, 0, image.width - 1);
        py = std::clamp(py, 0, image.height - 1);
        return (float)image.pixels[((size_t)py * image.width + px) * 4 + 3] / 255.0f;
    };
    float top = alpha(x0, y0) * (1 - fx) + alpha(x0 + 1, y0) * fx;
    float bottom = alpha(x0, y0 + 1) * (1 - fx) + alpha(x0 + 1, y0 + 1) * fx;
    return top * (1 - fy) + bottom * fy;
}

class GamePicture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(startOwnXServer()) << "no Xvfb to start"; }

    void SetUp() override {
        dir = freshRunDir("korvane_picture").string();
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        for (GameProcess& p : others) stopGame(p, SIGTERM, 5000);
    }

    // Runs the windowed program until it has written its picture.
    void takePicture(const std::vector<std::string>& args, int tick, Picture& out) {
        std::vector<std::string> all = args;
        all.push_back("--screenshot");
        all.push_back(std::to_string(tick) + ":shot.png");
        GameProcess p = startGame(dir, all, {"window.log", "window.log"}, {"SDL_AUDIODRIVER=dummy"});
        windowPid = p.pid;
        afterStart();
        waitForExit(p, 60000);
        ASSERT_TRUE(readRgbPng(dir + "/shot.png", out)) << readText(dir + "/window.log");
        ASSERT_EQ(out.width, 640);
        ASSERT_EQ(out.height, 480);
        if (const char* keep = getenv("RENDER_TEST_DUMP")) {
            std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
            for (char& c : name)
                if (c == '/') c = '_';
            std::string cmd = "cp " + dir + "/shot.png " + keep + "/" + name + ".png";
            if (system(cmd.c_str()) != 0) fprintf(stderr, "could not keep the picture\n");
        }
    }
    virtual void afterStart() {}

    std::string dir;
    pid_t windowPid = -1;
    std::vector<GameProcess> others;
};

// Rows of the message log are 18 pixels apart from y = 10, glyphs 14 wide from x = 10.
TEST_F(GamePicture, ClientWithoutHostWaitsWithConnectingInTheLog) {
    Picture pic;
    takePicture({"--join", "127.0.0.1", "--port", std::to_string(freeLoopbackPort())}, 40, pic);
    const Rgb orange = {255, 128, 0};
    int firstRow = -1, lastX = -1, firstX = 640;
    for (int row = 0; row < 10 && firstRow < 0; row++) {
        for (int y = 10 + 18 * row; y < 28 + 18 * row; y++)
            for (int x = 0; x < 640; x++)
                if (near(pic.at(x, y), orange.r, orange.g, orange.b, 40)) {
                    firstRow = row;
                    lastX = std::max(lastX, x);
                    firstX = std::min(firstX, x);
                }
    }
    ASSERT_GE(firstRow, 0) << "no log text in the picture";
    // "connecting..." is the oldest line: 13 glyphs ending at 10 + 13 x 14.
    EXPECT_GE(firstX, 10);
    EXPECT_LT(firstX, 24);
    EXPECT_GT(lastX, 10 + 12 * 14);
    EXPECT_LE(lastX, 10 + 13 * 14);
    // A line or two at most: the oldest sits in one of the last two rows.
    EXPECT_GE(firstRow, 8);
    // Nothing but the log on the clear colour.
    int other = 0;
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            Rgb c = pic.at(x, y);
            bool text = y >= 10 + 18 * firstRow && x < 400 && c.r >= c.g && c.g >= c.b;
            if (!text && !near(c, 15, 15, 15, 2)) other++;
        }
    EXPECT_EQ(other, 0);
}

// The window at scale 1, at scale 2, and full screen on the 1024 x 768
// server (4:3, so the picture fills it at 1.6): the picture stays 640 x 480
// and the pointer, put where the second mission row lands in the window,
// maps back onto that row.
struct WindowCase {
    const char* what;
    std::vector<std::string> args;
    bool fullScreen;
    int pointerX, pointerY;  // window pixels over picture pixel (300, 292)
};

class MenuPicture : public GamePicture, public ::testing::WithParamInterface<WindowCase> {
protected:
    void afterStart() override {
        std::string search = "timeout 10 xdotool search --onlyvisible --pid " + std::to_string(windowPid) +
                             " --name '^Korvane$'";
        std::string move = " mousemove --window %1 " + std::to_string(GetParam().pointerX) + " " +
                           std::to_string(GetParam().pointerY) + " >/dev/null 2>&1";
        for (int i = 0; i < 100; i++) {
            if (system((search + " >/dev/null 2>&1").c_str()) == 0) {
                // A full-screen window may still be growing: give it a moment.
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                movedPointer = system((search + move).c_str()) == 0;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    bool movedPointer = false;
};

struct Counts {
    int hover, plain, white;
};

Counts countColours(const Picture& pic, int x1, int y1, int x2, int y2) {
    Counts n{0, 0, 0};
    for (int y = y1; y < y2; y++)
        for (int x = x1; x < x2; x++) {
            Rgb c = pic.at(x, y);
            if (near(c, 255, 140, 140, 20)) n.hover++;
            if (near(c, 140, 140, 255, 20)) n.plain++;
            if (near(c, 255, 255, 255, 12)) n.white++;
        }
    return n;
}

TEST_P(MenuPicture, HostMenuRowsTakeTheirColoursAndTheRowUnderThePointerStandsOut) {
    if (system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xdotool is not installed";
    if (GetParam().fullScreen) {
        std::string cmd = std::string(KORVANE_BINARY_DIR "/korvane-config set full-screen on ") + dir + "/config.dat";
        ASSERT_EQ(system((cmd + " >/dev/null").c_str()), 0);
    }
    std::vector<std::string> args = {"--host", "--port", std::to_string(freeLoopbackPort())};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    Picture pic;
    takePicture(args, 150, pic);
    ASSERT_TRUE(movedPointer) << "the window never appeared";
    // The cursor cross through (300, 292): red over whatever is behind it.
    for (Rgb c : {pic.at(300, 150), pic.at(600, 292), pic.at(100, 292)}) {
        EXPECT_GT(c.r, 150);
        EXPECT_LT(c.g, c.r - 100);
    }
    // Six rows of missions 0..5 at (280, 250 + 30 i), glyphs 20 x 25.
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE("row " + std::to_string(i));
        int width = 20 * (int)strlen(missionTable[i].shortName);
        Counts n = countColours(pic, 280, 250 + 30 * i, 280 + width, 275 + 30 * i);
        if (i == 1) {
            EXPECT_GT(n.hover, 40);
            EXPECT_LT(n.plain, 3);
        } else {
            EXPECT_GT(n.plain, 40);
            EXPECT_LT(n.hover, 3);
        }
    }
    // First page: no UP button; the DOWN button raised (drawn 2 up and left), white.
    EXPECT_LT(countColours(pic, 279, 219, 480, 244).white, 3);
    EXPECT_GT(countColours(pic, 279, 429, 480, 454).white, 40);
    // "VAVIZIrora" at (445, 20), glyphs 18 x 28, in 0xFFFF0078 over its shadow.
    int pink = 0;
    for (int y = 20; y < 48; y++)
        for (int x = 445; x < 445 + 18 * 10; x++) pink += near(pic.at(x, y), 255, 0, 120, 12);
    EXPECT_GT(pink, 60);
}

INSTANTIATE_TEST_SUITE_P(Windows, MenuPicture,
                         ::testing::Values(WindowCase{"Window", {}, false, 300, 292},
                                           WindowCase{"Scale2", {"--scale", "2"}, false, 600, 584},
                                           WindowCase{"FullScreen", {}, true, 480, 468}),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.what; });

class MatchPicture : public GamePicture {
protected:
    void startHostAndBot(int port) {
        others.push_back(startGame(dir, {"--dedicated", "--port", std::to_string(port), "--mission", "0",
                                         "--time-limit", "60"},
                                   {"host.log", "host.log"}, {"SDL_AUDIODRIVER=dummy"}));
        // A bot that knocks before the host listens is refused and ends.
        ASSERT_TRUE(waitForOutput(others.back(), "start server!\n", 1, 10000)) << readText(dir + "/host.log");
        others.push_back(startGame(dir, {"--headless", "--join", "127.0.0.1", "--port", std::to_string(port),
                                         "--simple-bot", "--name", "B"},
                                   {"bot.log", "bot.log"}, {"SDL_AUDIODRIVER=dummy"}));
    }
};

TEST_F(MatchPicture, ClientInAMatchSeesTheLevelPanelAndCrosshair) {
    int port = freeLoopbackPort();
    ASSERT_NO_FATAL_FAILURE(startHostAndBot(port));
    Picture pic;
    takePicture({"--join", "127.0.0.1", "--port", std::to_string(port), "--name", "Shot"}, 200, pic);
    std::string hostLog = readText(dir + "/host.log");
    ASSERT_NE(hostLog.find("START - BUILDING"), std::string::npos) << "the match never started:\n" << hostLog;

    // The crosshair of the first style: red lines left, above, right and below the centre.
    for (auto p : {std::pair{310, 240}, std::pair{320, 230}, std::pair{330, 240}, std::pair{320, 250}}) {
        Rgb c = pic.at(p.first, p.second);
        EXPECT_TRUE(near(c, 255, 0, 0, 3)) << p.first << "," << p.second << " is " << c.r << " " << c.g << " " << c.b;
    }
    // The level: many colours and none of the clear colour between the log and the panel.
    int clear = 0, distinct = 0;
    static bool seen[32768];
    memset(seen, 0, sizeof seen);
    for (int y = 90; y < 370; y++)
        for (int x = 0; x < 640; x++) {
            Rgb c = pic.at(x, y);
            if (near(c, 15, 15, 15, 1)) clear++;
            int key = (c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3);
            if (!seen[key]) distinct++;
            seen[key] = true;
        }
    EXPECT_LT(clear, 640 * 280 / 100);
    // A textured level shows many shades even when the view is mostly floor.
    EXPECT_GT(distinct, 20);

    // The status panel's first frame row, glyphs B3 B4 x6 B5 at (15, 375), 32 x 32,
    // white at alpha 0x96: each pixel is at least as bright as the white the
    // atlas cell lays over it, whatever lies behind.
    Image atlas{};
    ASSERT_TRUE(loadDdsFile((dir + "/data/char.dds").c_str(), atlas));
    const uint8_t rowGlyphs[8] = {0xB3, 0xB4, 0xB4, 0xB4, 0xB4, 0xB4, 0xB4, 0xB5};
    int lines = 0, darker = 0;
    for (int k = 0; k < 8; k++) {
        float cell[4];
        glyphCell(rowGlyphs[k], cell);
        for (int j = 0; j < 32; j++)
            for (int i = 0; i < 32; i++) {
                // Whole coordinates are pixel corners: the quad covers 32
                // pixels, sampled at their centres.
                float u = cell[0] + (cell[2] - cell[0]) * ((float)i + 0.5f) / 32.0f;
                float v = cell[1] + (cell[3] - cell[1]) * ((float)j + 0.5f) / 32.0f;
                float cover = sampleAlpha(atlas, u, v) * (float)0x96 / 255.0f;
                Rgb c = pic.at(15 + 32 * k + i, 375 + j);
                int value = std::min(c.r, std::min(c.g, c.b));
                if (cover > 0.5f) lines++;
                if (value < (int)(cover * 255.0f) - 8) darker++;
            }
    }
    freeImage(atlas);
    ASSERT_GT(lines, 200) << "the atlas has no solid frame lines in these cells";
    EXPECT_EQ(darker, 0);
}

}  // namespace
