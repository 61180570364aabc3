/*
 * Turns one shotgun seed into six bullets with a small private integer generator. spawnPellets
 * reseeds it, then draws the spread and the pellets' tags from the same sequence, so the number
 * and order of draws are part of the result: one extra draw would shift all that follow.
 */
#include "sim/pellets.h"

#include <cmath>

#include "common/random.h"
#include "sim/bullets.h"
#include "sim/human.h"
#include "world/weapon_table.h"

static int32_t pelletA = 0;
static int32_t pelletC = 0;

// Signed 32-bit arithmetic with wrap-around, done unsigned to stay defined.
static int32_t wrapAdd(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
static int32_t wrapMul(int32_t a, int32_t b) { return (int32_t)((uint32_t)a * (uint32_t)b); }

void pelletSeed(int32_t s) {
    if (s < 0) return;
    pelletA = wrapMul(s, 8);
    pelletC = wrapAdd(wrapMul(920, s), 10647);
}

int32_t pelletNext() {
    // Seed 1 starts the pair at 8 and 11567: c becomes 2961160, pelletA becomes -185052, and the
    // value returned is 556.
    int32_t c = wrapAdd(pelletA % 256, wrapMul(pelletC, 256));
    pelletC = c;
    pelletA = wrapAdd(wrapAdd(pelletA, 12), -(c >> 4));
    return (pelletA & 0xffff) ^ (c & 0xffff);
}

static int32_t pelletTag() {
    // Separate statements fix which draw is the high half; as call arguments their order would be
    // unspecified.
    int32_t high = pelletNext();
    int32_t low = pelletNext();
    return joinTag(high, low);
}

static void firePellet(Vec3 o, float yaw, float pitch, int speed, int power, int team,
                       int shooter) {
    int b = spawnBullet(o.x, o.y, o.z, yaw, pitch, speed, 40, power, 0, team);
    // The tag is drawn even without a free slot so the sequence stays the same everywhere.
    int32_t tag = pelletTag();
    if (b < 0) return;
    bullets[b].id = tag;
    bullets[b].shooter = shooter;
}

void spawnPellets(Vec3 origin, float yaw, float pitch, int32_t seed, int shooter) {
    if (!validHumanSlot(shooter)) return;
    int team = humans[shooter].team;
    const WeaponSpec& m1 = weaponTable[WeaponShotgun];
    pelletSeed(seed);
    int power = (int)((float)m1.damage * 0.26666668f);
    float r = (float)(pelletNext() % 10) * 0.00017453288f;
    float a = (float)(pelletNext() % 360) * 0.017453289f;
    firePellet(origin, yaw + r * cosf(a), pitch + r * sinf(a), m1.bulletSpeed, power, team,
               shooter);
    for (int k = 0; k < 5; k++) {
        // In degrees, r grows by 0.7, 0.62, 0.54, 0.46 and 0.38, to about 2.7 off the aim, while a
        // turns 80 to 159 per pellet.
        r += 0.012217302f - (float)k * 0.0013962631f;
        a += (float)(pelletNext() % 80) * 0.017453289f + 1.3962631f;
        int speed = k < 2 ? m1.bulletSpeed : 8;  // the outer pellets are a little slower
        firePellet(origin, yaw + r * cosf(a), pitch + r * sinf(a), speed, power, team, shooter);
    }
}
