// A recording begun five seconds into a real match, played with --replay in
// a window: the picture is the match's level, not the menu a playback that
// missed the mission start would show.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/render/xvfb_display.h"
#include "tests/support/game_process.h"

namespace fs = std::filesystem;

namespace {

// The picture a --screenshot run wrote, as RGB rows.
bool readRgbPng(const fs::path& path, std::vector<uint8_t>& rgb) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_read_info(png, info);
        if (png_get_image_width(png, info) == 640 && png_get_image_height(png, info) == 480 &&
            png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8) {
            rgb.assign(640 * 480 * 3, 0);
            for (int y = 0; y < 480; y++) png_read_row(png, &rgb[(size_t)y * 640 * 3], nullptr);
            ok = true;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return ok;
}

// How bright the middle of the picture is, 0..255: the level's walls, floor
// and sky against the menu's faint title on black.
double brightnessInTheMiddle(const std::vector<uint8_t>& rgb) {
    double sum = 0;
    for (int y = 120; y < 400; y++)
        for (int x = 0; x < 640; x++) {
            const uint8_t* p = &rgb[((size_t)y * 640 + x) * 3];
            sum += (p[0] + p[1] + p[2]) / 3.0;
        }
    return sum / (280.0 * 640.0);
}

class ReplayPicture : public ::testing::Test {
protected:
    fs::path base;
    std::vector<GameProcess> games;
    void SetUp() override {
        if (!fs::exists(fs::path(KORVANE_BINARY_DIR) / "korvane")) GTEST_SKIP() << "no korvane program";
        ASSERT_TRUE(ensureXDisplay());
        base = fs::temp_directory_path() / ("korvane_replay_picture_" + std::to_string(getpid()));
    }
    void TearDown() override {
        for (GameProcess& g : games) stopGame(g);
        if (!HasFailure() && !base.empty()) fs::remove_all(base);
    }
};

TEST_F(ReplayPicture, ARecordingBegunInAMatchShowsTheLevel) {
    int port = freeLoopbackPort();
    ASSERT_NE(port, 0);
    std::string portText = std::to_string(port);
    ASSERT_FALSE(makeRunDir(base / "host").empty());
    games.push_back(startGame(base / "host", {"--dedicated", "--port", portText, "--time-limit", "60"}));
    ASSERT_TRUE(waitForOutput(games[0], "start server!")) << gameOutput(games[0]);
    for (const char* name : {"alpha", "bravo"}) {
        fs::path dir = makeRunDir(base / name);
        games.push_back(startGame(dir, {"--headless", "--join", "127.0.0.1", "--port", portText, "--simple-bot",
                                        "--name", name}));
        ASSERT_TRUE(waitForOutput(games[0], std::string(name) + " join")) << gameOutput(games[0]);
    }
    GameProcess& host = games[0];
    typeLine(host, "start 0");
    ASSERT_TRUE(waitForOutput(host, "START - ")) << gameOutput(host);
    usleep(5000000);
    typeLine(host, "rec");
    ASSERT_TRUE(waitForOutput(host, "record start"));
    usleep(3000000);
    typeLine(host, "rec");
    ASSERT_TRUE(waitForOutput(host, "record end")) << gameOutput(host);
    typeLine(host, "quit");
    EXPECT_EQ(waitForExit(host), 0);
    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(base / "host" / "replays")) kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u);

    fs::path viewerDir = makeRunDir(base / "viewer");
    ASSERT_FALSE(viewerDir.empty());
    fs::create_directories(viewerDir / "replays");
    fs::copy_file(kept[0], viewerDir / "replays" / kept[0].filename());
    {
        std::ofstream empty(viewerDir / "replays" / "nothing.dat", std::ios::binary);
        const uint8_t record[7 + 6] = {0x88, 0x13, 0, 0, 6, 0, 5, 'h', 'e', 'l', 'l', 'o'};
        empty.write((const char*)record, sizeof record);  // a chat line at 5 s, no match
    }
    std::vector<uint8_t> match, menu;
    std::string file = "replays/" + kept[0].filename().string();
    for (auto [name, out] : {std::pair{file, &match}, std::pair{std::string("replays/nothing.dat"), &menu}}) {
        games.push_back(startGame(viewerDir, {"--replay", name, "--screenshot", "90:picture.png"}, {},
                                  {"SDL_AUDIODRIVER=dummy"}));
        EXPECT_EQ(waitForExit(games.back(), 30000), 0) << gameErrors(games.back());
        ASSERT_TRUE(readRgbPng(viewerDir / "picture.png", *out)) << name;
        fs::remove(viewerDir / "picture.png");
    }
    EXPECT_GT(brightnessInTheMiddle(match), brightnessInTheMiddle(menu) + 40)
        << brightnessInTheMiddle(match) << " against the menu's " << brightnessInTheMiddle(menu);
}

}  // namespace
