// Movement of the local human on small hand-made levels.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/humans.h"
#include "sim/movement.h"
#include "tests/sim/test_level.h"

namespace {

// Runs as a client (role 1), because updateHumans moves a living human from its keys only in that
// role; on the host the same calls leave it in place.
class Movement : public ::testing::Test {
protected:
    void SetUp() override { resetWorld(1); }
    // The local human on the floor, facing +z, with nothing in hand.
    Human& standOnFloor(float x = 0.0f, float z = 0.0f) {
        addFloor();
        int slot = placeHuman(x, 0.0f, z, 0.0f, 0, 0);
        return humans[slot];
    }
    void tick(int n = 1) {
        for (int i = 0; i < n; i++) updateHumans();
    }
};

// With the centre at x = -0.03 the outer ring reaches 0.02 past the edge while the inner one ends
// at -0.015, still over the block. At -0.01 the inner ring reaches 0.005 past it, so neither ring
// is whole.
struct EdgeCase {
    float x;     // feet centre; the block ends at x = 0
    bool stands;
};

class StandingRing : public Movement, public ::testing::WithParamInterface<EdgeCase> {};

// Inner ring radius 0.015, outer 0.05: standing needs one whole ring over the block.
TEST_P(StandingRing, NeedsAllFourPointsOfOneRing) {
    addBox(-5.0f, -1.0f, -5.0f, 0.0f, 0.0f, 5.0f);
    int slot = placeHuman(GetParam().x, 0.0f, 0.0f, 0.0f, 0, 0);
    EXPECT_EQ(humanStands(slot), GetParam().stands);
    // The tick shows that movement agrees with humanStands: a supported human keeps zero vertical
    // speed, an unsupported one starts to fall.
    tick();
    if (GetParam().stands)
        EXPECT_EQ(humans[slot].velY, 0.0f);
    else
        EXPECT_LT(humans[slot].velY, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(BlockEdge, StandingRing,
                         ::testing::Values(EdgeCase{-0.06f, true},    // both rings inside
                                           EdgeCase{-0.03f, true},    // only the inner ring
                                           EdgeCase{-0.01f, false},   // one inner point outside
                                           EdgeCase{0.0f, false}));   // centre over the edge

// The level has no floor, so nothing can stop the fall before the speed reaches its cap of 0.7 per
// tick.
TEST_F(Movement, FallingGainsSpeedPerTickUpToTerminal) {
    int slot = placeHuman(0.0f, 100.0f, 0.0f, 0.0f, 0, 0);
    tick();
    EXPECT_NEAR(humans[slot].velY, -0.0198f, 1e-6f);
    EXPECT_EQ(humans[slot].moveSpread, 22);
    tick(60);
    EXPECT_FLOAT_EQ(humans[slot].velY, -0.7f);
}

struct Landing {
    float velY;
    int minLoss, maxLoss;
};

class LandingDamage : public Movement, public ::testing::WithParamInterface<Landing> {};

TEST_P(LandingDamage, CostsHealthOnlyAboveTheSafeSpeed) {
    // The loss has a random part, so many seeds are tried against the whole allowed range. The
    // world is rebuilt for each one, so that damage does not add up.
    for (uint32_t seed = 1; seed <= 20; seed++) {
        resetWorld(1);
        seedGameRand(seed);
        Human& h = standOnFloor();
        // Close enough to the floor that even the slower case, 0.38 per tick, lands within the
        // single tick below.
        h.y = 0.01f;
        h.velY = GetParam().velY;
        int before = h.health;
        tick();
        int loss = before - h.health;
        EXPECT_GE(loss, GetParam().minLoss) << "seed " << seed;
        EXPECT_LE(loss, GetParam().maxLoss) << "seed " << seed;
        EXPECT_EQ(h.velY, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Speeds, LandingDamage,
                         ::testing::Values(Landing{-0.38f, 0, 0}, Landing{-0.7f, 120, 124}));

// The human faces +z, so forward is +z and strafing left is -x. The last row shows that walking
// overrides the other keys: with back and right also held it still goes straight ahead.
struct Keys {
    uint16_t input;
    int animStep;
    float dirX, dirZ;  // expected sign of the move
};

class KeyRows : public Movement, public ::testing::WithParamInterface<Keys> {};

TEST_P(KeyRows, OppositeKeysCountAsTheFirstOfThePair) {
    Human& h = standOnFloor();
    h.input = GetParam().input;
    tick(5);
    EXPECT_EQ(h.animStep, GetParam().animStep);
    // Reduces the distance to a sign, with a dead zone of 0.01, so an expected 0 also catches
    // drift along the other axis.
    EXPECT_EQ(h.x > 0.01f ? 1.0f : (h.x < -0.01f ? -1.0f : 0.0f), GetParam().dirX);
    EXPECT_EQ(h.z > 0.01f ? 1.0f : (h.z < -0.01f ? -1.0f : 0.0f), GetParam().dirZ);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, KeyRows,
    ::testing::Values(Keys{IN_FORWARD, 4, 0, 1}, Keys{IN_FORWARD | IN_BACK, 4, 0, 1},
                      Keys{IN_BACK, -2, 0, -1}, Keys{IN_STRAFE_LEFT | IN_STRAFE_RIGHT, 3, -1, 0},
                      Keys{IN_STRAFE_RIGHT, 3, 1, 0},
                      Keys{IN_WALK | IN_BACK | IN_STRAFE_RIGHT, 1, 0, 1}));

TEST_F(Movement, RunningForwardSettlesAtPointFourteenPerTick) {
    Human& h = standOnFloor();
    h.input = IN_FORWARD;
    // Gives the run time to reach its steady speed, since only the step of the following tick is
    // measured.
    tick(30);
    float z0 = h.z;
    tick();
    EXPECT_NEAR(h.z - z0, 0.14f, 1e-4f);
    EXPECT_EQ(h.moveSpread, 8);
}

struct Ledge {
    float height;
    bool climbed;
};

class LedgeClimb : public Movement, public ::testing::WithParamInterface<Ledge> {};

TEST_P(LedgeClimb, StepsUpAtMostPointZeroFourPerTick) {
    Human& h = standOnFloor();
    // The face stands at z = 1 and the block runs on to z = 30, so 80 ticks at 0.14, at most 11.2
    // units, cannot carry the human off its far end.
    addBox(-5.0f, -0.5f, 1.0f, 5.0f, GetParam().height, 30.0f);  // sunk into the floor
    h.input = IN_FORWARD;
    float highest = h.y;
    float biggestRise = 0.0f;
    for (int i = 0; i < 80; i++) {
        float y0 = h.y;
        tick();
        biggestRise = fmaxf(biggestRise, h.y - y0);
        highest = fmaxf(highest, h.y);
    }
    // At 0.04 per tick the 0.3 ledge takes at least eight ticks to climb; a jump straight to the
    // top would fail here.
    EXPECT_LE(biggestRise, 0.04f + 1e-5f);
    if (GetParam().climbed) {
        EXPECT_GT(h.z, 1.5f);
        EXPECT_NEAR(h.y, GetParam().height, 0.06f);
    } else {
        EXPECT_LT(h.z, 1.0f);
        // The highest point is checked as well as the final place, to catch a human that climbs
        // part of the way and drops back.
        EXPECT_LT(highest, 0.05f);
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, LedgeClimb,
                         ::testing::Values(Ledge{0.3f, true}, Ledge{0.5f, false}));

// A ramp rising 3 units over 2 along +z: about 56 degrees, steeper than 50.
static void addSteepRamp() {
    const float top[4][3] = {{-5, 0, 0}, {5, 0, 0}, {5, 3, 2}, {-5, 3, 2}};
    const float bottom[4][3] = {{-5, -1, 0}, {5, -1, 0}, {5, -1, 2}, {-5, -1, 2}};
    addBlockCorners(top, bottom);
}

TEST_F(Movement, SteepSlopeSlidesAndBlocksJumpingForEightTicks) {
    addSteepRamp();
    // At z = 1 the ramp's surface is 1.5 high, so the human starts 0.02 above it.
    int slot = placeHuman(0.0f, 1.52f, 1.0f, 0.0f, 0, 0);
    Human& h = humans[slot];
    h.input = IN_JUMP;
    int slides = 0;
    // Stops before the foot of the ramp at z = 0, beyond which there is no slope to slide on.
    for (int i = 0; i < 30 && h.z > 0.2f; i++) {
        int cooldownBefore = stepCooldown[slot];
        tick();
        if (stepCooldown[slot] == 8) {
            slides++;
            // The slide pushes down the slope at 0.12 times the face normal.
            EXPECT_LT(h.velZ, -0.05f);
            // The face normal is about (0, 0.555, -0.832), so the push along z is 0.12 * -0.832,
            // about -0.1, between the two bounds.
            EXPECT_GT(h.velZ, -0.12f);
        }
        // 0.22 is the upward speed of a jump. A cooldown of 1 is left out because it may run out
        // within this tick and free the jump key, which is held throughout.
        if (cooldownBefore > 1) { EXPECT_NE(h.velY, 0.22f) << "jumped during the slide cooldown"; }
    }
    // Without at least one slide the speed checks in the loop would never have run.
    EXPECT_GT(slides, 0);
    EXPECT_LT(h.z, 1.0f);
}

TEST_F(Movement, PitchIsClampedWhileAliveAndSwingsOnWhileDying) {
    Human& h = standOnFloor();
    mouseDeltaY = 127;
    mouseScale = 1.0f;
    tick();
    // 1.2217302 rad is 70 degrees, the limit both up and down.
    EXPECT_FLOAT_EQ(h.pitch, 1.2217302f);
    // The mouse movement stays set between ticks, so it is cleared before the look-down key is
    // tested alone.
    mouseDeltaY = 0;
    h.input = IN_LOOK_DOWN;
    tick(200);
    EXPECT_FLOAT_EQ(h.pitch, -1.2217302f);
    h.state = Dying;
    h.stateTimer = 0;
    // From the limit of -70 degrees the dying view turns 20 more and stops at -90, straight down.
    tick(4);
    EXPECT_FLOAT_EQ(h.pitch, -1.570796f);
}

TEST_F(Movement, OnlyTheClientsOwnHumanMoves) {
    Human& own = standOnFloor();
    int other = placeHuman(5.0f, 0.0f, 0.0f, 0.0f, 1, 0);
    own.input = IN_FORWARD;
    humans[other].input = IN_FORWARD;
    tick(3);
    EXPECT_GT(own.z, 0.1f);
    EXPECT_EQ(humans[other].z, 0.0f);
    // The host moves nobody.
    netRole = 0;
    // The forward key is still held, so only the change of role can explain that the human stays
    // put.
    float z = own.z;
    tick(3);
    EXPECT_EQ(own.z, z);
}

TEST_F(Movement, DyingBodyFallsAwayFromTheHitAndLiesDeadAfterSixteenTicks) {
    Human& front = standOnFloor();
    int back = placeHuman(5.0f, 0.0f, 0.0f, 0.0f, 1, 0);
    front.hitDirection = 0;     // straight ahead
    humans[back].hitDirection = 180;
    // Both timers start at 0 so that the tick counts below cover the whole fall. The second human
    // belongs to another player, yet its body falls too: unlike walking, dying is not limited to
    // the client's own human.
    for (Human* h : {&front, &humans[back]}) {
        h->state = Dying;
        h->stateTimer = 0;
    }
    tick(15);
    EXPECT_EQ(front.state, Dying);
    EXPECT_GT(front.deathTilt, 0.0f);
    EXPECT_LT(humans[back].deathTilt, 0.0f);
    tick();
    EXPECT_EQ(front.state, Dead);
    // Converts radians to degrees: the body ends about 91 degrees over, a little past flat, which
    // averages 5.7 degrees for each of the sixteen ticks.
    EXPECT_NEAR(front.deathTilt * 57.29579f, 91.0f, 1.0f);
}

}  // namespace
