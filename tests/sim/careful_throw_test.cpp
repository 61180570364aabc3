// The scripted honest player's care with grenades: the burst foreseen by the
// grenade rules, and a throw held while a team-mate or the thrower would be
// near it.
#include <gtest/gtest.h>

#include "bench/net/careful_throw.h"
#include "sim/health.h"
#include "tests/sim/test_level.h"
#include "world/weapon_table.h"

namespace {

// Faces +z on open ground with a grenade in hand, aimed a little up.
class CarefulThrow : public ::testing::Test {
protected:
    void SetUp() override {
        resetWorld(1);
        addFloor();
        me = spawnHuman(0, 0, 0, 0, 0, 0, WeaponGrenade, WeaponGrenade);
        ASSERT_GE(me, 0);
        humans[me].pitch = 0.3f;
        humans[me].magazine[handSlot(humans[me])] = 1;
    }
    int place(float x, float z, int team) {
        int slot = spawnHuman(x, 0, z, 0, 0, team, -1, -1);
        EXPECT_GE(slot, 0);
        return slot;
    }
    int me = -1;
};

TEST_F(CarefulThrow, TheBurstIsForeseenAheadOnTheGround) {
    Vec3 p = foreseenBurst(humans[me], humans[me].yaw, humans[me].pitch);
    EXPECT_GT(p.z, blastRadius + selfMargin) << "a throw forward lands out of the thrower's reach";
    EXPECT_NEAR(p.x, 0.0f, 0.01f);
    EXPECT_NEAR(p.y, 0.0f, 0.5f) << "it lies on the floor when the fuse is out";
    EXPECT_TRUE(throwIsCareful(humans[me], me)) << "nobody near the burst";
}

// Someone placed relative to the foreseen burst, maybe on the way at a speed.
struct Bystander {
    const char* who;
    float dx, dz;      // from the burst
    float velZ;        // units a tick
    int team;          // the thrower's is 0
    bool throwAllowed;
};

class CarefulThrowWith : public CarefulThrow, public ::testing::WithParamInterface<Bystander> {};

TEST_P(CarefulThrowWith, HoldsTheThrowOnlyForTheTeam) {
    const Bystander& b = GetParam();
    Vec3 p = foreseenBurst(humans[me], humans[me].yaw, humans[me].pitch);
    int other = place(p.x + b.dx, p.z + b.dz, b.team);
    humans[other].velZ = b.velZ;
    EXPECT_EQ(throwIsCareful(humans[me], me), b.throwAllowed);
    // A gun in hand is never held back by this.
    humans[me].weapon[handSlot(humans[me])] = WeaponShotgun;
    EXPECT_TRUE(throwIsCareful(humans[me], me));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CarefulThrowWith,
    ::testing::Values(Bystander{"mate on the spot", 0, 0, 0, 0, false},
                      Bystander{"mate just past the reach", blastRadius + 1.0f, 0, 0, 0, false},
                      Bystander{"mate well clear", blastRadius + mateMargin + 1.0f, 0, 0, 0, true},
                      Bystander{"mate walking into it", 0, 12.0f, -0.2f, 0, false},
                      Bystander{"mate walking away", 0, 12.0f, 0.2f, 0, true},
                      Bystander{"enemy on the spot", 0, 0, 0, 1, true}),
    [](const ::testing::TestParamInfo<Bystander>& info) {
        std::string name = info.param.who;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

TEST_F(CarefulThrow, NeverAtItsOwnFeetInTheOpen) {
    humans[me].pitch = -1.5f;
    EXPECT_FALSE(throwIsCareful(humans[me], me));
}

TEST_F(CarefulThrow, TheSpreadOfAMovingAimCounts) {
    // A mate at the side of the burst, clear of the aimed throw but not of one
    // thrown with a wide spread to that side.
    Vec3 p = foreseenBurst(humans[me], humans[me].yaw, humans[me].pitch);
    place(p.x + blastRadius + mateMargin + 1.5f, p.z, 0);
    EXPECT_TRUE(throwIsCareful(humans[me], me));
    humans[me].moveSpread = 60;
    EXPECT_FALSE(throwIsCareful(humans[me], me));
}

}  // namespace
