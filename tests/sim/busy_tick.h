#pragma once
// The busiest tick the simulation can have: 13 humans moving with the local
// steps applied to each, every bullet in flight at the highest speed, every
// grenade in the air and every effect alive, on the largest built-in mission
// when its files are there and on a maze of 160 blocks otherwise.
#include <cstdio>
#include <unistd.h>

#include "fx/effects.h"
#include "fx/wall_marks.h"
#include "sim/bullets.h"
#include "sim/grenades.h"
#include "sim/ground_weapons.h"
#include "sim/humans.h"
#include "sim/movement.h"
#include "sim/weapons.h"
#include "tests/sim/test_level.h"
#include "world/mission_table.h"

// Loads the built-in mission with the most blocks; false when none is found.
inline bool loadLargestMission() {
    if (chdir(KORVANE_RUN_DIR) != 0) return false;
    int best = -1, bestBlocks = 0;
    for (int m = 0; m < missionCount; m++) {
        char path[256];
        int n = snprintf(path, sizeof path, "%stemp.bd1", missionTable[m].directory);
        if (n < 0 || n >= (int)sizeof path) continue;
        FILE* f = fopen(path, "rb");
        if (!f) continue;
        fclose(f);
        if (loadBlockFile(missionTable[m].directory, "temp.bd1") && blockCount > bestBlocks) {
            best = m;
            bestBlocks = blockCount;
        }
    }
    if (best < 0) return false;
    loadBlockFile(missionTable[best].directory, "temp.bd1");
    return true;
}

// A floor with 159 pillars in a grid: every block a candidate somewhere.
inline void buildMaze() {
    addFloor();
    for (int i = 0; blockCount < maxBlocks; i++) {
        float x = (float)(i % 13) * 6.0f - 36.0f, z = (float)(i / 13) * 6.0f - 36.0f;
        addBox(x, -0.5f, z, x + 1.0f, 3.0f, z + 1.0f);
    }
}

inline int busiestBulletSpeed() {
    int fastest = 0;
    for (const WeaponSpec& w : weaponTable)
        if (w.bulletSpeed > fastest) fastest = w.bulletSpeed;
    return fastest;
}

// Tops the pools up again so that every tick stays the busiest one.
inline void refillBusyPools() {
    int speed = busiestBulletSpeed();
    for (int i = 0; i < bulletCount; i++) {
        if (bullets[i].life != 0) continue;
        int b = spawnBullet((float)(i % 7) - 3.0f, 1.5f, (float)(i / 7) - 3.0f, (float)i * 0.9f,
                            0.0f, speed, 40, 70, 2, i % 2);
        bullets[b].shooter = i % humanCount;
        bullets[b].id = i;
    }
    for (int i = 0; i < grenadeCount; i++)
        if (grenades[i].active == 0) {
            int g = spawnGrenade((float)i - 9.0f, 2.0f, 4.0f, (float)i, 0.3f, 0.8f, 100, 1);
            grenades[g].thrower = i % humanCount;
        }
    for (int i = 0; i < effectCount; i++)
        if (effects[i].life == 0)
            spawnEffect((float)(i % 9), 1.0f, (float)(i / 9), 0, 0.3f, 0, 200, 0.01f, 0.01f, 0,
                        0.02f, -0.001f, 0.01f, 0, -1, 255, TexSmoke);
}

// Host role, so that the bullets test bodies and the grenades count their fuses.
inline void setUpBusyTick() {
    resetWorld(0);
    if (!loadLargestMission()) {
        clearBlockGeometry();
        buildMaze();
    }
    for (int i = 0; i < humanCount; i++) {
        int slot = placeHuman((float)(i % 5) * 1.3f - 3.0f, 0.3f, (float)(i / 5) * 1.3f - 2.0f,
                              (float)i * 0.5f, i % 2, 1);
        humans[slot].input = IN_FORWARD | IN_STRAFE_LEFT | IN_FIRE | IN_TURN_RIGHT;
        humans[slot].health = 30000;
        humans[slot].reserve[1] = 250;
    }
    refillBusyPools();
}

// One tick in the order of the main loop, with the local steps run for every human.
inline void runBusyTick() {
    updateEffects();
    updateWallMarks();
    for (int i = 0; i < humanCount; i++) {
        moveLocalHuman(i);
        applyWeaponActions(i);
        if (humans[i].magazine[1] == 0) humans[i].magazine[1] = 30;
    }
    updateHumans();
    updateGrenades();
    updateBullets();
    updateGroundWeapons();
    refillBusyPools();
}
