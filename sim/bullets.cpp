#include "sim/bullets.h"

#include <cmath>

#include "common/config_image.h"
#include "common/game_state.h"
#include "common/random.h"
#include "common/units.h"
#include "common/vector3.h"
#include "fx/effect_presets.h"
#include "fx/sent_messages.h"
#include "fx/sound_calls.h"
#include "fx/wall_marks.h"
#include "sim/cameras.h"
#include "sim/characters.h"
#include "sim/health.h"
#include "sim/human.h"
#include "sim/position_history.h"
#include "sim/shooter_view.h"
#include "world/articles.h"
#include "world/collision.h"

Bullet bullets[bulletCount];

// The three body zones, tried legs first; each is a cylinder around the feet axis.
struct HitZone {
    float radius;             // horizontal distance from the axis, exclusive
    float low, high;          // height above the feet, [low, high)
    float dropRate;           // blood drops per point of power
    int8_t reachShort;        // steps to look for a wall behind, penetration < 1
    int8_t reachLong;         // penetration >= 1
    float splashBase;         // splash size on top of power x 0.006
    uint8_t splashOpacity;    // added to power / 2, in 8 bits
    int16_t splashDelay;      // ticks before the splash fades
    int8_t recoilSpread;      // the victim's aim is shaken this much
    float push;               // times the step vector
    int8_t soundVolume;
    float powerKept;          // after passing through
};

static const HitZone hitZones[3] = {
    {0.26f, 0.0f, 1.05f, 0.049f, 6, 8, 0.2f, 135, 150, 8, 0.7f, 65, 0.7f},    // legs
    {0.24f, 1.05f, 1.75f, 0.07f, 7, 10, 0.25f, 140, 160, 10, 0.8f, 70, 0.6f},  // body
    {0.15f, 1.75f, 2.04f, 0.14f, 8, 12, 0.3f, 145, 170, 15, 0.6f, 75, 0.5f},   // head
};
enum { ZoneLegs = 0, ZoneBody = 1, ZoneHead = 2 };

static int zoneDamage(int zone, int power) {
    switch (zone) {
    case ZoneLegs: return (int)((float)(gameRand() % 6) + (float)power * 0.7f);
    case ZoneBody: return gameRand() % 8 + power;
    default: return (int)((float)(gameRand() % 16) + (float)power * 2.0f);
    }
}

int spawnBullet(float x, float y, float z, float yaw, float pitch, int speed, int life, int power,
                int penetration, int team) {
    for (int i = 0; i < bulletCount; i++) {
        Bullet& b = bullets[i];
        if (b.life != 0) continue;
        b.x = x;
        b.y = y;
        b.z = z;
        b.yaw = yaw;
        b.pitch = pitch;
        b.speed = (int8_t)speed;
        b.life = (uint8_t)life;
        b.power = (uint8_t)power;
        b.penetration = (int8_t)penetration;
        b.lastHit = -1;
        b.team = (int8_t)team;
        b.rewind = -1.0f;
        return i;
    }
    return -1;
}

static Vec3 bulletPosition(const Bullet& b) { return vec3(b.x, b.y, b.z); }

static int wallHitSound() { return gameRand() % 3 == 1 ? SoundWallHit2 : SoundWallHit1; }

// One zone hit on human h. Returns true when the bullet stops in the body.
static bool hitHuman(Bullet& b, int h, int zone, Vec3 step) {
    const HitZone& zn = hitZones[zone];
    Human& victim = humans[h];
    Vec3 p = bulletPosition(b);
    bool robot = validCharacter(victim.character) &&
                 characterTable[victim.character].kind == KindRobot;
    bool blood = configFlag(CfgBlood);
    int power = b.power;

    if (blood) {
        spawnBloodSpray(p, step, zone == ZoneHead ? 0.05f : 0.03f);
        if (!robot) {
            int drops = (int)((float)power * zn.dropRate);
            for (int i = 0; i < drops; i++) spawnBloodDrop(p);
        }
    } else {
        spawnHitPuff(p, step);
    }

    if (!robot && (power > 32 || gameRand() % 2 == 0)) {
        int reach = b.penetration >= 1 ? zn.reachLong : zn.reachShort;
        Vec3 wallPoint;
        int face = segmentNearestHit(p, add3(p, scale3(step, (float)reach)), &wallPoint);
        if (face != -1) {
            Vec3 at = sub3(wallPoint, scale3(step, 0.04f));
            float size = (float)power * 0.006f + zn.splashBase;
            uint8_t opacity = (uint8_t)(power / 2 + zn.splashOpacity);
            addBloodSplash(at, faceNormal(face), size, opacity, zn.splashDelay);
        }
    }

    int damage = zoneDamage(zone, power);
    hurtHuman(h, damage);
    victim.recoilSpread = zn.recoilSpread;
    victim.velX = step.x * zn.push;
    victim.velZ = step.z * zn.push;
    soundCalls.playAt(p.x, p.y, p.z, SoundBodyHit, zn.soundVolume);
    victim.hitDirection = hitDirectionOf(b.yaw + halfTurnSixPlaces);
    victim.lastAttacker = b.shooter;

    if (b.penetration >= 1 && !robot) {
        b.power = (uint8_t)(int)((float)power * zn.powerKept);
        b.penetration -= 1;
        b.lastHit = (int8_t)h;
        if (blood) spawnBloodExit(p, step);
        sentMessages.hitReport({.x = p.x, .y = p.y, .z = p.z, .damage = (int16_t)damage, .bulletId = b.id,
                                .victim = (uint8_t)h, .stops = 0});
        return false;
    }
    sentMessages.hitReport({.x = p.x, .y = p.y, .z = p.z, .damage = (int16_t)damage, .bulletId = b.id,
                            .victim = (uint8_t)h, .stops = 1});
    b.life = 0;
    return true;
}

