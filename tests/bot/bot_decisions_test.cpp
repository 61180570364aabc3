// The bot's decisions on small fixtures: a client's local human on a floor,
// driven by runBot() and moved by the game's own movement rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "bot/bot_player.h"
#include "common/game_state.h"
#include "common/input_state.h"
#include "common/units.h"
#include "sim/human.h"
#include "net/session_table.h"
#include "sim/grenades.h"
#include "sim/ground_weapons.h"
#include "sim/health.h"
#include "sim/humans.h"
#include "tests/sim/test_level.h"
#include "world/ground_weapon_table.h"
#include "world/weapon_table.h"

namespace {

// All the fixtures use this id for slot 1 of each human, so a full magazine is
// weaponTable[rifle].magazineSize.
constexpr int rifle = 10;  // AK47: automatic

class BotDecisions : public ::testing::Test {
protected:
    int self = -1;
    // The bits are ORed over the ticks, so a key held for a single tick in the middle of play()
    // still shows at the end. SetUp() does not clear them, so a test that calls SetUp() again must
    // do so itself if it checks them.
    uint16_t seenKeys = 0;  // every input bit the bot used
    // Puts the bot at the origin with yaw 0, looking along +z, on team 0 with the rifle in slot 1.
    // Some tests call this again for each of their cases, so it rebuilds the world and the bot's
    // state from nothing.
    void SetUp() override {
        resetWorld(1);
        addFloor();
        currentMission = 0;
        bot = BotState{};
        startBot(3);
        self = placeHuman(0, 0, 0, 0.0f, 0, rifle);
        localSlot = self;
    }
    // The bot and the block geometry are globals that outlive the fixture, so both are put away
    // for the next test.
    void TearDown() override {
        bot.on = 0;
        clearBlockGeometry();
    }
    // Ticks of the bot and of the movement rules.
    void play(int ticks) {
        for (int i = 0; i < ticks; i++) {
            runBot();
            // The input is read between the two calls: runBot() has just written it and
            // updateHumans() has not yet acted on it.
            seenKeys |= humans[self].input;
            updateHumans();
        }
    }
    // The angle the bot still has to turn to face the other human, wrapped into -pi..pi. For a bot
    // at the origin with yaw 0 and a human at (8, 8), atan2f(8, 8) gives pi/4, about 0.785; a
    // human straight ahead gives 0.
    float yawError(int other) const {
        const Human& h = humans[self];
        // The x difference comes first, because yaw 0 looks along +z and grows towards +x.
        float a = atan2f(humans[other].x - h.x, humans[other].z - h.z) - h.yaw;
        while (a > 3.1415927f) a -= 6.2831853f;
        while (a < -3.1415927f) a += 6.2831853f;
        return a;
    }
};

TEST_F(BotDecisions, TurnsTowardAVisibleEnemyAndFiresAfterItsReaction) {
    int enemy = placeHuman(8, 0, 8, 0.0f, 1, rifle);  // 45 degrees to the right
    play(1);
    EXPECT_EQ(bot.target, enemy);
    EXPECT_EQ(humans[self].input & IN_FIRE, 0) << "no shot before the reaction time";
    play(40);
    EXPECT_LT(fabsf(yawError(enemy)), 0.12f) << "the view turned onto the enemy";
    EXPECT_NE(seenKeys & IN_FIRE, 0);
    // The key alone proves only the wish to fire; a magazine below full proves that a round left
    // it.
    EXPECT_LT(humans[self].magazine[1], weaponTable[rifle].magazineSize);
}

TEST_F(BotDecisions, DoesNotSeeOrShootThroughAWall) {
    // The sight line from (0, 0) to (8, 8) meets the wall at x 3, z 3, well inside its z range of
    // -20..20.
    addBox(3, 0, -20, 3.4f, 4, 20);  // a wall between them, higher than the eyes
    int enemy = placeHuman(8, 0, 8, 0.0f, 1, rifle);
    play(40);
    EXPECT_NE(bot.target, enemy);
    EXPECT_EQ(seenKeys & IN_FIRE, 0);
    EXPECT_EQ(humans[self].magazine[1], weaponTable[rifle].magazineSize);
}

// Up the ladder the first shot comes sooner and the aim on a target that
// walks across the view stays closer; the best still needs a human's
// reaction time and never aims perfectly.
TEST_F(BotDecisions, HigherSkillShootsSoonerAndAimsCloserButNeverPerfectly) {
    int firstShot[botSkillMax + 1];
    float meanError[botSkillMax + 1];
    for (int skill = botSkillMin; skill <= botSkillMax; skill++) {
        float errorSum = 0.0f;
        int errorTicks = 0;
        firstShot[skill] = -1;
        for (int trial = 0; trial < 12; trial++) {
            SetUp();
            bot.random = 1000u + (uint32_t)trial;
            startBot(skill);
            int enemy = placeHuman(6, 0, 9, 0.0f, 1, rifle);
            for (int t = 0; t < 90; t++) {
                // The enemy walks across the view, a person's pace.
                humans[enemy].x = 6.0f - 0.08f * (float)t;
                runBot();
                if ((humans[self].input & IN_FIRE) && trial == 0 && firstShot[skill] < 0) firstShot[skill] = t;
                humans[self].input &= (uint16_t)~(IN_FORWARD | IN_BACK | IN_STRAFE_LEFT | IN_STRAFE_RIGHT);
                updateHumans();
                if (t >= 40) {
                    // Against where a rifle bullet meets it (2.75 units a tick).
                    const Human& h = humans[self];
                    const Human& e = humans[enemy];
                    float flight = hypotf(e.x - h.x, e.z - h.z) / 2.75f;
                    float a = atan2f(e.x - 0.08f * flight - h.x, e.z - h.z) - h.yaw;
                    while (a > 3.1415927f) a -= 6.2831853f;
                    while (a < -3.1415927f) a += 6.2831853f;
                    errorSum += fabsf(a);
                    errorTicks++;
                }
            }
        }
        meanError[skill] = errorSum / (float)errorTicks;
    }
    EXPECT_GE(firstShot[botSkillMax], 6) << "no shot before a person could react";
    EXPECT_GT(meanError[botSkillMax], 0.003f) << "no perfect aim";
    for (int skill = botSkillMin; skill < botSkillMax; skill++) {
        EXPECT_GT(firstShot[skill], firstShot[skill + 1]) << "skill " << skill;
        EXPECT_GT(meanError[skill], meanError[skill + 1]) << "skill " << skill;
    }
}

TEST_F(BotDecisions, TurnsNoFasterThanItsSkillAllows) {
    int enemy = placeHuman(0, 0, -8, 0.0f, 1, rifle);  // straight behind, seen only once turned
    bot.target = enemy;  // as if it had been shot at from there
    play(1);
    // The yaw is taken after one tick and compared after exactly one more, so the difference is a
    // single tick's turn. Index 3 is the skill that SetUp() gave to startBot().
    float before = humans[self].yaw;
    play(1);
    EXPECT_LE(fabsf(humans[self].yaw - before), botSkills[3].turnPerTick + 0.002f);
}

TEST_F(BotDecisions, HoldsFireWhileATeamMateIsInTheLineOfFire) {
    struct Case { bool mate; bool fires; };
    for (Case c : {Case{true, false}, Case{false, true}}) {
        // Each case needs a fresh world, or the team-mate of the first case would still stand
        // there in the second.
        SetUp();
        seenKeys = 0;
        int enemy = placeHuman(0, 0, 12, 0.0f, 1, rifle);  // straight ahead
        if (c.mate) placeHuman(0, 0, 6, 0.0f, 0, rifle);  // half-way, same team
        // Keep both standing still in front of the bot.
        for (int i = 0; i < 40; i++) {
            runBot();
            seenKeys |= humans[self].input;
            // The walking bits are dropped after runBot() and before the movement rules, or the
            // bot could step aside and find a clear line past its mate. Aiming and firing are left
            // alone.
            humans[self].input &= (uint16_t)~(IN_FORWARD | IN_BACK | IN_STRAFE_LEFT | IN_STRAFE_RIGHT);
            updateHumans();
        }
        EXPECT_EQ(bot.target, enemy);
        EXPECT_EQ((seenKeys & IN_FIRE) != 0, c.fires) << (c.mate ? "a mate in the way" : "a clear line");
        // Asks the line check directly, so that a held shot is tied to the mate and not to some
        // other reason for not firing.
        EXPECT_EQ(botTeamMateInLine(humans[enemy].x, 1.35f, humans[enemy].z), c.mate);
    }
}

TEST_F(BotDecisions, ReloadsAnEmptyOrLowMagazineInCoverNotAmidAFight) {
    struct Case { int magazine; bool enemyInSight; bool reloads; };
    // An empty magazine is reloaded even with an enemy in sight, 5 rounds only with none in sight,
    // and 25 rounds not at all.
    const Case cases[] = {{0, false, true}, {0, true, true}, {5, false, true}, {5, true, false}, {25, false, false}};
    for (const Case& c : cases) {
        SetUp();
        if (c.enemyInSight) placeHuman(0, 0, 12, 0.0f, 1, rifle);
        humans[self].magazine[1] = (uint8_t)c.magazine;
        // Spare rounds are supplied in each case, so the magazine and the enemy alone decide.
        humans[self].reserve[1] = 60;
        play(1);
        EXPECT_EQ((humans[self].input & IN_RELOAD) != 0, c.reloads)
            << c.magazine << " rounds, enemy " << (c.enemyInSight ? "in sight" : "away");
    }
}

TEST_F(BotDecisions, EmptyHandedItWalksToAWeaponLyingNearby) {
    Human& h = humans[self];
    h.weapon[0] = h.weapon[1] = WeaponNone;
    h.magazine[0] = h.magazine[1] = h.reserve[0] = h.reserve[1] = 0;
    int g = placeGroundWeapon(6, 0.05f, 4, 0, rifle, 30, 60, 0, 0, 0);
    ASSERT_GE(g, 0);
    groundWeapons[g].falling = 0;
    // Starts far above any real distance, so the loop runs at least once. It ends on the first
    // tick within reach, or fails the check below after 300 ticks.
    float closest = 1e9f;
    for (int i = 0; i < 300 && closest >= 0.38f; i++) {
        play(1);
        closest = fminf(closest, hypotf(h.x - 6.0f, h.z - 4.0f));
    }
    EXPECT_LT(closest, 0.38f) << "within the host's pick-up reach";
    EXPECT_EQ(bot.goalKind, BotGoalWeapon);
}

TEST_F(BotDecisions, ChangesToTheOtherSlotWhenTheHandIsEmpty) {
    Human& h = humans[self];
    // Slot 1 is the one in the hand at the start. Emptying it and loading slot 0 leaves the change
    // of weapon as the way to be armed.
    h.weapon[1] = WeaponNone;
    h.weapon[0] = rifle;
    h.magazine[0] = 30;
    h.reserve[0] = 60;
    play(1);
    EXPECT_NE(h.input & IN_CHANGE_WEAPON, 0);
}

// One grenade in the hand, `spare` more carried.
void holdGrenade(Human& h, int32_t spare) {
    h.weapon[0] = WeaponGrenade;
    h.magazine[0] = 1;
    h.reserve[0] = spare;
}

// Whether the tick about to run lets the grenade in the hand go.
bool letsGrenadeGo(const Human& h) {
    return weaponInHand(h) == WeaponGrenade && (h.input & IN_FIRE) && h.fireCooldown == 0 && h.state == Ready;
}

TEST_F(BotDecisions, ThrowsAGrenadeAtAGroupButNotWhereATeamMateStands) {
    for (bool mate : {false, true}) {
        SetUp();
        Human& h = humans[self];
        holdGrenade(h, 2);
        placeHuman(-0.8f, 0, 14, 0.0f, 1, rifle);
        placeHuman(0.8f, 0, 14, 0.0f, 1, rifle);
        if (mate) placeHuman(3.5f, 0, 13, 0.0f, 0, rifle);  // beside the enemies
        bool thrown = false;
        for (int i = 0; i < 600 && !thrown; i++) {
            runBot();
            if (weaponInHand(h) == WeaponGrenade && (h.input & IN_FIRE) && h.fireCooldown == 0 && h.state == Ready)
                thrown = true;
            // Neither side's bullets fly here: the fight goes on while the bot decides.
            updateHumans();
        }
        EXPECT_EQ(thrown, !mate) << (mate ? "a team-mate near the enemies" : "a group of two");
    }
}

// The host's part of a pick-up, on this one machine: the weapons lying in
// the level are offered to the empty hands in reach.
void hostPickUps() {
    netRole = RoleHost;
    updateGroundWeapons();
    netRole = RoleClient;
}

TEST_F(BotDecisions, WithWeakWeaponsItFetchesABetterOneInSightAndTakesIt) {
    constexpr int pistolA = 17, pistolB = 3;  // M1911 and M92F
    struct Case { int lying; bool fetches; };
    // A rifle is worth the way; a pistol like the ones in hand is not.
    for (Case c : {Case{rifle, true}, Case{pistolB, false}}) {
        SetUp();
        Human& h = humans[self];
        h.weapon[0] = pistolA;  // nearly dry
        h.magazine[0] = 5;
        h.reserve[0] = 0;
        h.weapon[1] = pistolB;
        h.magazine[1] = 15;
        h.reserve[1] = 30;
        int g = placeGroundWeapon(5, 0.05f, 6, 0, c.lying, 30, 60, 0, 0, 0);
        ASSERT_GE(g, 0);
        groundWeapons[g].falling = 0;
        bool taken = false;
        for (int i = 0; i < 400 && !taken; i++) {
            play(1);
            hostPickUps();
            taken = groundWeapons[g].weapon == WeaponNone;
        }
        EXPECT_EQ(taken, c.fetches) << "lying: " << c.lying;
        if (!c.fetches) {
            EXPECT_NE(bot.goalKind, BotGoalWeapon);
            continue;
        }
        EXPECT_EQ(weaponInHand(h), rifle) << "the rifle in hand";
        // The nearly dry pistol was thrown away for it (the host lays it on
        // the floor from the drop message), the other kept.
        EXPECT_EQ(h.weapon[1 - handSlot(h)], pistolB);
    }
}

TEST_F(BotDecisions, ThrowsAGrenadeAtTwoEnemiesBehindALowWallButNotWithATeamMateNear) {
    for (bool mate : {false, true}) {
        SetUp();
        addBox(-4, 0, 11.5f, 4, 1.2f, 12.0f);  // chest high: the heads show over it
        Human& h = humans[self];
        holdGrenade(h, 0);
        placeHuman(-0.8f, 0, 14, 3.1415927f, 1, rifle);
        placeHuman(0.8f, 0, 14, 3.1415927f, 1, rifle);
        if (mate) placeHuman(3.0f, 0, 12.6f, 0.0f, 0, rifle);  // gone round the wall's end
        bool thrown = false;
        float aimError = 9.0f;
        for (int i = 0; i < 600 && !thrown; i++) {
            runBot();
            if (weaponInHand(h) == WeaponGrenade && (h.input & IN_FIRE) && h.fireCooldown == 0 && h.state == Ready) {
                thrown = true;
                aimError = fabsf(atan2f(0.0f - h.x, 14.0f - h.z) - h.yaw);
            }
            updateHumans();
        }
        EXPECT_EQ(thrown, !mate) << (mate ? "a team-mate near the enemies" : "two behind a low wall");
        if (!mate) {
            EXPECT_LT(aimError, 0.1f) << "thrown toward the pair";
        }
    }
}

// Where a grenade thrown from the human's eye with its view now bursts: the
// game's own flight and fuse.
Vec3 burstOfThrowFrom(const Human& h) {
    clearGrenades();
    int g = spawnGrenade(h.x, h.y + eyeHeight, h.z, h.yaw, h.pitch, grenadeThrowSpeed, grenadeFuse, 1);
    EXPECT_GE(g, 0);
    for (int t = 0; t < grenadeFuse; t++) updateGrenades();
    Vec3 at{grenades[g].x, grenades[g].y, grenades[g].z};
    clearGrenades();
    return at;
}

// The nearest of the human's two blast points (feet and head) to p.
float nearestBlastPoint(const Human& h, Vec3 p) {
    float d = 1e9f;
    for (float part : {blastFeetHeight, blastHeadHeight})
        d = fminf(d, sqrtf((h.x - p.x) * (h.x - p.x) + (h.y + part - p.y) * (h.y + part - p.y) +
                           (h.z - p.z) * (h.z - p.z)));
    return d;
}

// Two enemies in sight; the bot throws when a grenade of its can burst among
// them out of its own blast, by the real flight: under a ceiling just over
// the heads (flat, rolling on), closer than the blast's reach when it rolls
// on beyond them, never when a wall behind them sends it back.
TEST_F(BotDecisions, ThrowsWhereTheGrenadeBurstsAmongTheEnemiesAndNeverNearItself) {
    struct Case { float distance; float ceiling; bool backWall; bool throws; const char* what; };
    const Case cases[] = {
        {16.0f, 2.7f, false, true, "under a low ceiling"},
        {13.0f, 0.0f, false, true, "in the open"},
        {6.5f, 0.0f, false, true, "close, rolling on beyond them"},
        {6.5f, 0.0f, true, false, "close, a wall right behind them"},
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.ceiling > 0.0f) addBox(-6, c.ceiling, -3, 6, c.ceiling + 0.5f, c.distance + 6);
        if (c.backWall) addBox(-6, 0, c.distance + 1.2f, 6, 4, c.distance + 1.6f);
        Human& h = humans[self];
        holdGrenade(h, 0);
        int a = placeHuman(-0.8f, 0, c.distance, 3.1415927f, 1, rifle);
        int b = placeHuman(0.8f, 0, c.distance, 3.1415927f, 1, rifle);
        bool thrown = false;
        Vec3 burst{};
        for (int i = 0; i < 600 && !thrown; i++) {
            runBot();
            bool fires = letsGrenadeGo(h);
            // Held in place: the fixture is about the throw, not the fight's steps.
            h.input &= (uint16_t)~(IN_FORWARD | IN_BACK | IN_STRAFE_LEFT | IN_STRAFE_RIGHT);
            updateHumans();
            if (fires) {
                thrown = true;
                burst = burstOfThrowFrom(h);
            }
        }
        EXPECT_EQ(thrown, c.throws) << c.what;
        if (!thrown) continue;
        EXPECT_LT(nearestBlastPoint(humans[a], burst), 3.5f) << c.what << ": bursts among them";
        EXPECT_LT(nearestBlastPoint(humans[b], burst), 3.5f) << c.what << ": bursts among them";
        EXPECT_GT(nearestBlastPoint(h, burst), blastRadius) << c.what << ": out of its own blast";
    }
}

