#pragma once
// Small hand-made levels and a clean game state for the simulation tests.
#include <cstring>

#include "common/config_image.h"
#include "common/game_state.h"
#include "common/input_state.h"
#include "common/random.h"
#include "sim/cameras.h"
#include "sim/fx_tables.h"
#include "sim/human.h"
#include "world/articles.h"
#include "world/block_geometry.h"
#include "world/ground_weapon_table.h"

// Empties every table and level; the machine plays the given role with
// localSlot 0 and blood on.
inline void resetWorld(int role) {
    clearHumans();
    for (Human& h : humans) h = Human{};
    for (int32_t& c : stepCooldown) c = 0;
    clearFxTables();
    clearGroundWeapons();
    clearArticles();
    clearBlockGeometry();
    netRole = role;
    localSlot = 0;
    zoomOn = 0;
    mouseDeltaX = mouseDeltaY = 0;
    mouseScale = 0.1f;
    memset(keysNow, 0, sizeof keysNow);
    memset(keysBefore, 0, sizeof keysBefore);
    memset(configImage, 0, CfgMouseSensitivity);  // every key on code 0
    configImage[CfgBlood] = 1;
    seedGameRand(12345);
    resetCameras();
}

// A block from eight corners in world units: 0..3 the top face, 4..7 the
// bottom face below them, both counter-clockwise seen from +x/+z ordering
// (min x min z, max x min z, max x max z, min x max z).
inline void addBlockCorners(const float top[4][3], const float bottom[4][3]) {
    Block& b = blocks[blockCount++];
    b = Block{};
    for (int i = 0; i < 4; i++) {
        b.cornerX[i] = top[i][0] * 10.0f;
        b.cornerY[i] = top[i][1] * 10.0f;
        b.cornerZ[i] = top[i][2] * 10.0f;
        b.cornerX[i + 4] = bottom[i][0] * 10.0f;
        b.cornerY[i + 4] = bottom[i][1] * 10.0f;
        b.cornerZ[i + 4] = bottom[i][2] * 10.0f;
    }
    for (int f = 0; f < 6; f++) b.faceTexture[f] = 0;
    buildBlockGeometry();
}

// An axis-aligned box in world units.
inline void addBox(float x0, float y0, float z0, float x1, float y1, float z1) {
    const float top[4][3] = {{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}};
    const float bottom[4][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}};
    addBlockCorners(top, bottom);
}

// A wide floor whose top is at height 0.
inline void addFloor() { addBox(-40.0f, -2.0f, -40.0f, 40.0f, 0.0f, 40.0f); }

// A Ready human of a person's character with the given weapon in hand (slot 1).
inline int placeHuman(float x, float y, float z, float yaw, int team, int weapon) {
    int slot = spawnHuman(x, y, z, yaw, 9, team, 0, weapon);
    humans[slot].pitch = 0.0f;
    humans[slot].controller = slot;
    return slot;
}
