/*
 * Turns shots, hits and explosions into spawnEffect calls with fixed looks, adding randomness
 * where a preset needs it. stepSprite serves the presets built on a bullet's step and draws just
 * an angle; presets with more randomness draw into locals first, because C++ leaves the order of
 * evaluating arguments open. The draws come from gameRand, so adding, dropping or reordering one
 * shifts the random values that follow. A sprite ends by its life count or by fading out,
 * whichever comes first, and life 255 leaves it to the fade.
 */
#include "fx/effect_presets.h"

#include "common/random.h"
#include "fx/effects.h"

static constexpr float degree = 0.017453289f;

// One draw reduced to whole degrees, then turned to radians: a draw of 450 leaves 90, about 1.571.
static float randomAngle() { return (float)(gameRand() % 360) * degree; }

// A bullet's sprite whose only random value is its angle.
static void stepSprite(Vec3 p, float size, int darkness, int alpha, Vec3 v, float growth,
                       int fading, int life, int texture) {
    float angle = randomAngle();
    spawnEffect(p.x, p.y, p.z, angle, size, darkness, alpha, v.x, v.y, v.z, 0.0f, 0.0f, growth,
                0, fading, life, texture);
}

// The puffs that drift back along, or on along, the bullet's path and rise a little.
static Vec3 drift(Vec3 s, float k) { return vec3(k * s.x, 0.01f + k * s.y, k * s.z); }

void spawnBloodSpray(Vec3 p, Vec3 s, float growth) {
    // Alpha 240 losing 12 a tick runs out on the twentieth update, the same one that ends life 20.
    stepSprite(p, 0.15f, 0, 240, scale3(s, -0.1f), growth, -12, 20, TexBlood);
}

// Draws in the order life, z, y, x, size, angle. Remainders 10 and 12 for life and vy give 27
// ticks and an upward speed of 0.09, which gravity cuts by 0.01 a tick.
void spawnBloodDrop(Vec3 p) {
    int life = gameRand() % 11 + 17;
    float vz = (float)(gameRand() % 13 - 6) * 0.01f;
    float vy = (float)(gameRand() % 13 - 6) * 0.01f + 0.03f;
    float vx = (float)(gameRand() % 13 - 6) * 0.01f;
    float size = (float)(gameRand() % 5 - 2) * 0.04f + 0.16f;
    float angle = randomAngle();
    spawnEffect(p.x, p.y, p.z, angle, size, 0, 255, vx, vy, vz, 0.0f, -0.01f, 0.01f, 0, -5, life,
                TexBlood);
}

void spawnBloodExit(Vec3 p, Vec3 s) {
    stepSprite(p, 0.08f, 0, 240, scale3(s, 0.6f), 0.06f, -24, 10, TexBlood);
}

void spawnHitPuff(Vec3 p, Vec3 s) { stepSprite(p, 0.3f, 20, 120, drift(s, -0.12f), 0.03f, -5, 24, TexSmoke); }

void spawnArticlePuffs(Vec3 p, Vec3 s) {
    // With life 255 the fade alone ends these: 160 less 12 a tick leaves 4 after thirteen updates,
    // and the fourteenth frees the slot.
    stepSprite(p, 0.1f, 10, 160, drift(s, -0.12f), 0.01f, -12, 255, TexSmoke);
    stepSprite(p, 0.1f, 10, 160, drift(s, 0.12f), 0.01f, -12, 255, TexSmoke);
}

void spawnWallDust(Vec3 p, Vec3 s) { stepSprite(p, 0.15f, 20, 160, drift(s, -0.12f), 0.01f, -8, 20, TexSmoke); }

void spawnWallExitDust(Vec3 p, Vec3 s) {
    stepSprite(p, 0.15f, 20, 160, drift(s, 0.25f), 0.01f, -8, 20, TexSmoke);
}

void spawnImpactPuffs(Vec3 p, Vec3 s) {
    stepSprite(p, 0.12f, 20, 150, drift(s, -0.1f), 0.01f, -9, 255, TexSmoke);
    stepSprite(p, 0.12f, 20, 150, drift(s, 0.2f), 0.01f, -9, 255, TexSmoke);
}

void spawnMuzzleFlash(Vec3 p, int damage, bool silenced) {
    // Size is half the edge, so damage 40 gives 0.12, a square 0.24 wide; a silenced shot ignores
    // damage.
    float size = silenced ? 0.06f : (float)damage * 0.003f;
    int alpha = silenced ? 120 : 160;
    float angle = randomAngle();
    // Life 1 frees the slot at the next updateEffects.
    spawnEffect(p.x, p.y, p.z, angle, size, 0, alpha, 0, 0, 0, 0, 0, 0, 0, 0, 1, TexMuzzleFlash);
}

// Two draws, one angle for each puff. Both fade out before their life count ends: the near one on
// its tenth update (120 less 12 a tick), the far one on its ninth.
void spawnGunSmoke(Vec3 p, Vec3 d, int damage) {
    Vec3 nearV = add3(scale3(d, 0.015f), vec3(0.0f, 0.002f, 0.0f));
    float angle = randomAngle();
    spawnEffect(p.x, p.y, p.z, angle, (float)damage * 0.002f, 0, 120, nearV.x, nearV.y, nearV.z,
                0, 0, 0.015f, 0, -12, 12, TexSmoke);
    Vec3 farV = scale3(d, 0.04f);
    angle = randomAngle();
    spawnEffect(p.x, p.y, p.z, angle, (float)damage * 0.0016f, 0, 120, farV.x, farV.y, farV.z, 0,
                0, 0.016f, 0, -14, 10, TexSmoke);
}

