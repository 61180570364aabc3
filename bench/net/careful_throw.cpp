#include "bench/net/careful_throw.h"

#include <cmath>
#include <initializer_list>

#include "common/units.h"
#include "sim/grenades.h"
#include "sim/health.h"
#include "world/collision.h"
#include "world/weapon_table.h"

namespace {

// How far ahead a team-mate is foreseen on its way: half the fuse.
constexpr int foreseenTicks = grenadeFuse / 2;
// One step of the aim's spread (0.15 degree), as the weapons apply it.
constexpr float spreadStep = 0.0026179934f;

}  // namespace

Vec3 foreseenBurst(const Human& me, float yaw, float pitch) {
    Grenade g{};
    launchGrenade(g, me.x, me.y + eyeHeight, me.z, yaw, pitch, grenadeThrowSpeed);
    for (int t = 0; t < grenadeFuse; t++) {
        moveGrenade(g, false);
        if (fabsf(g.velX) + fabsf(g.velZ) < 0.002f && fabsf(g.velY) < 0.04f) break;
    }
    return vec3(g.x, g.y, g.z);
}

bool burstClear(const Human& me, int mySlot, Vec3 p) {
    // Behind a wall the thrower is shielded; in the open it keeps out of reach.
    for (float part : {blastFeetHeight, blastHeadHeight}) {
        Vec3 q = vec3(me.x, me.y + part, me.z);
        if (length3(sub3(q, p)) < blastRadius + selfMargin && !segmentBlocked(p, q)) return false;
    }
    // Team-mates are kept clear whatever stands between: they move.
    for (int i = 0; i < humanCount; i++) {
        const Human& o = humans[i];
        if (i == mySlot || !humanAlive(o) || o.team != me.team) continue;
        float aheadX = o.x + o.velX * (float)foreseenTicks, aheadZ = o.z + o.velZ * (float)foreseenTicks;
        if (horizontalDistance(o.x, o.z, p.x, p.z) < blastRadius + mateMargin ||
            horizontalDistance(aheadX, aheadZ, p.x, p.z) < blastRadius + mateMargin)
            return false;
    }
    return true;
}

bool throwIsCareful(const Human& me, int mySlot) {
    if (weaponInHand(me) != WeaponGrenade) return true;
    int steps = me.moveSpread + me.recoilSpread;
    float slack = (float)(steps > 0 ? steps : 0) * spreadStep;
    for (float dy : {0.0f, -slack, slack})
        for (float dp : {0.0f, -slack, slack})
            if (!burstClear(me, mySlot, foreseenBurst(me, me.yaw + dy, me.pitch + dp))) return false;
    return true;
}
