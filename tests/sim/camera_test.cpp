// The follow camera and the free camera.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/cameras.h"
#include "tests/sim/test_level.h"

namespace {

// The cameras work on globals that the tests also write, such as cameraX and orbitPitch, so each
// test and each FreeCamera case begins with a reset world.
class Cameras : public ::testing::Test {
protected:
    void SetUp() override { resetWorld(1); }
};

TEST_F(Cameras, FirstPersonSitsAtTheEyes) {
    int slot = placeHuman(1.0f, 2.0f, 3.0f, 0.0f, 0, 0);
    humans[slot].pitch = 0.2f;
    followCamera();
    // The eyes are 1.9 above the feet, and the pitch adds about 0.002, giving roughly 3.902; the
    // tolerance is tight enough to notice if that small term went missing.
    EXPECT_NEAR(cameraY, 2.0f + 1.9f + 0.01f * sinf(0.2f), 1e-5f);
    EXPECT_FLOAT_EQ(cameraPitch, 0.2f);
}

TEST_F(Cameras, OrbitIsPulledInByAWallBehind) {
    placeHuman(0.0f, 0.0f, 0.0f, 0.0f, 0, 0);
    followCamera();  // first person, as a mission starts
    firstPersonView = 0;
    followCamera();
    EXPECT_FLOAT_EQ(orbitPitch, -0.34906578f);  // switching resets the orbit to 20 degrees above
    // A level orbit puts the camera straight behind the human, so the open distance can be
    // compared with the wall's near face at z = -0.5.
    orbitPitch = 0.0f;
    cameraPitch = 0.0f;
    followCamera();
    float open = hypotf(cameraX, cameraZ);
    EXPECT_GT(open, 1.0f);
    addBox(-5.0f, -5.0f, -6.0f, 5.0f, 10.0f, -0.5f);  // a wall 0.5 behind the eyes
    followCamera();
    EXPECT_NEAR(cameraZ, -0.5f, 1e-3f);
    firstPersonView = 1;
    followCamera();
    EXPECT_EQ(orbitPitch, 0.0f);
}

struct FlyCase {
    int keyField;
    bool fast;
    float dx, dy, dz;
};

class FreeCamera : public Cameras, public ::testing::WithParamInterface<FlyCase> {};

TEST_P(FreeCamera, MovesAlongTheViewWithDoubledSpeedOnFire) {
    const FlyCase& c = GetParam();
    configImage[c.keyField] = 1;  // key code 1 of the key table
    configImage[CfgFire] = c.fast ? 2 : 0;
    // The tested key has code 1 and fire has code 2, so holding one never counts as the other.
    keysNow[boundKey(c.keyField)] = 0x80;
    if (c.fast) keysNow[boundKey(CfgFire)] = 0x80;
    freeCamera();
    EXPECT_NEAR(cameraX, c.dx, 1e-5f);
    EXPECT_NEAR(cameraY, c.dy, 1e-5f);
    EXPECT_NEAR(cameraZ, c.dz, 1e-5f);
}

// Fire doubles forward from 0.16 to 0.32, and strafing from 0.12 to 0.24, seen here on opposite
// sides.
INSTANTIATE_TEST_SUITE_P(Keys, FreeCamera,
                         ::testing::Values(FlyCase{CfgForward, false, 0, 0, 0.16f},
                                           FlyCase{CfgForward, true, 0, 0, 0.32f},
                                           FlyCase{CfgBackward, true, 0, 0, -0.2f},
                                           FlyCase{CfgStrafeRight, true, 0.24f, 0, 0},
                                           FlyCase{CfgStrafeLeft, false, -0.12f, 0, 0}));

}  // namespace