// An enemy heard behind a wall higher than the eyes: out of sight, the bot
// sends a grenade over the wall to where it was heard.
TEST_F(BotDecisions, ThrowsAGrenadeOverAWallWhereAnEnemyWasHeard) {
    addBox(-6, 0, 11, 6, 3, 11.5f);
    Human& h = humans[self];
    holdGrenade(h, 0);
    int e = placeHuman(0.5f, 0, 14, 3.1415927f, 1, rifle);
    play(1);
    ASSERT_FALSE(botLineOfSight(self, e));
    ASSERT_LT(bot.target, 0);
    bot.knownAt[e] = bot.tick;
    bot.knownX[e] = humans[e].x, bot.knownY[e] = humans[e].y, bot.knownZ[e] = humans[e].z;
    bool thrown = false;
    Vec3 burst{};
    for (int i = 0; i < 140 && !thrown; i++) {
        runBot();
        bool fires = letsGrenadeGo(h);
        updateHumans();
        if (fires) {
            thrown = true;
            burst = burstOfThrowFrom(h);
        }
    }
    ASSERT_TRUE(thrown);
    EXPECT_GT(burst.z, 11.5f) << "over the wall";
    EXPECT_LT(nearestBlastPoint(humans[e], burst), 3.5f);
    EXPECT_GT(nearestBlastPoint(h, burst), blastRadius);
}