// The box a bullet's steps of one tick stay in: the corners of its path
// widened by the rounding that repeated float steps gather, many times over.
struct PathBox {
    float lo[3], hi[3];
};

static PathBox pathBoxOf(Vec3 a, Vec3 b) {
    float size = fabsf(a.x) + fabsf(a.y) + fabsf(a.z) + fabsf(b.x) + fabsf(b.y) + fabsf(b.z);
    float slack = 0.01f + 1.0e-4f * size;
    PathBox box;
    const float from[3] = {a.x, a.y, a.z}, to[3] = {b.x, b.y, b.z};
    for (int k = 0; k < 3; k++) {
        box.lo[k] = (from[k] < to[k] ? from[k] : to[k]) - slack;
        box.hi[k] = (from[k] < to[k] ? to[k] : from[k]) + slack;
    }
    return box;
}

// True when p is within reach of the box on x and z; a NaN anywhere answers
// true, so nothing is ever left out by mistake.
static bool nearPathXZ(const PathBox& box, float x, float z, float reach) {
    return !(x < box.lo[0] - reach || x > box.hi[0] + reach || z < box.lo[2] - reach ||
             z > box.hi[2] + reach);
}

// Where a bullet meets each human's feet this tick: where the human stands
// now, or, for a bullet whose shooter saw the world some ticks late, where it
// stood that many ticks ago. The shooter's own body and his team-mates are
// never hit, so they stay where they are.
struct BodyFeet {
    float x[humanCount], y[humanCount], z[humanCount];
};

static void feetForBullet(const Bullet& b, BodyFeet& feet) {
    for (int h = 0; h < humanCount; h++) {
        const Human& hu = humans[h];
        Vec3 p = vec3(hu.x, hu.y, hu.z);
        if (b.rewind > 0.0f && h != b.shooter && hu.team != (uint8_t)b.team) {
            Vec3 past;
            if (pastPosition(h, b.rewind, &past)) p = past;
        }
        feet.x[h] = p.x;
        feet.y[h] = p.y;
        feet.z[h] = p.z;
    }
}

// The humans a bullet may reach this tick, in slot order: a zone needs the
// horizontal distance below its radius (at most 0.26, and never below the
// distance along one axis) and the height above the feet within 0..2.04.
// Bodies do not move while the bullets fly, so the rest can be skipped.
static int humansNearPath(const PathBox& box, const BodyFeet& feet, int8_t* list) {
    int n = 0;
    for (int h = 0; h < humanCount; h++) {
        if (!nearPathXZ(box, feet.x[h], feet.z[h], hitZones[ZoneLegs].radius)) continue;
        if (feet.y[h] > box.hi[1] || feet.y[h] < box.lo[1] - hitZones[ZoneHead].high) continue;
        list[n++] = (int8_t)h;
    }
    return n;
}

// Host only. Returns true when the bullet stopped in a body.
// Whether a body can be hit is decided by the human as it is now (a human
// that died since the shooter's moment is not hit again); only where the
// body is may come from the past.
static bool testHumans(Bullet& b, Vec3 step, const BodyFeet& feet, const int8_t* near,
                       int nearCount) {
    for (int k = 0; k < nearCount; k++) {
        int h = near[k];
        const Human& hu = humans[h];
        if (!humanAlive(hu)) continue;
        if (hu.team == (uint8_t)b.team || h == b.lastHit) continue;
        if (b.rewind > 0.0f && h == b.shooter) continue;
        float dy = b.y - feet.y[h];
        if (dy < hitZones[ZoneLegs].low || dy >= hitZones[ZoneHead].high) continue;
        float dx = b.x - feet.x[h], dz = b.z - feet.z[h];
        float dxz = sqrtf(dx * dx + dz * dz);
        for (int zone = 0; zone < 3; zone++) {
            const HitZone& zn = hitZones[zone];
            if (dxz < zn.radius && dy >= zn.low && dy < zn.high) {
                if (hitHuman(b, h, zone, step)) return true;
                break;
            }
        }
    }
    return false;
}

