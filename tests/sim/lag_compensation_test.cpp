// The host's position history and the bullets that meet the bodies where
// their shooter saw them: wrap-around, the rewind and its limit, walls as
// they stand now, team-mates, the dead and the classic test.
#include <gtest/gtest.h>

#include <cmath>

#include "common/network_settings.h"
#include "sim/bullets.h"
#include "sim/position_history.h"
#include "sim/shooter_view.h"
#include "tests/sim/test_level.h"

namespace {

constexpr int shooterTeam = 1;
constexpr float runStep = 0.2f;  // the victim's sideways step per tick, along +x

class PositionHistory : public ::testing::Test {
protected:
    void SetUp() override {
        resetWorld(0);
        classicHits = 0;
        for (float& t : shooterViewTicks) t = 0.0f;
    }
    void TearDown() override {
        classicHits = 0;
        for (float& t : shooterViewTicks) t = 0.0f;
    }
};

TEST_F(PositionHistory, ReturnsEachPastTickAcrossTheWrapAround) {
    int h = placeHuman(0, 0, 0, 0, 0, 0);
    // More ticks than the history holds: the ring has wrapped around twice.
    const int ticks = 2 * historyLength + 5;
    for (int t = 0; t < ticks; t++) {
        humans[h].x = (float)t;
        humans[h].z = -(float)t;
        recordPositions();
    }
    const float newest = (float)(ticks - 1);
    for (int back : {0, 1, 6, historyLength / 2, historyLength - 1}) {
        Vec3 p{};
        ASSERT_TRUE(pastPosition(h, (float)back, &p)) << back;
        EXPECT_FLOAT_EQ(p.x, newest - (float)back) << back;
        EXPECT_FLOAT_EQ(p.z, -(newest - (float)back)) << back;
    }
    Vec3 p{};
    ASSERT_TRUE(pastPosition(h, 2.5f, &p));  // between two ticks, in proportion
    EXPECT_NEAR(p.x, newest - 2.5f, 1e-4f);
    // Older than the ring holds: nothing is made up.
    EXPECT_FALSE(pastPosition(h, (float)historyLength, &p));
    EXPECT_FALSE(pastPosition(h, (float)historyLength - 0.5f, &p));
    EXPECT_FALSE(pastPosition(h, -1.0f, &p));
    EXPECT_FALSE(pastPosition(h, NAN, &p));
    EXPECT_FALSE(pastPosition(humanCount, 0.0f, &p));
}

TEST_F(PositionHistory, KnowsNothingBeforeItsFirstTicksOrForAnAbsentHuman) {
    int h = placeHuman(0, 0, 0, 0, 0, 0);
    Vec3 p{};
    EXPECT_FALSE(pastPosition(h, 0.0f, &p));  // nothing recorded since the mission start
    recordPositions();
    recordPositions();
    EXPECT_TRUE(pastPosition(h, 1.0f, &p));
    EXPECT_FALSE(pastPosition(h, 1.5f, &p));
    EXPECT_FALSE(pastPosition(h, 2.0f, &p));
    // A human that joined the ticks later is not placed where it never was.
    int late = placeHuman(3, 0, 0, 0, 0, 0);
    recordPositions();
    EXPECT_TRUE(pastPosition(late, 0.0f, &p));
    EXPECT_FALSE(pastPosition(late, 1.0f, &p));
    EXPECT_TRUE(pastPosition(late, 0.5f, &p));  // taken from the tick it was first there
    EXPECT_FLOAT_EQ(p.x, 3.0f);
    clearPositionHistory();
    EXPECT_FALSE(pastPosition(h, 0.0f, &p));
}

TEST_F(PositionHistory, RewindIsClampedToTwoHundredMilliseconds) {
    EXPECT_FLOAT_EQ(rewindLimitTicks, 200.0f / 30.0f);
    const struct {
        float asked, given;
    } cases[] = {{0.0f, 0.0f}, {-3.0f, 0.0f}, {NAN, 0.0f}, {100.0f / 30.0f, 100.0f / 30.0f},
                 {200.0f / 30.0f, rewindLimitTicks}, {400.0f / 30.0f, rewindLimitTicks},
                 {INFINITY, rewindLimitTicks}};
    for (const auto& c : cases) {
        shooterViewTicks[4] = c.asked;
        EXPECT_FLOAT_EQ(bulletRewindTicks(4), c.given) << c.asked;
    }
    shooterViewTicks[4] = 3.0f;
    classicHits = 1;
    EXPECT_FLOAT_EQ(bulletRewindTicks(4), 0.0f);
    EXPECT_FLOAT_EQ(bulletRewindTicks(-1), 0.0f);
    EXPECT_FLOAT_EQ(bulletRewindTicks(humanCount), 0.0f);
}

// A victim of team 0 running sideways along +x on z = 0, a shooter of team 1
// standing 3 units behind on -z and firing along +z at body height.
class RewoundHits : public PositionHistory {
protected:
    int victim = -1, shooter = -1;
    void SetUp() override {
        PositionHistory::SetUp();
        victim = placeHuman(0, 0, 0, 0, 0, 0);
        shooter = placeHuman(0, 0, -3.0f, 0, shooterTeam, 0);
    }
    // One host tick for the bodies: the victim runs on, the host records.
    void runTick() {
        humans[victim].x += runStep;
        recordPositions();
    }
    // The victim has run for a while; it is now at x = 20 x runStep = 4.
    void runUp() {
        for (int t = 0; t < 20; t++) runTick();
    }
    // Fires from the shooter along +z at x; the bullet's tests run while the
    // victim goes on running. True when the victim was hurt.
    bool fireAtX(float x, int speed = 4, int penetration = 0) {
        int b = spawnBullet(x, 1.4f, -3.0f, 0.0f, 0.0f, speed, 40, 20, penetration, shooterTeam);
        bullets[b].shooter = shooter;
        bullets[b].id = 99;
        int16_t before = humans[victim].health;
        for (int t = 0; t < 8 && bullets[b].life != 0; t++) {
            updateBullets();
            runTick();
        }
        return humans[victim].health < before;
    }
};

TEST_F(RewoundHits, ShooterHundredMillisecondsBehindHitsWhereTheVictimWas) {
    runUp();
    shooterViewTicks[shooter] = 100.0f / 30.0f;
    // The bullet needs three ticks to cross the 3 units: it meets the victim
    // three ticks on from the shot, as the shooter's screen would show it then.
    const float now = humans[victim].x;
    const float seenThen = now - runStep * (100.0f / 30.0f) + runStep * 2.0f;
    EXPECT_TRUE(fireAtX(seenThen));
}

TEST_F(RewoundHits, ShooterHundredMillisecondsBehindMissesWhereTheVictimIs) {
    runUp();
    shooterViewTicks[shooter] = 100.0f / 30.0f;
    const float nowAtArrival = humans[victim].x + runStep * 2.0f;
    EXPECT_FALSE(fireAtX(nowAtArrival));
}

TEST_F(RewoundHits, ClassicHitsMeetTheBodiesWhereTheyAreNow) {
    runUp();
    shooterViewTicks[shooter] = 100.0f / 30.0f;
    classicHits = 1;
    const float seenThen = humans[victim].x - runStep * (100.0f / 30.0f) + runStep * 2.0f;
    EXPECT_FALSE(fireAtX(seenThen));
    const float nowAtArrival = humans[victim].x + runStep * 2.0f;
    EXPECT_TRUE(fireAtX(nowAtArrival));
}

TEST_F(RewoundHits, RewindBeyondTwoHundredMillisecondsIsClamped) {
    runUp();
    shooterViewTicks[shooter] = 400.0f / 30.0f;
    const float arrival = humans[victim].x + runStep * 2.0f;
    // Where the shooter saw it 400 ms ago is beyond the limit: a miss.
    EXPECT_FALSE(fireAtX(arrival - runStep * (400.0f / 30.0f)));
    // 200 ms back, at the limit: a hit.
    const float limitArrival = humans[victim].x + runStep * 2.0f;
    EXPECT_TRUE(fireAtX(limitArrival - runStep * rewindLimitTicks));
}

TEST_F(RewoundHits, WallStandingNowBlocksTheRewoundHit) {
    runUp();
    shooterViewTicks[shooter] = 100.0f / 30.0f;
    auto seenThen = [&] { return humans[victim].x - runStep * (100.0f / 30.0f) + runStep * 2.0f; };
    ASSERT_TRUE(fireAtX(seenThen()));  // in the open, the rewound shot hits
    // A wall between shooter and victim, standing now whatever stood before.
    addBox(-10.0f, 0.0f, -1.6f, 10.0f, 3.0f, -1.2f);
    const int16_t before = humans[victim].health;
    EXPECT_FALSE(fireAtX(seenThen()));
    EXPECT_EQ(humans[victim].health, before);
}

TEST_F(RewoundHits, TeamMatesAndTheShooterHimselfAreNeverHitWhereTheyWere) {
    // A team-mate and the shooter himself both stood, some ticks ago, in the
    // line of a later shot, then stepped aside.
    int mate = placeHuman(4.0f, 0, -1.0f, 0, shooterTeam, 0);
    humans[shooter].x = 4.0f;
    for (int t = 0; t < 20; t++) recordPositions();
    humans[mate].x = -5.0f;
    humans[shooter].x = -6.0f;
    humans[victim].x = 4.0f;
    for (int t = 0; t < 2; t++) recordPositions();
    shooterViewTicks[shooter] = 150.0f / 30.0f;
    int b = spawnBullet(4.0f, 1.4f, -3.5f, 0.0f, 0.0f, 4, 40, 20, 0, shooterTeam);
    bullets[b].shooter = shooter;
    for (int t = 0; t < 8 && bullets[b].life != 0; t++) {
        updateBullets();
        recordPositions();
    }
    EXPECT_EQ(humans[mate].health, 120);
    EXPECT_EQ(humans[shooter].health, 120);
    // The victim stood at x = 4 only in the last ticks, not 150 ms ago: the
    // bullet passes where it was then (x = 0) and hits nobody.
    EXPECT_EQ(humans[victim].health, 120);
}

TEST_F(RewoundHits, HumanDeadNowIsNotHitWhereItStoodAlive) {
    runUp();
    shooterViewTicks[shooter] = 100.0f / 30.0f;
    const float seenThen = humans[victim].x - runStep * (100.0f / 30.0f) + runStep * 2.0f;
    humans[victim].state = Dying;
    int16_t before = humans[victim].health;
    int b = spawnBullet(seenThen, 1.4f, -3.0f, 0.0f, 0.0f, 4, 40, 20, 0, shooterTeam);
    bullets[b].shooter = shooter;
    for (int t = 0; t < 8 && bullets[b].life != 0; t++) {
        updateBullets();
        runTick();
    }
    EXPECT_EQ(humans[victim].health, before);
    EXPECT_NE(bullets[b].life, 0);  // it flew on through
}

}  // namespace