// Two enemies walking across the view: the grenade is sent ahead of them, to
// where they will be when it bursts, not where they were at the throw.
TEST_F(BotDecisions, ThrowsAheadOfEnemiesWalkingAcross) {
    Human& h = humans[self];
    holdGrenade(h, 0);
    int a = placeHuman(-6.8f, 0, 15, 3.1415927f, 1, rifle);
    int b = placeHuman(-5.2f, 0, 15, 3.1415927f, 1, rifle);
    constexpr float pace = 0.08f;  // units a tick, a walk
    float thrownFrom = 0.0f;
    bool thrown = false;
    Vec3 burst{};
    for (int i = 0; i < 140 && !thrown; i++) {
        humans[a].x += pace;
        humans[b].x += pace;
        runBot();
        bool fires = letsGrenadeGo(h);
        h.input &= (uint16_t)~(IN_FORWARD | IN_BACK | IN_STRAFE_LEFT | IN_STRAFE_RIGHT);
        updateHumans();
        if (fires) {
            thrown = true;
            thrownFrom = (humans[a].x + humans[b].x) * 0.5f;
            burst = burstOfThrowFrom(h);
        }
    }
    ASSERT_TRUE(thrown);
    float then = thrownFrom + pace * (float)grenadeFuse;
    EXPECT_LT(fabsf(burst.x - then), fabsf(burst.x - thrownFrom)) << "sent ahead of them";
    EXPECT_GT(nearestBlastPoint(h, burst), blastRadius);
}

