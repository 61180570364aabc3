// A recording begun five seconds into a real match, played with --replay in
// a window: the picture is the match's level, not the menu a playback that
// missed the mission start would show.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/render/xvfb_display.h"
#include "tests/support/bot_match.h"
#include "tests/support/game_process.h"
#include "tests/support/png_picture.h"

namespace fs = std::filesystem;

namespace {

// How bright the middle of the picture is, 0..255: the level's walls, floor
// and sky against the menu's faint title on black.
double brightnessInTheMiddle(const RgbPicture& picture) {
    double sum = 0;
    for (int y = 120; y < 400; y++)
        for (int x = 0; x < 640; x++) {
            const uint8_t* p = &picture.rgb[((size_t)y * 640 + x) * 3];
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
    fs::path kept;
    std::string recorded = recordThreeSecondsOfAMatch(games, base, {"--time-limit", "60"}, &kept);
    ASSERT_EQ(recorded, "");

    fs::path viewerDir = makeRunDir(base / "viewer");
    ASSERT_FALSE(viewerDir.empty());
    fs::create_directories(viewerDir / "replays");
    fs::copy_file(kept, viewerDir / "replays" / kept.filename());
    {
        std::ofstream empty(viewerDir / "replays" / "nothing.dat", std::ios::binary);
        const uint8_t record[7 + 6] = {0x88, 0x13, 0, 0, 6, 0, 5, 'h', 'e', 'l', 'l', 'o'};
        empty.write((const char*)record, sizeof record);  // a chat line at 5 s, no match
    }
    RgbPicture match, menu;
    std::string file = "replays/" + kept.filename().string();
    for (auto [name, out] : {std::pair{file, &match}, std::pair{std::string("replays/nothing.dat"), &menu}}) {
        games.push_back(startGame(viewerDir, {"--replay", name, "--screenshot", "90:picture.png"}, {},
                                  {"SDL_AUDIODRIVER=dummy"}));
        EXPECT_EQ(waitForExit(games.back(), 30000), 0) << gameErrors(games.back());
        ASSERT_TRUE(readRgbPng(viewerDir / "picture.png", *out)) << name;
        ASSERT_EQ(out->width, 640) << name;
        ASSERT_EQ(out->height, 480) << name;
        fs::remove(viewerDir / "picture.png");
    }
    EXPECT_GT(brightnessInTheMiddle(match), brightnessInTheMiddle(menu) + 40)
        << brightnessInTheMiddle(match) << " against the menu's " << brightnessInTheMiddle(menu);
}

}  // namespace
