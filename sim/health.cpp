/*
 * Takes health from humans and works out what a grenade blast does. explodeGrenade goes through
 * the bodies and articles around the burst, and blastPoint tests a body at two heights, so one
 * blast can hurt the same human twice. Health is lowered here, even below 0, without touching the
 * human's state.
 */
#include <cmath>

#include "common/config_image.h"
#include "common/game_state.h"
#include "common/vector3.h"
#include "fx/effect_presets.h"
#include "fx/sent_messages.h"
#include "fx/sound_calls.h"
#include "sim/grenades.h"
#include "sim/health.h"
#include "sim/human.h"
#include "world/articles.h"
#include "world/collision.h"

void hurtHuman(int slot, int damage) {
    if (!validHumanSlot(slot)) return;
    // Computed in int so that the clamp sees the true result; health 20 less 50 is stored as -30.
    int health = (int)humans[slot].health - damage;
    if (health < INT16_MIN) health = INT16_MIN;
    if (health > INT16_MAX) health = INT16_MAX;
    humans[slot].health = (int16_t)health;
}

int16_t hitDirectionOf(float angle) {
    wrapAngle(angle);
    // The cast cuts toward zero, so -179.6 becomes -179 and just a full -180 needs replacing.
    int degrees = (int)(angle * 57.29579f);
    return (int16_t)(degrees == noHitDirection ? 180 : degrees);
}

// One of the two test points of a body.
static void blastPoint(int slot, Vec3 p, float height, float damageFactor, float pushFactor,
                       int thrower) {
    Human& h = humans[slot];
    Vec3 q = vec3(h.x, h.y + height, h.z);
    float d = length3(sub3(q, p));
    if (!(d < blastRadius) || segmentBlocked(p, q)) return;
    // Damage and push fade linearly to 0 at blastRadius: at distance 3 the reach is 4.5, which
    // costs 51 health at the feet point and 63 at the head point.
    float reach = blastRadius - d;
    hurtHuman(slot, (int)(reach * damageFactor));
    spawnBlastHit(q, configFlag(CfgBlood));
    // n points from the body to the blast, so subtracting it pushes the body away.
    Vec3 n = sub3(p, q);
    normalize3(n);
    h.velX -= n.x * reach * pushFactor;
    h.velY -= n.y * reach * pushFactor;
    h.velZ -= n.z * reach * pushFactor;
    h.hitDirection = hitDirectionOf(atan2Safe(p.x - h.x, p.z - h.z));
    h.lastAttacker = thrower;
}

void explodeGrenade(int g) {
    if (g < 0 || g >= grenadeCount || grenades[g].active == 0) return;
    Grenade& gr = grenades[g];
    Vec3 p = vec3(gr.x, gr.y, gr.z);
    int thrower = gr.thrower;

    spawnExplosionFlash(p);
    spawnExplosionSmoke(p);
    spawnExplosionCloud(p);
    spawnExplosionSwirl(p, 0.017453289f);
    spawnExplosionSwirl(p, -0.017453289f);
    spawnExplosionBlast(p);

    for (int i = 0; i < humanCount; i++) {
        // A Dying body is still thrown about; only the host's decision makes it die.
        if (humans[i].state == Empty || humans[i].state == Dead) continue;
        blastPoint(i, p, blastFeetHeight, 11.333334f, 0.021333333f, thrower);
        blastPoint(i, p, blastHeadHeight, 14.000001f, 0.016f, thrower);
    }

    for (int i = 0; i < articleCount; i++) {
        Article& a = articles[i];
        if (a.health <= 0) continue;
        Vec3 at = vec3(a.x, a.y, a.z);
        float d = length3(sub3(at, p));
        if (!(d < blastRadius) || segmentBlocked(p, at)) continue;
        spawnArticleBlastPuff(at);
        if (a.type >= 0 && a.type < articleTypeCount)
            soundCalls.playAt(a.x, a.y, a.z, articleTypes[a.type].hitSound, 92);
        if (netRole == RoleHost) {
            // At most 100 is taken, at distance 0, so a positive int8 health cannot wrap here; at
            // distance 3 it is 60.
            a.health = (int8_t)(a.health + (int)((blastRadius - d) * -13.333334f));
            if (a.health <= 0) {
                sentMessages.articleBroken({.article = i});
                a.health = articleBreakHealth;
            }
        }
    }

    soundCalls.playAt(p.x, p.y, p.z, SoundExplosion, 100);
    // A second call for this slot now stops at the check on active.
    gr.active = 0;
}
