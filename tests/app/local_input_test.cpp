/*
 * Checks how keys and mouse counts become a player's input for one tick, and how far the view then
 * turns. The key tests fill the global config image with key codes, write the two keyboard
 * snapshots directly and compare the returned bits, so no window or keyboard is needed. The mouse
 * tests set the deltas from raw counts, first looking at the deltas alone and then running a
 * human's update to measure the yaw. As the state is global, each test has to set up what it
 * reads.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/local_input.h"
#include "common/config_image.h"
#include "common/input_state.h"
#include "common/player_settings.h"
#include "sim/humans.h"
#include "tests/sim/test_level.h"
#include "world/weapon_table.h"

class InputBitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Config bytes not given a value below read as 0, whatever an earlier test left in the
        // image.
        memset(configImage, 0, sizeof configImage);
        memset(keysNow, 0, sizeof keysNow);
        memset(keysBefore, 0, sizeof keysBefore);
        // forward W, backward S, fire left button, jump space, first 1, second 2, change Q, walk shift
        configImage[CfgLookUp] = 75;  // unbound
        configImage[CfgLookDown] = 75;
        configImage[CfgTurnLeft] = 75;
        configImage[CfgTurnRight] = 75;
        // Letters have the codes from 32 for A on, so W is 32 + 22 = 54, S is 32 + 18 = 50 and R
        // is 32 + 17 = 49.
        configImage[CfgForward] = 54;
        configImage[CfgBackward] = 50;
        configImage[CfgStrafeLeft] = 32;
        configImage[CfgStrafeRight] = 35;
        configImage[CfgWalk] = 20;
        configImage[CfgJump] = 17;
        configImage[CfgReload] = 49;
        configImage[CfgDropWeapon] = 38;
        configImage[CfgZoom] = 19;
        configImage[CfgSwitchMode] = 55;
        configImage[CfgChangeWeapon] = 48;
        configImage[CfgFirstWeapon] = 23;
        configImage[CfgSecondWeapon] = 24;
        configImage[CfgFire] = 18;
    }
    // Down in both snapshots: the key is held and no new press is seen.
    static void hold(uint8_t vk) { keysNow[vk] = keysBefore[vk] = 0x80; }
    // Down now and up before: the change that counts as a press. Setting keysBefore to 0 also
    // undoes an earlier hold of the same key.
    static void press(uint8_t vk) { keysNow[vk] = 0x80; keysBefore[vk] = 0; }
};

TEST_F(InputBitsTest, SingleShotFiresOnlyOnThePress) {
    press(0x01);
    EXPECT_TRUE(inputBitsFromKeys(true, 0) & IN_FIRE);
    hold(0x01);
    EXPECT_FALSE(inputBitsFromKeys(true, 0) & IN_FIRE);
    EXPECT_TRUE(inputBitsFromKeys(false, 0) & IN_FIRE);  // automatic: every tick
}

TEST_F(InputBitsTest, FirstAndSecondWeaponKeysChangeOnlyToTheOtherSlot) {
    // The second argument is the slot in hand, 0 or 1. Key 1 asks for slot 0, so it is a change
    // only when slot 1 is in hand, and key 2 is the reverse.
    press('1');
    EXPECT_FALSE(inputBitsFromKeys(false, 0) & IN_CHANGE_WEAPON);
    EXPECT_TRUE(inputBitsFromKeys(false, 1) & IN_CHANGE_WEAPON);
    // Without this the 1 key would still be down and would ask for its own change in the checks of
    // key 2.
    memset(keysNow, 0, sizeof keysNow);
    press('2');
    EXPECT_TRUE(inputBitsFromKeys(false, 0) & IN_CHANGE_WEAPON);
    EXPECT_FALSE(inputBitsFromKeys(false, 1) & IN_CHANGE_WEAPON);
    memset(keysNow, 0, sizeof keysNow);
    press('Q');
    EXPECT_TRUE(inputBitsFromKeys(false, 0) & IN_CHANGE_WEAPON);
    EXPECT_TRUE(inputBitsFromKeys(false, 1) & IN_CHANGE_WEAPON);
}

TEST_F(InputBitsTest, HeldAndPressedKeys) {
    hold('W');
    hold(0x10);
    hold(VK_SPACE);  // jump acts only when pressed
    uint16_t bits = inputBitsFromKeys(false, 0);
    // The whole word is compared, so the held space bar must add no jump bit.
    EXPECT_EQ(bits, IN_FORWARD | IN_WALK);
    // W and shift are still held from above, so their bits stay while the two presses add theirs.
    press(VK_SPACE);
    press('R');
    EXPECT_EQ(inputBitsFromKeys(false, 0), IN_FORWARD | IN_WALK | IN_JUMP | IN_RELOAD);
}

TEST_F(InputBitsTest, TwoActionsOnOneKeyBothFire) {
    configImage[CfgStrafeLeft] = 54;  // W bound twice
    hold('W');
    EXPECT_EQ(inputBitsFromKeys(false, 0), IN_FORWARD | IN_STRAFE_LEFT);
}

TEST_F(InputBitsTest, UnboundCodesNeverFire) {
    configImage[CfgForward] = 200;
    // With all 256 keys down, a code of 200 that was looked up as some key after all would set the
    // forward bit.
    for (int vk = 0; vk < 256; vk++) keysNow[vk] = 0x80;
    EXPECT_FALSE(inputBitsFromKeys(false, 0) & IN_FORWARD);
}

TEST(MouseDeltas, EveryCountKeptAndInvertible) {
    memset(configImage, 0, sizeof configImage);
    struct Case { int mx, my; int32_t dx, dy; } cases[] = {
        {10, -5, -10, 5},        // right turns right (negative), forward looks up
        {500, 0, -500, 0},       // a flick of more than 127 in one tick keeps every count
        {-300, 300, 300, -300},
        {720, -4000, -720, 4000},
    };
    for (const auto& c : cases) {
        setMouseDeltas(c.mx, c.my);
        EXPECT_EQ(mouseDeltaX, c.dx);
        EXPECT_EQ(mouseDeltaY, c.dy);
    }
    configImage[CfgInvertMouse] = 1;
    setMouseDeltas(0, -5);
    // Inverted, -5 stays -5, where the table above has it turned into 5.
    EXPECT_EQ(mouseDeltaY, -5);
}

// One tick's turn is the counts moved times the sensitivity in degrees per
// count, 0.6 of it through a scope: the setting's own number, whatever it is.
TEST(MouseTurn, ATickTurnsByTheCountsTimesTheDegreesPerCount) {
    int32_t scoped = -1;
    // The search stops at the first weapon with a scope. The ASSERT after it keeps -1 from being
    // handed to placeHuman.
    for (int32_t w = 1; w < weaponCount && scoped < 0; w++)
        if (weaponTable[w].scope != 0) scoped = w;
    ASSERT_GE(scoped, 0);
    struct Case {
        float degrees;
        int counts;
        bool zoomed;
    } cases[] = {{0.25f, 40, false}, {0.022f, 127, false}, {1.5f, -3, false}, {0.05f, -100, false}, {0.25f, 40, true}};
    float savedDegrees = mouseDegreesPerCount;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.degrees) + " deg/count, " + std::to_string(c.counts) + " counts");
        // A new world for each case, so that no turn or zoom carries over from the one before.
        resetWorld(RoleClient);
        addFloor();
        int slot = placeHuman(0.0f, 0.0f, 0.0f, 0.0f, 0, c.zoomed ? scoped : 0);
        ASSERT_EQ(slot, localSlot);
        mouseDegreesPerCount = c.degrees;
        zoomOn = c.zoomed ? 1 : 0;
        updateZoomAndMouseScale();
        setMouseDeltas(c.counts, 0);
        float before = humans[slot].yaw;
        updateHumans();
        // 40 counts at 0.25 are 10 degrees, and 6 through the scope. Moving right gives a negative
        // mouseDeltaX but a growing yaw, so the expected turn has the sign of the counts.
        double turn = (double)c.counts * c.degrees * (c.zoomed ? 0.6 : 1.0);
        EXPECT_NEAR((humans[slot].yaw - before) * 180.0 / 3.14159265358979, turn, 1e-4);
        EXPECT_NE(humans[slot].yaw, before);
    }
    // The sensitivity is a global that later tests in this process read too.
    mouseDegreesPerCount = savedDegrees;
    resetWorld(RoleClient);
}