void spawnEmptyCase(Vec3 p, Vec3 velocity, int damage) {
    // Spin is drawn before the angle; remainder 60 gives 30 degrees a tick. The case never fades,
    // so its life of 25 must end it.
    float spin = (float)(gameRand() % 61 - 30) * degree;
    float angle = randomAngle();
    spawnEffect(p.x, p.y, p.z, angle, (float)damage * 0.0006f, 0, 255, velocity.x, velocity.y,
                velocity.z, spin, -0.015f, 0, 0, 0, 25, TexCase);
}

void spawnRobotSmoke(Vec3 feet) {
    float vz = (float)(gameRand() % 11 - 5) * 0.01f;
    float vy = (float)(gameRand() % 5 - 2) * 0.01f + 0.01f;
    float vx = (float)(gameRand() % 11 - 5) * 0.01f;
    float size = (float)(gameRand() % 21 - 10) * 0.1f + 2.0f;
    float angle = randomAngle();
    float oz = (float)(gameRand() % 11 - 5) * 0.01f;
    float ox = (float)(gameRand() % 11 - 5) * 0.01f;
    // The smoke is shifted sideways at random but starts exactly 0.2 above the feet; alpha 80 and
    // life 80 run out together.
    spawnEffect(feet.x + ox, feet.y + 0.2f, feet.z + oz, angle, size, 0, 80, vx, vy, vz, 0, 0,
                0.01f, 0, -1, 80, TexSmoke);
}

void spawnExplosionFlash(Vec3 p) {
    float angle = randomAngle();
    spawnEffect(p.x, p.y, p.z, angle, 2.0f, 0, 160, 0, 0, 0, 0, 0, 0, 0, 0, 2, TexMuzzleFlash);
}

void spawnExplosionSmoke(Vec3 p) {
    float angle = randomAngle();
    // Darkness 220 is drawn as grey level 35, nearly black.
    spawnEffect(p.x, p.y, p.z, angle, 1.8f, 220, 150, 0, 0.01f, 0, 0, 0, 0.01f, 0, -3, 50, TexSmoke);
}

// Takes eight draws, with the three offsets last. Remainder 10 for size gives 3.5.
void spawnExplosionCloud(Vec3 p) {
    float vz = (float)(gameRand() % 5 - 2) * 0.01f;
    float vy = (float)(gameRand() % 3 - 1) * 0.01f + 0.01f;
    float vx = (float)(gameRand() % 5 - 2) * 0.01f;
    float size = (float)(gameRand() % 11 - 5) * 0.1f + 3.0f;
    float angle = randomAngle();
    float oz = (float)(gameRand() % 7 - 3) * 0.01f;
    float oy = (float)(gameRand() % 5 - 2) * 0.01f;
    float ox = (float)(gameRand() % 7 - 3) * 0.01f;
    spawnEffect(p.x + ox, p.y + oy, p.z + oz, angle, size, 0, 120, vx, vy, vz, 0, 0, 0.015f, 0, -1,
                120, TexSmoke);
}

// The caller chooses the spin, so it costs no draw here.
void spawnExplosionSwirl(Vec3 p, float spin) {
    float vz = (float)(gameRand() % 7 - 3) * 0.01f;
    float vy = (float)(gameRand() % 5 - 2) * 0.01f + 0.01f;
    float vx = (float)(gameRand() % 7 - 3) * 0.01f;
    float size = (float)(gameRand() % 21 - 10) * 0.1f + 3.0f;
    float angle = randomAngle();
    float oz = (float)(gameRand() % 13 - 6) * 0.01f;
    float oy = (float)(gameRand() % 11 - 5) * 0.01f;
    float ox = (float)(gameRand() % 13 - 6) * 0.01f;
    spawnEffect(p.x + ox, p.y + oy, p.z + oz, angle, size, 0, 100, vx, vy, vz, spin, 0, 0.01f, 0,
                -1, 100, TexSmoke);
}

void spawnExplosionBlast(Vec3 p) {
    float angle = randomAngle();
    // Grows by half a unit a tick while alpha drops from 60 by 10, so it reaches size 5.5 after
    // five updates and is freed on the sixth.
    spawnEffect(p.x, p.y, p.z, angle, 3.0f, 0, 60, 0, 0, 0, 0, 0, 0.5f, 0, -10, 255, TexSmoke);
}

void spawnBlastHit(Vec3 p, bool blood) {
    // Drawn ahead of the branch, so blood and smoke both use one number.
    float angle = randomAngle();
    if (blood)
        spawnEffect(p.x, p.y, p.z, angle, 0.2f, 0, 240, 0, 0, 0, 0, 0, 0.08f, 0, -20, 255, TexBlood);
    else
        spawnEffect(p.x, p.y, p.z, angle, 0.4f, 0, 120, 0, 0, 0, 0, 0, 0.03f, 0, -10, 255, TexSmoke);
}

void spawnArticleBlastPuff(Vec3 p) {
    float angle = randomAngle();
    spawnEffect(p.x, p.y, p.z, angle, 0.25f, 10, 180, 0, 0.01f, 0, 0, 0, 0.04f, 0, -12, 255,
                TexSmoke);
}

// Uses one draw without blood, one for the spray alone, and nineteen when three drops of six draws
// each are added.
void spawnReportedHit(Vec3 p, bool blood, bool bleeds) {
    Vec3 still = vec3(0.0f, 0.0f, 0.0f);
    if (!blood) {
        stepSprite(p, 0.3f, 20, 120, still, 0.03f, -5, 24, TexSmoke);
        return;
    }
    spawnBloodSpray(p, still, 0.03f);
    if (bleeds)
        for (int i = 0; i < 3; i++) spawnBloodDrop(p);
}
