#pragma once
// Short-lived sprite effects: camera-facing squares that move, spin, grow and
// fade by fixed amounts every tick. They never influence the game.
#include <cstdint>

#include "common/vector3.h"

constexpr int effectCount = 65;

// Texture-table numbers of the effect sprites.
enum EffectTexture : uint8_t {
    TexSmoke = 12,        // "./data/smoke.dds"
    TexMuzzleFlash = 13,  // "./data/mflash.dds"
    TexBlood = 14,        // "./data/blood.dds"
    TexCase = 15,         // "./data/yakkyou.dds"
};

struct Effect {
    float x, y, z;
    float angle;     // about the line of sight, radians
    float size;      // half the edge of the square
    uint8_t darkness;  // drawn grey level is 255 - darkness
    uint8_t alpha;
    float velX, velY, velZ;
    float gravity;   // added to velY every tick
    float spin;      // added to angle every tick
    float growth;    // added to size every tick
    int8_t darkening;
    int8_t fading;
    uint8_t life;    // 0 free; 255 lives until faded out
    uint8_t texture; // an EffectTexture
};

extern Effect effects[effectCount];
// Effect slots farthest first, ended by -1 when fewer than effectCount are listed.
extern int32_t effectOrder[effectCount];

// Takes the first free slot; dropped silently when all are in use.
// Note the argument order: spin comes before gravity.
void spawnEffect(float x, float y, float z, float angle, float size, int darkness, int alpha,
                 float velX, float velY, float velZ, float spin, float gravity, float growth,
                 int darkening, int fading, int life, int texture);
void updateEffects();
// Rebuilds effectOrder from the camera (sim/cameras.h); effects behind it are left out.
void sortEffects();
void clearEffects();
