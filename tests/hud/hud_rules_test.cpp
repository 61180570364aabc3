#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "hud/hud_rules.h"
#include "tests/support/block_box.h"
#include "world/block_geometry.h"

namespace {

struct HealthCase {
    int health;
    bool dead;
    uint32_t colour;
    const char* word;
};

TEST(HealthDisplay, ColourAndWordFollowTheThresholds) {
    const HealthCase cases[] = {
        {150, false, 0xFF00FF00u, "FINE"},   {100, false, 0xFF00FF00u, "FINE"},
        {99, false, 0xFF05FF00u, "FINE"},    {80, false, 0xFF66FF00u, "FINE"},
        {79, false, 0xFF6BFF00u, "CAUTION"}, {50, false, 0xFFFFFF00u, "CAUTION"},
        {49, false, 0xFFFFF900u, "CAUTION"}, {40, false, 0xFFFFCC00u, "CAUTION"},
        {39, false, 0xFFFFC600u, "DANGER"},  {39, true, 0xFFFFC600u, "DEAD"},
        {1, false, 0xFFFF0500u, "DANGER"},   {0, true, 0xFFFF0000u, "DEAD"},
        {-20, true, 0xFFFF0000u, "DEAD"},    {-20, false, 0xFFFF0000u, "DANGER"},
    };
    for (const HealthCase& c : cases) {
        EXPECT_EQ(healthColour(c.health), c.colour) << "health " << c.health;
        EXPECT_STREQ(healthWord(c.health, c.dead), c.word) << "health " << c.health;
    }
}

TEST(LogGlyphWidth, LongLinesNarrowToEndAtTheRightEdge) {
    EXPECT_FLOAT_EQ(logGlyphWidth(5, 10), 14.0f);
    EXPECT_FLOAT_EQ(logGlyphWidth(5, 45), 14.0f);  // 635 / 45 is just over 14
    EXPECT_LT(logGlyphWidth(5, 46), 14.0f);
    EXPECT_LE(5 + 46 * logGlyphWidth(5, 46), 640.0f + 1e-3f);
    EXPECT_LE(5 + 99 * logGlyphWidth(5, 99), 640.0f + 1e-3f);
    EXPECT_FLOAT_EQ(logGlyphWidth(10, 0), 14.0f);  // no division by an empty line
}

TEST(MessageRows, FullLogRunsOldestFirstFromTheWritePosition) {
    LogRow rows[10];
    layoutMessageLog(7, 100, rows);
    const int order[10] = {7, 8, 9, 0, 1, 2, 3, 4, 5, 6};
    for (int k = 0; k < 10; k++) {
        EXPECT_EQ(rows[k].entry, order[k]);
        EXPECT_FLOAT_EQ(rows[k].y, 100 + 18.0f * k);
    }
}

struct RecentCase {
    int writePos;
    int n;
    int rows;
    int entries[10];
    float chatY;
};

TEST(MessageRows, RecentLinesPutTheNewestAtTheBottom) {
    const RecentCase cases[] = {
        {3, 4, 4, {2, 1, 0, 9}, 5 + 72.0f},
        {0, 4, 4, {9, 8, 7, 6}, 5 + 72.0f},  // the newest wraps to entry 9
        {5, 6, 6, {4, 3, 2, 1, 0, 9}, 100 + 108.0f},
        {1, 15, 10, {0, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 5 + 180.0f},  // more than ten counts as ten
        {4, 0, 0, {}, 5.0f},
    };
    for (const RecentCase& c : cases) {
        LogRow rows[10];
        float chatY = -1;
        float y = c.n == 6 ? 100.0f : 5.0f;
        ASSERT_EQ(layoutRecentMessages(c.writePos, y, c.n, rows, &chatY), c.rows);
        float bottom = y + 18.0f * c.rows - 18.0f;
        for (int k = 0; k < c.rows; k++) {
            EXPECT_EQ(rows[k].entry, c.entries[k]) << "write position " << c.writePos << " row " << k;
            EXPECT_FLOAT_EQ(rows[k].y, bottom - 18.0f * k);
        }
        EXPECT_FLOAT_EQ(chatY, c.chatY);
    }
}

TEST(Crosshair, SpreadOpensWithMovementAndRecoil) {
    EXPECT_EQ(crosshairSpread(0, 0, 0), 0);
    EXPECT_EQ(crosshairSpread(10, 4, 6), 12);
    EXPECT_EQ(crosshairSpread(0, 5, 5), 0);
    // The bracket lines of style 1 vanish from a spread of 37 (7 x 37 = 259).
    EXPECT_LT(7 * crosshairSpread(30, 0, 6), 255);
    EXPECT_GE(7 * crosshairSpread(30, 0, 7), 255);
}


// A box of blocks (file units) from lo to hi.
void placeBox(int index, float x0, float y0, float z0, float x1, float y1, float z1) {
    blocks[index] = boxBlock(x0, y0, z0, x1, y1, z1);
}

class WallGuard : public ::testing::Test {
protected:
    void SetUp() override {
        clearBlockGeometry();
        // A wall whose near face is at z = 1.0 world units (10 file units).
        placeBox(0, -100, -100, 10, 100, 100, 40);
        blockCount = 1;
        buildBlockGeometry();
    }
    void TearDown() override { clearBlockGeometry(); }
};

TEST_F(WallGuard, OnlyTheProbesInsideTheWallBlackOut) {
    // Far from the wall nothing is covered.
    EXPECT_EQ(wallGuardSides(0, 0, 0.5f, 0, 0), 0);
    // Facing it 0.03 away: the up, down, left and right probes all reach in.
    EXPECT_EQ(wallGuardSides(0, 0, 0.97f, 0, 0), GuardUp | GuardDown | GuardLeft | GuardRight);
    // Turned right by 90 degrees along the wall: only the left probe (toward +z) reaches it.
    EXPECT_EQ(wallGuardSides(0, 0, 0.97f, 3.14159265f / 2, 0), GuardLeft);
    // Turned left: the right probe does.
    EXPECT_EQ(wallGuardSides(0, 0, 0.97f, -3.14159265f / 2, 0), GuardRight);
    // Looking straight down at a floor just below the eye: the up probe tilts
    // back to the front and the down probe goes behind.
    clearBlockGeometry();
    placeBox(0, -100, -100, -100, 100, 10, 100);
    blockCount = 1;
    buildBlockGeometry();
    EXPECT_EQ(wallGuardSides(0, 1.05f, 0, 0, -3.14159265f / 2), GuardUp | GuardDown | GuardLeft | GuardRight);
    EXPECT_EQ(wallGuardSides(0, 1.5f, 0, 0, -3.14159265f / 2), 0);
}

}  // namespace