// After the throw the enemies fall back beyond where it bursts; the fight
// would take the bot after them, into its own blast, before the fuse is out.
TEST_F(BotDecisions, KeepsOutOfItsOwnGrenadesBlastUntilItBursts) {
    Human& h = humans[self];
    holdGrenade(h, 0);
    int a = placeHuman(-0.8f, 0, 13, 3.1415927f, 1, rifle);
    int b = placeHuman(0.8f, 0, 13, 3.1415927f, 1, rifle);
    int thrownAt = -1;
    Vec3 burst{};
    for (int i = 0; i < 600 && thrownAt < 0; i++) {
        runBot();
        bool fires = letsGrenadeGo(h);
        updateHumans();
        if (fires) {
            thrownAt = i;
            burst = burstOfThrowFrom(h);
        }
    }
    ASSERT_GE(thrownAt, 0) << "no throw";
    humans[a].z = humans[b].z = 40.0f;
    float start = hypotf(h.x - burst.x, h.z - burst.z);
    float nearest = start;
    for (int t = 0; t < grenadeFuse; t++) {
        play(1);
        nearest = fminf(nearest, nearestBlastPoint(h, burst));
    }
    EXPECT_LT(hypotf(humans[a].x - h.x, humans[a].z - h.z), 40.0f) << "it went after them";
    EXPECT_GT(nearest, blastRadius) << "it walked into its own blast";
}