// The standing articles a bullet may reach this tick, in slot order. An
// article only loses health while bullets fly, so one that is not standing
// now stays out.
static int articlesNearPath(const PathBox& box, int8_t* list) {
    int n = 0;
    for (int i = 0; i < articleCount; i++) {
        const Article& a = articles[i];
        if (a.health <= 0 || a.type < 0 || a.type >= articleTypeCount) continue;
        float reach = (float)articleTypes[a.type].size * 0.013f;
        if (!nearPathXZ(box, a.x, a.z, reach)) continue;
        if (a.y > box.hi[1] + reach || a.y < box.lo[1] - reach) continue;
        list[n++] = (int8_t)i;
    }
    return n;
}

static void testArticles(Bullet& b, Vec3 step, const int8_t* near, int nearCount) {
    Vec3 p = bulletPosition(b);
    for (int k = 0; k < nearCount; k++) {
        int i = near[k];
        Article& a = articles[i];
        if (a.health <= 0 || a.type < 0 || a.type >= articleTypeCount) continue;
        const ArticleType& type = articleTypes[a.type];
        if (length3(sub3(p, vec3(a.x, a.y, a.z))) > (float)type.size * 0.013f) continue;
        spawnArticlePuffs(p, step);
        if (netRole == RoleHost) {
            a.health = (int8_t)(a.health + (int)((float)b.power * -0.25f));
            if (a.health <= 0) {
                sentMessages.articleBroken({.article = i});
                a.health = articleBreakHealth;
            }
        }
        soundCalls.playAt(a.x, a.y, a.z, type.hitSound, 92);
        b.power = (uint8_t)(int)((float)b.power * 0.7f);
    }
}

// Returns true when the bullet stopped in the wall.
static bool testWall(Bullet& b, Vec3 step, bool& wallHit) {
    Vec3 p = bulletPosition(b);
    if (!pointInBlocks(p)) return false;
    wallHit = true;
    spawnWallDust(p, step);
    soundCalls.playAt(p.x, p.y, p.z, wallHitSound(), 80);
    if (b.penetration < 1) {
        b.life = 0;
        return true;
    }
    b.power = (uint8_t)(int)((float)b.power * 0.6f);
    b.penetration -= 1;
    spawnWallExitDust(p, step);
    return false;
}

static void flyBullet(Bullet& b) {
    b.life -= 1;
    Vec3 step = scale3(directionFromAngles(b.yaw, b.pitch), bulletStepLength);
    Vec3 start = bulletPosition(b);
    int steps = b.speed > 0 ? b.speed : 0;
    Vec3 end = add3(start, scale3(step, (float)steps));
    // One query for the whole tick lets bullets in open space skip the per-step wall tests.
    bool clear = !segmentBlocked(start, end);
    bool wallHit = false;
    bool localValid = validHumanSlot(localSlot);
    // What the steps could reach is found once for the tick; every step then
    // asks only those.
    PathBox box = pathBoxOf(start, end);
    int8_t nearHumans[humanCount], nearArticles[articleCount];
    BodyFeet feet;
    int humansNear = 0;
    if (netRole == RoleHost) {
        // Taken once, in the tick the bullet was fired: every further tick of
        // its flight meets the bodies the same number of ticks later, as the
        // shooter saw them move on while he led his aim.
        if (b.rewind < 0.0f) b.rewind = bulletRewindTicks(b.shooter);
        feetForBullet(b, feet);
        humansNear = humansNearPath(box, feet, nearHumans);
    }
    int articlesNear = articlesNearPath(box, nearArticles);
    bool cameraNear = nearPathXZ(box, cameraX, cameraZ, 1.2f) && !(cameraY > box.hi[1] + 1.2f) &&
                      !(cameraY < box.lo[1] - 1.2f);
    for (int i = 0; i < steps; i++) {
        b.x += step.x;
        b.y += step.y;
        b.z += step.z;
        if (netRole == RoleHost && testHumans(b, step, feet, nearHumans, humansNear)) break;
        testArticles(b, step, nearArticles, articlesNear);
        if (!clear && testWall(b, step, wallHit)) return;
        if (cameraNear && localValid && (uint8_t)b.team != humans[localSlot].team) {
            Vec3 p = bulletPosition(b);
            if (length3(sub3(p, vec3(cameraX, cameraY, cameraZ))) < 1.2f)
                soundCalls.playAt(p.x, p.y, p.z, SoundNearMiss, 80);
        }
    }
    if (clear || wallHit) return;
    // A wall thinner than one step is crossed between two samples: it only marks
    // the bullet and takes some of its power.
    Vec3 hit;
    if (segmentNearestHit(start, bulletPosition(b), &hit) == -1) return;
    spawnImpactPuffs(hit, step);
    soundCalls.playAt(hit.x, hit.y, hit.z, wallHitSound(), 75);
    b.power = (uint8_t)(int)((float)b.power * (b.penetration >= 1 ? 0.75f : 0.55f));
}

void updateBullets() {
    for (int i = 0; i < bulletCount; i++)
        if (bullets[i].life != 0) flyBullet(bullets[i]);
}

void clearBullets() {
    for (Bullet& b : bullets) b = Bullet{};
}
