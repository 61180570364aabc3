// Grenades in flight: the bounce and the fuse.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/grenades.h"
#include "tests/sim/test_level.h"

namespace {

// Role 0 is the host, the role in which a spent fuse removes the grenade.
class Grenades : public ::testing::Test {
protected:
    void SetUp() override {
        resetWorld(0);
        addFloor();
    }
};

TEST_F(Grenades, HeadOnBounceKeepsPointThree) {
    int g = spawnGrenade(0, 0.3f, 0, 0, -1.5707963f, 0.5f, 100, 1);
    float down = -grenades[g].velY;
    updateGrenades();
    EXPECT_NEAR(grenades[g].y, 0.3f, 1e-6f);  // put back where it was
    // Undoes the tick's later steps in reverse, the 0.98 drag and then the 0.017 of gravity, to
    // get the speed just after the bounce: 0.5 down gives 0.15 up, stored as (0.15 - 0.017) * 0.98
    // = 0.130.
    float up = grenades[g].velY / 0.98f + 0.017f;
    EXPECT_NEAR(up / down, 0.3f, 1e-3f);
}

TEST_F(Grenades, GrazingBounceKeepsPointSeven) {
    addBox(-10, 0, 2.0f, 10, 5, 3.0f);  // a wall whose face looks along -z
    // The yaw is 0.01 rad short of a quarter turn, so the grenade closes on the wall at only about
    // 0.005 per tick.
    int g = spawnGrenade(0, 1.0f, 1.995f, 1.5607963f, 0.0f, 0.5f, 100, 1);
    float before = hypotf(grenades[g].velX, grenades[g].velZ);
    updateGrenades();
    EXPECT_LT(grenades[g].velZ, 0.0f);  // mirrored off the wall
    float after = hypotf(grenades[g].velX, grenades[g].velZ) / 0.98f;
    EXPECT_NEAR(after / before, 0.7f, 0.01f);
}

TEST_F(Grenades, HostExplodesAtTheEndOfTheFuseAndClientsWait) {
    int g = spawnGrenade(0, 5.0f, 0, 0, 0, 0, 3, 1);
    updateGrenades();
    updateGrenades();
    EXPECT_NE(grenades[g].active, 0);
    updateGrenades();
    EXPECT_EQ(grenades[g].active, 0);

    netRole = 1;
    g = spawnGrenade(0, 5.0f, 0, 0, 0, 0, 3, 1);
    // Ten ticks are over three times the fuse, so a client that counted it down itself would fail
    // here.
    for (int i = 0; i < 10; i++) updateGrenades();
    EXPECT_NE(grenades[g].active, 0);
}

}  // namespace