TEST_F(BotDecisions, HurtOrReloadingInSightOfAnEnemyItMovesOutOfItsLineOfSight) {
    // Out of sight (or in it) over the ticks from..to: a hurt bot stays
    // hidden, a reloading one until the AK47's 52-tick reload is done.
    struct Case { int health; int magazine; bool hides; int from, to; const char* what; };
    const Case cases[] = {
        {30, 30, true, 40, 150, "hurt"},
        {120, 0, true, 35, 52, "reloading"},
        {120, 30, false, 40, 150, "healthy and loaded"},
    };
    for (const Case& c : cases) {
        SetUp();
        addBox(-1.5f, 0, 3.0f, 1.0f, 3.0f, 3.4f);  // a wall a step to its left
        Human& h = humans[self];
        h.x = 2.0f;
        h.health = (int16_t)c.health;
        h.magazine[1] = (uint8_t)c.magazine;
        h.reserve[1] = 60;
        int enemy = placeHuman(0, 0, 14, 3.1415927f, 1, rifle);
        ASSERT_TRUE(botLineOfSight(self, enemy));
        int inSight = 0;
        for (int i = 0; i < c.to; i++) {
            play(1);
            if (i >= c.from) inSight += botLineOfSight(self, enemy) ? 1 : 0;
        }
        if (c.hides)
            EXPECT_EQ(inSight, 0) << c.what << ": still in the enemy's sight";
        else
            EXPECT_GT(inSight, (c.to - c.from) * 8 / 10) << c.what << ": it should stay and fight";
    }
}

