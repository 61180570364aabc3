// Pins the simulation's float32 results. Every machine must compute the same
// positions, hits and deaths from the same inputs, so a change that only
// makes the collision queries or the tick faster must leave these digests
// exactly as they are. The expected numbers were produced by the simulation
// before any speed work was done on it; a changed number means a changed
// result, not a test to update.
//
// They were pinned again once, for a change of the rules and nothing else:
// a slide against a block (slideAgainstBlocks) no longer carries a body
// farther than its own move when the move leads out through the face its
// probe remembered. Before, such a slide threw bodies up to tens of units;
// the movement rules put them back each tick but kept each tick's fall
// speed, so that a body pressed into some corners hung there and then landed
// dead with nobody as its killer (tests/sim/corner_fall_test.cpp replays
// the recorded inputs). The numbers below are the same simulation with that
// one limit; the queries' other answers and the speed work are unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "fx/effects.h"
#include "fx/wall_marks.h"
#include "sim/bullets.h"
#include "sim/grenades.h"
#include "sim/ground_weapons.h"
#include "sim/humans.h"
#include "sim/movement.h"
#include "sim/weapons.h"
#include "tests/sim/test_level.h"
#include "world/collision.h"

namespace {

// FNV-1a over 32-bit words; floats by their bit patterns.
struct Digest {
    uint64_t value = 1469598103934665603ull;
    void word(uint32_t w) {
        for (int i = 0; i < 4; i++) {
            value ^= (w >> (8 * i)) & 0xFF;
            value *= 1099511628211ull;
        }
    }
    void number(int v) { word((uint32_t)v); }
    void real(float f) {
        uint32_t bits;
        memcpy(&bits, &f, sizeof bits);
        word(bits);
    }
    void vec(Vec3 v) {
        real(v.x);
        real(v.y);
        real(v.z);
    }
};

// A small generator of the test's own, so that the scripted inputs do not
// share the game's random sequence.
struct Script {
    uint32_t state;
    uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    float between(float lo, float hi) { return lo + (hi - lo) * (float)(next() & 0xFFFF) / 65535.0f; }
};

// A box turned by yaw about its vertical axis through (cx, cz).
void addTurnedBox(float cx, float cz, float halfX, float halfZ, float y0, float y1, float yaw) {
    float s = sinf(yaw), c = cosf(yaw);
    const float local[4][2] = {{-halfX, -halfZ}, {halfX, -halfZ}, {halfX, halfZ}, {-halfX, halfZ}};
    float top[4][3], bottom[4][3];
    for (int i = 0; i < 4; i++) {
        float x = cx + local[i][0] * c + local[i][1] * s;
        float z = cz - local[i][0] * s + local[i][1] * c;
        top[i][0] = bottom[i][0] = x;
        top[i][2] = bottom[i][2] = z;
        top[i][1] = y1;
        bottom[i][1] = y0;
    }
    addBlockCorners(top, bottom);
}

// A ramp along +x rising from height 0 at x0 to rise at x1.
void addRamp(float x0, float z0, float x1, float z1, float rise) {
    const float top[4][3] = {{x0, 0.0f, z0}, {x1, rise, z0}, {x1, rise, z1}, {x0, 0.0f, z1}};
    const float bottom[4][3] = {{x0, -0.5f, z0}, {x1, -0.5f, z0}, {x1, -0.5f, z1}, {x0, -0.5f, z1}};
    addBlockCorners(top, bottom);
}

// Pillars, turned boxes, ramps, a slab overhead and overlapping blocks, spread
// over every band so that the band masks and the long segments both matter.
void buildMixedLevel() {
    addFloor();
    for (int i = 0; i < 30; i++) {
        float x = (float)(i % 6) * 9.0f - 24.0f, z = (float)(i / 6) * 9.0f - 20.0f;
        addBox(x, -0.5f, z, x + 1.2f, 2.5f + (float)(i % 3), z + 0.8f);
    }
    for (int i = 0; i < 10; i++)
        addTurnedBox((float)i * 5.0f - 22.0f, (float)(i % 4) * 7.0f - 10.0f, 1.0f, 0.6f, -0.5f,
                     1.5f + (float)i * 0.2f, (float)i * 0.37f + 0.1f);
    addRamp(-6.0f, -3.0f, 0.0f, 3.0f, 1.2f);
    addRamp(10.0f, 12.0f, 16.0f, 15.0f, 2.0f);
    addBox(-8.0f, 3.5f, -8.0f, 8.0f, 3.8f, 8.0f);  // a roof the grenades bounce under
    addBox(18.0f, -0.5f, -2.0f, 21.0f, 1.0f, 2.0f);
    addBox(19.0f, -0.5f, -1.0f, 22.0f, 2.0f, 1.0f);  // overlaps the one before
    addBox(-0.3f, -0.5f, 20.0f, 0.3f, 4.0f, 30.0f);  // a thin wall across the z = 0 band edge
}

void foldHumans(Digest& d) {
    for (const Human& h : humans) {
        d.real(h.x), d.real(h.y), d.real(h.z), d.real(h.yaw), d.real(h.pitch);
        d.real(h.velX), d.real(h.velY), d.real(h.velZ), d.real(h.bodyYaw), d.real(h.armAngle);
        d.real(h.deathTilt);
        d.number(h.state), d.number(h.health), d.number(h.animFrame), d.number(h.stateTimer);
        d.number(h.activeSlot), d.number(h.weapon[0]), d.number(h.weapon[1]);
        d.number(h.magazine[0]), d.number(h.magazine[1]), d.number(h.recoilSpread);
        d.number(h.hitDirection), d.number(h.lastAttacker);
    }
}

void foldProjectiles(Digest& d) {
    for (const Bullet& b : bullets) {
        d.real(b.x), d.real(b.y), d.real(b.z), d.real(b.yaw), d.real(b.pitch);
        d.number(b.life), d.number(b.power), d.number(b.penetration), d.number(b.lastHit);
    }
    for (const Grenade& g : grenades) {
        d.real(g.x), d.real(g.y), d.real(g.z), d.real(g.velX), d.real(g.velY), d.real(g.velZ);
        d.number(g.active), d.number(g.fuse);
    }
    for (const Effect& e : effects) {
        d.real(e.x), d.real(e.y), d.real(e.z), d.real(e.size);
        d.number(e.life), d.number(e.alpha), d.number(e.texture);
    }
    for (const WallMark& m : wallMarks) d.vec(Vec3{m.x, m.y, m.z}), d.number(m.life);
    for (const GroundWeapon& g : groundWeapons) {
        d.real(g.x), d.real(g.y), d.real(g.z), d.number(g.weapon), d.number(g.falling);
    }
    for (const Article& a : articles) d.real(a.x), d.real(a.y), d.real(a.z), d.number(a.health);
}

const uint16_t scriptedKeys[] = {
    IN_FORWARD,
    IN_FORWARD | IN_FIRE,
    IN_FORWARD | IN_STRAFE_LEFT | IN_TURN_RIGHT | IN_FIRE,
    IN_BACK | IN_TURN_LEFT,
    IN_FORWARD | IN_JUMP,
    IN_STRAFE_RIGHT | IN_LOOK_UP | IN_FIRE,
    IN_FORWARD | IN_WALK | IN_LOOK_DOWN,
    IN_RELOAD,
    IN_CHANGE_WEAPON,
    IN_FORWARD | IN_FIRE | IN_TURN_LEFT,
    IN_DROP_WEAPON,
    0,
};
constexpr int scriptedKeyCount = (int)(sizeof scriptedKeys / sizeof scriptedKeys[0]);

// Thirteen humans of both teams with scripted keys, a grenade thrown into
// the level every seventh tick and a stray bullet every other tick, on the host so that bullets hit bodies and
// grenades explode. Returns the digest of every tick's state.
uint64_t runScriptedMatch(int ticks) {
    resetWorld(0);
    clearEntryFaceMemory();
    buildMixedLevel();
    const int8_t arms[] = {1, 2, 3, 5, 9, 10, 12, 19, 8, 14, 20, 6, 11};
    for (int i = 0; i < humanCount; i++) {
        int slot = placeHuman((float)(i % 5) * 4.3f - 9.0f, 0.0f, (float)(i / 5) * 5.1f - 6.0f,
                              (float)i * 0.9f, i % 2, arms[i]);
        humans[slot].weapon[0] = WeaponGrenade;
        humans[slot].magazine[0] = 1;
        humans[slot].reserve[1] = 200;
    }
    for (int i = 0; i < 4; i++) placeArticle((float)i * 6.0f - 9.0f, 2.0f, 9.0f, 0.0f, i, 1);

    Script script{20240611u};
    Digest d;
    for (int tick = 0; tick < ticks; tick++) {
        updateEffects();
        updateWallMarks();
        for (int i = 0; i < humanCount; i++) {
            if (tick % 9 == 0) humans[i].input = scriptedKeys[script.next() % scriptedKeyCount];
            moveLocalHuman(i);
            applyWeaponActions(i);
        }
        updateHumans();
        if (tick % 7 == 0) {
            int g = spawnGrenade(script.between(-20, 20), script.between(1, 3), script.between(-15, 15),
                                 script.between(-3.1f, 3.1f), script.between(-0.5f, 0.9f),
                                 script.between(0.2f, 0.9f), 40, 1);
            if (g >= 0) grenades[g].thrower = tick % humanCount;
        }
        if (tick % 2 == 0) {
            // Stray fast bullets from anywhere, many crossing band edges.
            int b = spawnBullet(script.between(-30, 30), script.between(0.3f, 3), script.between(-30, 30),
                                script.between(-3.1f, 3.1f), script.between(-0.3f, 0.3f),
                                8 + (int)(script.next() % 7), 30, 60, 2, tick % 3 == 0);
            if (b >= 0) bullets[b].shooter = tick % humanCount, bullets[b].id = tick;
        }
        updateGrenades();
        updateBullets();
        updateGroundWeapons();
        updateArticles();
        foldHumans(d);
        foldProjectiles(d);
    }
    return d.value;
}

// Every query on a spread of points and segments: near face centres and
// planes, across band edges, long and short, starting inside and outside.
uint64_t runQueries() {
    resetWorld(0);
    clearEntryFaceMemory();
    buildMixedLevel();
    Script script{77u};
    Digest d;
    for (int i = 0; i < 4000; i++) {
        Vec3 p{script.between(-45, 45), script.between(-3, 6), script.between(-45, 45)};
        if (i % 4 == 1) {
            // On or next to a face centre of some block.
            Vec3 c = faceCentres[script.next() % (unsigned)(blockCount * facesPerBlock)];
            float nudge = (float)((int)(script.next() % 5) - 2) * 1.0e-6f;
            p = Vec3{c.x + nudge, c.y - nudge, c.z + nudge};
        }
        Vec3 q{p.x + script.between(-3, 3), p.y + script.between(-2, 2), p.z + script.between(-3, 3)};
        if (i % 8 == 3) q = Vec3{script.between(-45, 45), script.between(-3, 6), script.between(-45, 45)};
        int slot = (int)(script.next() % 210);  // a few outside the memory
        int face = -7;
        d.number(pointInBlocks(p));
        d.number(findBlockAt(p, slot, &face));
        d.number(face);
        d.number(segmentBlocked(p, q));
        Vec3 hit{-1, -1, -1};
        d.number(segmentNearestHit(p, q, &hit));
        d.vec(hit);
        float x = q.x, y = q.y, z = q.z;
        d.number(slideAgainstBlocks(q, x, y, z, p.x, p.y, p.z, slot, i % 3));
        d.real(x), d.real(y), d.real(z);
    }
    return d.value;
}

// Blocks a level file may hold although no editor makes them: a twisted top,
// faces turned inward, a block squashed flat, a tiny one and one far out
// (farOut decides how far: within the reach of every query or beyond it).
void buildOddLevel(float farOut) {
    addFloor();
    const float twistedTop[4][3] = {{2, 2, 2}, {4, 2.6f, 2}, {4, 2, 4}, {2, 1.5f, 4}};
    const float twistedBottom[4][3] = {{2, 0, 2}, {4, 0, 2}, {4, 0, 4}, {2, 0, 4}};
    addBlockCorners(twistedTop, twistedBottom);
    const float inwardTop[4][3] = {{-4, 0, 6}, {-4, 0, 8}, {-2, 0, 8}, {-2, 0, 6}};
    const float inwardBottom[4][3] = {{-4, 2, 6}, {-4, 2, 8}, {-2, 2, 8}, {-2, 2, 6}};
    addBlockCorners(inwardTop, inwardBottom);
    addBox(6, 1, -6, 9, 1, -3);  // no height at all
    addBox(0.5f, 0.5f, 0.5f, 0.501f, 0.501f, 0.501f);
    addTurnedBox(-7, -7, 2, 0.5f, -0.5f, 3, 0.7f);
    addBox(farOut, 0, farOut, farOut + 4, 3, farOut + 2);
}

uint64_t runOddQueries(float farOut) {
    resetWorld(0);
    clearEntryFaceMemory();
    buildOddLevel(farOut);
    Script script{9001u};
    Digest d;
    for (int i = 0; i < 3000; i++) {
        Vec3 p{script.between(-12, 12), script.between(-2, 5), script.between(-12, 12)};
        if (i % 5 == 1) p = faceCentres[script.next() % (unsigned)(blockCount * facesPerBlock)];
        if (i % 5 == 2) p.y = script.between(-90, 90);  // far above and below the level
        if (i % 7 == 3) p = Vec3{farOut + script.between(-1, 5), script.between(-1, 4), farOut + script.between(-1, 3)};
        Vec3 q{p.x + script.between(-4, 4), p.y + script.between(-3, 3), p.z + script.between(-4, 4)};
        if (i % 11 == 4) q = Vec3{script.between(-45, 45), script.between(-3, 6), script.between(-45, 45)};
        int slot = (int)(script.next() % probeSlotCount);
        int face = -7;
        d.number(pointInBlocks(p));
        d.number(findBlockAt(p, slot, &face));
        d.number(face);
        Vec3 hit{-1, -1, -1};
        d.number(segmentNearestHit(p, q, &hit));
        d.vec(hit);
        d.number(segmentBlocked(q, p));
        float x = q.x, y = q.y, z = q.z;
        d.number(slideAgainstBlocks(q, x, y, z, p.x, p.y, p.z, slot, i % 3));
        d.real(x), d.real(y), d.real(z);
    }
    return d.value;
}

TEST(SimulationDigest, ScriptedMatchKeepsItsResults) {
    // Digest of 400 ticks as computed by the simulation before its speed
    // work, with the slide limited to the move (above).
    EXPECT_EQ(runScriptedMatch(400), 11245564825246523670ull);
    // Something really happened: bodies fell, bullets and grenades flew.
    int hurt = 0;
    for (const Human& h : humans) hurt += h.health < 100 || h.state == Dead || h.state == Dying;
    EXPECT_GT(hurt, 0);
}

TEST(SimulationDigest, CollisionQueriesKeepTheirResults) {
    // Digest of the query answers as computed before the speed work, with
    // the slide limited to the move.
    EXPECT_EQ(runQueries(), 9944578660753220398ull);
}

TEST(SimulationDigest, OddBlocksKeepTheirResults) {
    // Digests of the query answers as computed before the speed work, with
    // the far block 2000 units out and 7000 units out, with the slide
    // limited to the move.
    EXPECT_EQ(runOddQueries(2000.0f), 15859397291627072671ull);
    EXPECT_EQ(runOddQueries(7000.0f), 300113667113284397ull);
}

TEST(SimulationDigest, QueriesFollowABlockCountChangedWithoutARebuild) {
    resetWorld(0);
    addFloor();
    addBox(2, 0, 2, 4, 3, 4);
    Vec3 inBox{3, 1.5f, 3};
    ASSERT_TRUE(pointInBlocks(inBox));
    ASSERT_EQ(findBlockAt(inBox, 5, nullptr), 1);
    blockCount = 1;  // only the floor counts now; the level was not rebuilt
    EXPECT_FALSE(pointInBlocks(inBox));
    EXPECT_EQ(findBlockAt(inBox, 5, nullptr), -1);
    EXPECT_EQ(segmentNearestHit(Vec3{0, 1.5f, 3}, Vec3{3, 1.5f, 3}), -1);
    EXPECT_TRUE(pointInBlocks(Vec3{3, -1, 3}));
    blockCount = 0;
    EXPECT_FALSE(pointInBlocks(Vec3{3, -1, 3}));
    EXPECT_FALSE(segmentBlocked(Vec3{0, 1, 0}, Vec3{0, -3, 0}));
}

TEST(SimulationDigest, SameInputsGiveTheSameDigest) {
    uint64_t first = runScriptedMatch(60);
    EXPECT_EQ(runScriptedMatch(60), first);
    EXPECT_NE(runScriptedMatch(61), first);
}

}  // namespace
