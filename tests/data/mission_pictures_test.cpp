// korvane_mappic on real missions: a picture for each storey, named after the
// mission, none of them blank, and different storeys drawn differently.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/game_process.h"
#include "tests/support/png_picture.h"
#include "world/mission_table.h"

namespace fs = std::filesystem;

namespace {

// The plan above the legend strip (62 rows).
constexpr int legendRows = 62;
constexpr uint32_t backgroundColour = 0x141418;  // outside the level

// Colours of the plan's pixels, by how many pixels have them; the outside of
// the level left out.
std::map<uint32_t, int> planColours(const RgbPicture& pic) {
    std::map<uint32_t, int> count;
    for (int y = 0; y < pic.height - legendRows; y++)
        for (int x = 0; x < pic.width; x++) {
            const uint8_t* p = &pic.rgb[((size_t)y * pic.width + x) * 3];
            uint32_t c = (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
            if (c != backgroundColour) count[c]++;
        }
    return count;
}

class MissionPictures : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        if (!fs::exists(KORVANE_MAPPIC)) GTEST_SKIP() << "no korvane_mappic";
        dir = freshTempDir("korvane_pictures");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        if (!HasFailure() && !dir.empty()) fs::remove_all(dir);
    }
    // Runs a tool and returns its standard output; the exit code must be 0.
    std::string run(const std::vector<std::string>& argv) {
        GameProcess p = startProcess(argv, dir, {"out.txt", "err.txt"});
        EXPECT_EQ(waitForExit(p, 30000), 0) << gameOutput(p) << gameErrors(p);
        return gameOutput(p);
    }
};

TEST_F(MissionPictures, EveryStoreyOfEveryBuiltInMissionIsDrawnAndNoneIsBlank) {
    int pictures = 0;
    for (int m = 0; m < builtInMissionCount; m++) {
        std::string mission = std::string(KORVANE_RUN_DIR) + (builtInMissions[m].directory + 1);  // "./data/x/" -> "/data/x/"
        SCOPED_TRACE(mission);
        std::vector<std::string> written = outputLines(run({KORVANE_MAPPIC, mission, dir.string()}));
        ASSERT_GE(written.size(), 1u);
        for (size_t k = 0; k < written.size(); k++) {
            SCOPED_TRACE(written[k]);
            EXPECT_EQ(written[k].substr(written[k].size() - 11), "-floor" + std::to_string(k + 1) + ".png");
            RgbPicture pic;
            ASSERT_TRUE(readRgbPng(written[k], pic));
            std::map<uint32_t, int> colours = planColours(pic);
            int total = 0, largest = 0, common = 0;
            for (const auto& [c, n] : colours) {
                total += n;
                largest = std::max(largest, n);
            }
            ASSERT_GT(total, 0);
            for (const auto& [c, n] : colours) common += n * 200 >= total;  // at least 0.5 %
            // Walls, floors at more than one height, edges: not one colour with dots.
            EXPECT_GE(common, 3);
            EXPECT_LT(largest, total * 9 / 10);
            pictures++;
        }
    }
    // Named after the missions; the roofed ones show their rooms.
    for (const char* name : {"building-floor1.png", "building-floor2.png", "underground-floor1.png",
                             "desert_town-floor1.png", "warehouse_area_d-floor1.png", "office-floor1.png",
                             "tunnel-floor1.png"})
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_GT(pictures, builtInMissionCount);
}

TEST_F(MissionPictures, TwoStoreysGiveTwoPicturesThatDiffer) {
    std::ofstream(dir / "two_floors.map") << "title TWO FLOORS team death match\n"
                                              "sky 0\n"
                                              "texture floor concrete.bmp\n"
                                              "team red RED 26\n"
                                              "team blue BLUE 9\n"
                                              "box -10 -1 -10 10 0 10 floor\n"
                                              "# an upper floor over the north half, a ramp up to it\n"
                                              "box -10 3 0 10 3.3 10 floor\n"
                                              "ramp -10 0 -7 -6 3.3 0 +z floor\n"
                                              "seat red 2 0 -5 0\n"
                                              "seat blue 2 3.3 5 180\n"
                                              "weapon AK47 45 4 3.3 4 0\n"
                                              "weapon AK47 45 4 0 -4 0\n";
    run({KORVANE_MAPC, (dir / "two_floors.map").string(), (dir / "mission").string(), "--textures",
         KORVANE_LEVEL_TEXTURES});
    fs::create_directory(dir / "pictures");
    std::vector<std::string> written =
        outputLines(run({KORVANE_MAPPIC, (dir / "mission").string(), (dir / "pictures").string()}));
    ASSERT_EQ(written, (std::vector<std::string>{(dir / "pictures" / "two_floors-floor1.png").string(),
                                                 (dir / "pictures" / "two_floors-floor2.png").string()}));
    RgbPicture lower, upper;
    ASSERT_TRUE(readRgbPng(written[0], lower));
    ASSERT_TRUE(readRgbPng(written[1], upper));
    ASSERT_EQ(lower.width, upper.width);
    ASSERT_EQ(lower.height, upper.height);
    // The north half: the ground under the slab below, the slab's top above.
    int differ = 0, plan = 0;
    for (int y = 0; y < (lower.height - legendRows) / 2; y++)
        for (int x = 0; x < lower.width; x++) {
            size_t i = ((size_t)y * lower.width + x) * 3;
            auto colour = [&](const RgbPicture& p) {
                return (uint32_t)p.rgb[i] << 16 | (uint32_t)p.rgb[i + 1] << 8 | p.rgb[i + 2];
            };
            if (colour(lower) == backgroundColour && colour(upper) == backgroundColour) continue;
            plan++;
            differ += colour(lower) != colour(upper);
        }
    ASSERT_GT(plan, 1000);
    EXPECT_GT(differ, plan * 9 / 10);
    EXPECT_GE(planColours(lower).size(), 3u);
    EXPECT_GE(planColours(upper).size(), 3u);

    // A picture name given: its floors are written beside it.
    written = outputLines(run({KORVANE_MAPPIC, (dir / "mission").string(), (dir / "plan.png").string()}));
    EXPECT_EQ(written, (std::vector<std::string>{(dir / "plan-floor1.png").string(),
                                                 (dir / "plan-floor2.png").string()}));
}

}  // namespace