TEST_F(BotDecisions, StepsAwayFromATeamMateStandingTooClose) {
    int mate = placeHuman(0.1f, 0, 0.45f, 0.0f, 0, rifle);
    float closest = 9.0f;
    for (int i = 0; i < 60; i++) {
        play(1);
        if (i >= 15) closest = fminf(closest, hypotf(humans[self].x - humans[mate].x, humans[self].z - humans[mate].z));
    }
    EXPECT_GT(closest, 0.7f);
}

// A team-mate running at the bot (0.14 a tick, a run's speed) along a line
// through its spot, from ahead, from behind and from the side: the bot is
// judged where both will be, and gets out of the way in time.
TEST_F(BotDecisions, GetsOutOfTheWayOfATeamMateRunningAtIt) {
    struct Case { float fromX, fromZ; const char* what; };
    const Case cases[] = {{0.0f, 5.0f, "ahead"}, {0.0f, -5.0f, "behind"}, {5.0f, 0.2f, "the side"}};
    for (const Case& c : cases) {
        SetUp();
        int mate = placeHuman(c.fromX, 0, c.fromZ, 0.0f, 0, rifle);
        float stepX = -c.fromX / 5.0f * 0.14f, stepZ = -c.fromZ / 5.0f * 0.14f;
        float closest = 9.0f;
        for (int i = 0; i < 75; i++) {
            runBot();
            humans[mate].x += stepX;
            humans[mate].z += stepZ;
            updateHumans();
            closest = fminf(closest, hypotf(humans[self].x - humans[mate].x, humans[self].z - humans[mate].z));
        }
        EXPECT_GT(closest, 0.7f) << "a team-mate running at it from " << c.what;
    }
}

// Two of a team going for one weapon meet on top of it: the one farther
// from it leaves it to the nearer, one near it or running to it.
TEST_F(BotDecisions, LeavesAWeaponToATeamMateNearerToIt) {
    struct Case { float mateX, mateZ; bool running, fetches; };
    const Case cases[] = {{5.0f, 3.0f, false, false}, {-5.0f, -3.0f, false, true}, {6.0f, 11.0f, false, true},
                          {6.0f, 11.0f, true, false}};
    for (const Case& c : cases) {
        SetUp();
        Human& h = humans[self];
        h.weapon[0] = h.weapon[1] = WeaponNone;
        h.magazine[0] = h.magazine[1] = h.reserve[0] = h.reserve[1] = 0;
        int g = placeGroundWeapon(6, 0.05f, 4, 0, rifle, 30, 60, 0, 0, 0);
        ASSERT_GE(g, 0);
        groundWeapons[g].falling = 0;
        int mate = placeHuman(c.mateX, 0, c.mateZ, 0.0f, 0, rifle);
        for (int i = 0; i < 8; i++) {
            if (c.running) humans[mate].z -= 0.14f;  // still 6.9 from the weapon, nearer than the bot
            play(1);
        }
        int replace = 0;
        EXPECT_EQ(botWeaponToFetch(h, &replace) == g, c.fetches)
            << "team-mate at " << c.mateX << " " << c.mateZ << (c.running ? " running to it" : "");
        EXPECT_EQ(bot.goalKind == BotGoalWeapon, c.fetches)
            << "team-mate at " << c.mateX << " " << c.mateZ << (c.running ? " running to it" : "");
    }
}

// Hurt in sight of an enemy, the bot hides behind the wall; with a
// team-mate already standing in that hiding place it takes another one.
TEST_F(BotDecisions, TakesCoverApartFromATeamMateHidingThere) {
    float hiddenX = 0, hiddenZ = 0;
    for (bool mateThere : {false, true}) {
        SetUp();
        addBox(-1.5f, 0, 3.0f, 1.0f, 3.0f, 3.4f);
        Human& h = humans[self];
        h.x = 2.0f;
        h.health = 30;
        int mate = -1;
        if (mateThere) mate = placeHuman(hiddenX, 0, hiddenZ, 0.0f, 0, rifle);
        int enemy = placeHuman(0, 0, 14, 3.1415927f, 1, rifle);
        int inSight = 0;
        for (int i = 0; i < 150; i++) {
            play(1);
            if (i >= 60) inSight += botLineOfSight(self, enemy) ? 1 : 0;
        }
        EXPECT_EQ(inSight, 0) << (mateThere ? "with" : "without") << " a team-mate in the nearest hiding place";
        if (!mateThere) {
            hiddenX = h.x, hiddenZ = h.z;
            continue;
        }
        EXPECT_GT(hypotf(h.x - humans[mate].x, h.z - humans[mate].z), 1.2f) << "hid on top of the team-mate";
    }
}

// A fall is measured from the highest point to the landing, also when the
// jump key is held and the body takes off again in the tick it lands.
TEST_F(BotDecisions, MeasuresAFallThatEndsInAnotherJump) {
    for (bool jumpHeld : {false, true}) {
        SetUp();
        play(1);
        Human& h = humans[self];
        h.y = 4.0f;
        h.velY = -0.01f;
        if (jumpHeld) {
            bot.unstickKeys = IN_JUMP;
            bot.unstickUntil = 1000;
        }
        for (int i = 0; i < 60 && bot.lastLandAt < 0; i++) play(1);
        EXPECT_GT(bot.lastLandAt, 0) << (jumpHeld ? "jump held" : "no jump");
        EXPECT_NEAR(bot.lastDrop, 4.0f, 0.3f) << (jumpHeld ? "jump held" : "no jump");
    }
}

// Seven seconds on one spot pressing the keys: the bot gets loose, with a
// jump on a wide floor, along a narrow landing rather than off it, and
// gives up the weapon it was going for.
TEST_F(BotDecisions, AfterALongStandItGetsLooseWithoutJumpingOffALanding) {
    struct Case { bool landing; };
    for (Case c : {Case{false}, Case{true}}) {
        SetUp();
        Human& h = humans[self];
        if (c.landing) {
            addBox(-0.6f, 0, -10, 0.6f, 3.0f, 10);  // 1.2 wide, 3 high
            h.y = 3.0f;
        }
        int g = placeGroundWeapon(0, 0.05f, -12, 0, rifle, 30, 60, 0, 0, 0);
        ASSERT_GE(g, 0);
        groundWeapons[g].falling = 0;
        play(1);
        bot.goalKind = BotGoalWeapon;
        bot.goalRef = g;
        h.input = IN_FORWARD;
        bot.standX = h.x, bot.standZ = h.z;
        bot.standSince = 1;
        bot.tick = 300;
        bot.standKickAt = -100000;
        runBot();
        EXPECT_EQ(bot.standKickAt, bot.tick) << (c.landing ? "landing" : "floor");
        EXPECT_NE(h.input & (IN_FORWARD | IN_BACK | IN_STRAFE_LEFT | IN_STRAFE_RIGHT), 0);
        if (!c.landing) {
            EXPECT_NE(h.input & IN_JUMP, 0) << "a jump on the floor";
        }
        EXPECT_NE(bot.goalKind == BotGoalWeapon && bot.goalRef == g, true) << "the weapon is given up";
        int replace = 0;
        EXPECT_NE(botWeaponToFetch(h, &replace), g) << "and left alone a while";
        updateHumans();
        // The keys of getting loose, then its own way again.
        float lowest = h.y;
        while (bot.tick < bot.unstickUntil) {
            play(1);
            lowest = fminf(lowest, h.y);
        }
        if (c.landing) {
            EXPECT_GT(lowest, 2.9f) << "still up on the landing";
        }
    }
}

// Held on one spot (as at a rail it cannot get over) it tries again soon
// after the first time, each time a way of its own.
TEST_F(BotDecisions, HeldOnASpotItTriesToGetLooseAgainSoon) {
    Human& h = humans[self];
    int kicks = 0, lastKick = -1, longestGap = 0;
    for (int i = 0; i < 500; i++) {
        play(1);
        // Pressing on, it never leaves the spot.
        if (!(h.input & (IN_FORWARD | IN_BACK | IN_STRAFE_LEFT | IN_STRAFE_RIGHT))) h.input |= IN_FORWARD;
        h.x = 0.0f, h.z = 0.0f;
        if (bot.standKickAt == bot.tick) {
            if (lastKick >= 0) longestGap = std::max(longestGap, bot.tick - lastKick);
            lastKick = bot.tick;
            kicks++;
        }
    }
    EXPECT_GE(kicks, 4) << "in 15 s on one spot";
    EXPECT_LE(longestGap, 90) << "ticks between tries after the first (not another 7 s)";
}

// The session table as the host would send it: entry i plays human slot i.
void nameEntry(int slot, const char* name) {
    SessionEntry& e = sessionTable[slot];
    e = SessionEntry{};
    snprintf(e.name, sizeof e.name, "%s", name);
    e.active = 1;
    e.humanSlot = (int16_t)slot;
    humans[slot].controller = slot;
}

TEST_F(BotDecisions, OneOrTwoBotsOfATeamGoWithAPersonOfAnySlot) {
    struct Case { int botsBefore; bool follows; };
    // This bot as the first, the second and the third bot of its team.
    for (Case c : {Case{0, true}, Case{1, true}, Case{2, false}}) {
        resetWorld(1);
        addFloor();
        bot = BotState{};
        startBot(3);
        for (SessionEntry& e : sessionTable) e = SessionEntry{};
        for (int k = 0; k < c.botsBefore; k++) nameEntry(placeHuman(-20.0f + 3.0f * (float)k, 0, -20, 0.0f, 0, rifle), "bot-Other");
        self = placeHuman(0, 0, 0, 0.0f, 0, rifle);
        localSlot = self;
        nameEntry(self, "bot-Self");
        int person = placeHuman(14, 0, 9, 0.0f, 0, rifle);  // a high slot
        nameEntry(person, "Pat");
        float d = 99.0f;
        for (int i = 0; i < 400; i++) {
            play(1);
            d = hypotf(humans[self].x - humans[person].x, humans[self].z - humans[person].z);
        }
        if (c.follows)
            EXPECT_LT(d, 6.0f) << "bot number " << c.botsBefore + 1 << " goes with the person";
        else
            EXPECT_GT(d, 10.0f) << "bot number " << c.botsBefore + 1 << " holds or pushes";
    }
    for (SessionEntry& e : sessionTable) e = SessionEntry{};
}

TEST(BotWeaponRating, EmptyAndUnusableWeaponsRateNothing) {
    EXPECT_EQ(botWeaponRating(WeaponNone, 30), 0);
    EXPECT_EQ(botWeaponRating(WeaponCase, 30), 0);
    EXPECT_EQ(botWeaponRating(rifle, 0), 0);
    EXPECT_EQ(botWeaponRating(99, 30), 0);
    EXPECT_GT(botWeaponRating(rifle, 30), botWeaponRating(3, 30)) << "a rifle beats a pistol";
    EXPECT_GT(botWeaponRating(rifle, 30), botWeaponRating(rifle, 2)) << "rounds count";
    // Far away the spread of automatic fire tells; close up its rate does.
    constexpr int sniper = 2, smg = 6;  // PSG1, MAC10
    EXPECT_GT(botWeaponRatingAt(sniper, 20, 30.0f), botWeaponRatingAt(smg, 90, 30.0f));
    EXPECT_GT(botWeaponRatingAt(smg, 90, 4.0f), botWeaponRatingAt(sniper, 20, 4.0f));
}

}  // namespace
