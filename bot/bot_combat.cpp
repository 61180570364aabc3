// What the bot sees and hears, and how it fights: the target, the aim with
// its error and lead, bursts, strafing, reloads, weapon changes and grenades.
#include <cmath>
#include <initializer_list>

#include "bot/bot_internal.h"
#include "bot/bot_player.h"
#include "common/game_state.h"
#include "common/input_state.h"
#include "common/units.h"
#include "sim/bullets.h"
#include "sim/health.h"
#include "sim/human.h"
#include "world/collision.h"
#include "world/weapon_table.h"

namespace {

constexpr float chestHeight = 1.35f;
constexpr float sightRange = 70.0f;
constexpr float fieldOfView = 1.3f;  // radians either side of the view: what a person notices
constexpr float hearingRange = 30.0f;
constexpr float footstepRange = 7.0f;
constexpr float grenadeSpeed = 0.8f;

Vec3 eyeOf(const Human& h) { return Vec3{h.x, h.y + eyeHeight, h.z}; }

bool enemyOf(const Human& h, int i) {
    if (i == localSlot || !validHumanSlot(i)) return false;
    const Human& o = humans[i];
    return humanAlive(o) && o.team != h.team;
}

void know(int i, float x, float y, float z) {
    bot.knownAt[i] = bot.tick;
    bot.knownX[i] = x, bot.knownY[i] = y, bot.knownZ[i] = z;
}

int inHandRounds(const Human& h) { return h.magazine[handSlot(h)]; }

}  // namespace

bool botLineOfSight(int from, int to) {
    if (!validHumanSlot(from) || !validHumanSlot(to)) return false;
    return !segmentBlocked(eyeOf(humans[from]), eyeOf(humans[to]));
}

bool botTeamMateInLine(float x, float y, float z) {
    if (!validHumanSlot(localSlot)) return false;
    const Human& h = humans[localSlot];
    Vec3 eye = eyeOf(h);
    Vec3 aim = sub3(Vec3{x, y, z}, eye);
    float range = length3(aim);
    if (range <= 0.0f) return false;
    Vec3 dir = scale3(aim, 1.0f / range);
    for (int i = 0; i < humanCount; i++) {
        if (i == localSlot) continue;
        const Human& m = humans[i];
        if (!humanAlive(m) || m.team != h.team) continue;
        // The nearest point of the line of fire to the mate's body (feet to head).
        for (float part : {0.4f, 1.0f, 1.6f}) {
            Vec3 p = sub3(Vec3{m.x, m.y + part, m.z}, eye);
            float along = dot3(p, dir);
            if (along < 0.0f || along > range + 0.5f) continue;
            Vec3 off = sub3(p, scale3(dir, along));
            if (dot3(off, off) < 0.55f * 0.55f) return true;
        }
    }
    return false;
}

void botSense() {
    const Human& h = humans[localSlot];
    for (int i = 0; i < humanCount; i++) {
        const Human& o = humans[i];
        // Speeds from the positions the host keeps sending.
        float vx = o.x - bot.lastX[i], vy = o.y - bot.lastY[i], vz = o.z - bot.lastZ[i];
        if (fabsf(vx) > 1.0f || fabsf(vz) > 1.0f) vx = vy = vz = 0.0f;
        bot.velX[i] = bot.velX[i] * 0.6f + vx * 0.4f;
        bot.velY[i] = bot.velY[i] * 0.6f + vy * 0.4f;
        bot.velZ[i] = bot.velZ[i] * 0.6f + vz * 0.4f;
        bot.lastX[i] = o.x, bot.lastY[i] = o.y, bot.lastZ[i] = o.z;
        if (!enemyOf(h, i)) {
            bot.seenAt[i] = -1;
            continue;
        }
        float d = horizontalDistance(h.x, h.z, o.x, o.z);
        bool inView = fabsf(botYawTo(h, o.x, o.z)) < fieldOfView || bot.target == i;
        bool seen = d < sightRange && inView && botLineOfSight(localSlot, i);
        if (seen) {
            if (bot.seenAt[i] < 0) bot.seenAt[i] = bot.tick;
            know(i, o.x, o.y, o.z);
        } else {
            bot.seenAt[i] = -1;
            // Running feet close by are heard through a wall.
            if (d < footstepRange && (o.animKind != 0)) know(i, o.x, o.y, o.z);
        }
    }
    // Shots fired: the shooter's place is heard.
    for (int b = 0; b < bulletCount; b++) {
        const Bullet& u = bullets[b];
        if (u.life == 0 || u.team == (int8_t)h.team || !validHumanSlot(u.shooter)) continue;
        const Human& s = humans[u.shooter];
        if (!enemyOf(h, u.shooter)) continue;
        if (horizontalDistance(h.x, h.z, s.x, s.z) < hearingRange && bot.seenAt[u.shooter] < 0)
            know(u.shooter, s.x, s.y, s.z);
    }
    // Hurt: the attacker gives itself away.
    if (h.health < bot.lastHealth && enemyOf(h, h.lastAttacker)) {
        const Human& a = humans[h.lastAttacker];
        know(h.lastAttacker, a.x, a.y, a.z);
    }
    bot.lastHealth = h.health;
}

int botVisibleEnemy() {
    if (!validHumanSlot(localSlot)) return -1;
    const Human& h = humans[localSlot];
    int best = -1;
    float bestDistance = 1e9f;
    for (int i = 0; i < humanCount; i++) {
        if (bot.seenAt[i] < 0 || !enemyOf(h, i)) continue;
        const Human& o = humans[i];
        float d = horizontalDistance(h.x, h.z, o.x, o.z);
        // Stay on the enemy in hand unless another is much nearer.
        if (i == bot.target) d *= 0.7f;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

uint16_t botFight(Human& h, int target) {
    const BotSkill& skill = botSkills[bot.skill];
    const Human& t = humans[target];
    int row = weaponInHand(h);
    const WeaponSpec& w = weaponTable[row];
    float distance = horizontalDistance(h.x, h.z, t.x, t.z);
    // Lead: where the target will be when a bullet flying from here gets there.
    float speed = (float)(w.bulletSpeed > 0 ? w.bulletSpeed : 8) * bulletStepLength;
    float flight = distance / speed * skill.lead;
    float ax = t.x + bot.velX[target] * flight;
    float ay = t.y + chestHeight + bot.velY[target] * flight * 0.5f;
    float az = t.z + bot.velZ[target] * flight;
    // The aiming error: drawn afresh now and then, larger at first sight,
    // smaller the longer the target is tracked.
    int tracked = bot.tick - bot.seenAt[target];
    if (bot.tick >= bot.aimErrorUntil) {
        float settle = tracked < 60 ? 1.5f - (float)tracked / 60.0f : 0.5f;
        bot.aimYawError = botSpread() * skill.aimError * settle;
        bot.aimPitchError = botSpread() * skill.aimError * settle * 0.6f;
        bot.aimErrorUntil = bot.tick + 12 + botRand() % 12;
    }
    float yawError = botYawTo(h, ax, az) + bot.aimYawError;
    float pitchError = botPitchTo(h, ax, ay, az) + bot.aimPitchError;
    uint16_t keys = 0;
    // Reaction: a first look, then the turn.
    if (tracked >= skill.reactionTicks / 2) botTurn(yawError, pitchError, skill.trackGain);
    // Scoped rifles are fired through the scope.
    if (w.scope != 0 && distance > 8.0f) zoomOn = 1;

    // Fire: aimed within the target's width, after the reaction time, with
    // no team-mate in the line, in bursts.
    float tolerance = atanf(0.35f / (distance > 1.0f ? distance : 1.0f)) + 0.01f;
    bool aimed = fabsf(yawError - bot.aimYawError) < tolerance * 2.0f + fabsf(bot.aimYawError) &&
                 fabsf(yawError) < tolerance * 3.0f && fabsf(pitchError) < 0.15f;
    bool ready = tracked >= skill.reactionTicks && h.state == Ready && inHandRounds(h) > 0 &&
                 row != WeaponNone && row != WeaponCase && row != WeaponGrenade;
    // Beyond close range a careful shooter lets the spread settle between
    // shots and bursts.
    bool far = distance > 9.0f;
    if (far && h.recoilSpread > w.spreadMin + skill.spreadPatience && bot.burstLeft <= 0) ready = false;
    bot.holdingFire = botTeamMateInLine(ax, ay, az) ? 1 : 0;
    if (ready && aimed && !bot.holdingFire) {
        if (w.singleShot) {
            if (h.fireCooldown == 0 && bot.fireReleased && bot.pauseLeft <= 0) {
                keys |= IN_FIRE;
                bot.fireReleased = 0;
                bot.pauseLeft = skill.pauseTicks / 3;
            } else {
                bot.fireReleased = 1;
            }
        } else if (bot.burstLeft > 0) {
            keys |= IN_FIRE;
            if (--bot.burstLeft == 0) bot.pauseLeft = skill.pauseTicks + botRand() % 4;
        } else if (bot.pauseLeft <= 0) {
            // Longer bursts up close.
            bot.burstLeft = skill.burstTicks + (distance < 10.0f ? 3 : 0);
            keys |= IN_FIRE;
        }
    } else {
        bot.fireReleased = 1;
        bot.burstLeft = 0;
    }
    if (bot.pauseLeft > 0) bot.pauseLeft--;

    // Move while fighting: sidesteps that change now and then, closer when
    // far, back when very near; a sidestep into a wall turns the other way.
    if (bot.tick >= bot.strafeUntil) {
        bot.strafeKeys = botRand() & 1 ? IN_STRAFE_LEFT : IN_STRAFE_RIGHT;
        if (botRand() % 5 == 0) bot.strafeKeys = 0;
        bot.strafeUntil = bot.tick + 12 + botRand() % 30;
    }
    // Standing still for a shot at range: no spread from the legs.
    bool steady = skill.stillToShoot && far && (ready && aimed);
    if (bot.strafeKeys && !steady) {
        float side = h.yaw + (bot.strafeKeys == IN_STRAFE_LEFT ? -quarterTurnSixPlaces : quarterTurnSixPlaces);
        Vec3 from{h.x, h.y + 1.0f, h.z};
        Vec3 to{h.x + sinf(side) * 1.0f, h.y + 1.0f, h.z + cosf(side) * 1.0f};
        if (segmentBlocked(from, to) || !pointInBlocks(to.x, h.y - 0.3f, to.z)) {
            bot.strafeKeys = bot.strafeKeys == IN_STRAFE_LEFT ? IN_STRAFE_RIGHT : IN_STRAFE_LEFT;
            bot.strafeUntil = bot.tick + 10;
        }
        keys |= (uint16_t)bot.strafeKeys;
    }
    bool goodRange = row == WeaponShotgun ? distance < 8.0f : distance < 22.0f;
    if (!goodRange && !steady) {
        Vec3 from{h.x, h.y + 1.0f, h.z};
        Vec3 to{h.x + sinf(h.yaw) * 1.0f, h.y + 1.0f, h.z + cosf(h.yaw) * 1.0f};
        if (!segmentBlocked(from, to) && pointInBlocks(to.x, h.y - 0.3f, to.z)) keys |= IN_FORWARD;
    } else if (distance < 3.5f) {
        keys |= IN_BACK;
    }
    return keys;
}

uint16_t botWeaponUpkeep(Human& h, bool enemyInSight) {
    if (h.state != Ready) return 0;
    // The last steps of a pick-up choose the hand themselves.
    if (!enemyInSight && bot.goalKind == BotGoalWeapon && bot.pickUpSince >= 0) return 0;
    const BotSkill& skill = botSkills[bot.skill];
    int hand = handSlot(h), other = 1 - hand;
    int row = weaponInHand(h);
    int handRating = botWeaponRating(row, h.magazine[hand] + h.reserve[hand]);
    int otherRating = botWeaponRating(h.weapon[other], h.magazine[other] + h.reserve[other]);
    // Grenades are for throwing, not for holding.
    if (h.weapon[other] == WeaponGrenade) otherRating = 0;
    if (row == WeaponGrenade) handRating = 0;
    const WeaponSpec& w = weaponTable[row];
    // Out of everything: throw it away, so that the hand can pick up another.
    if (row != WeaponNone && row != WeaponGrenade && h.magazine[hand] == 0 && h.reserve[hand] == 0) {
        if (otherRating > 0) return IN_CHANGE_WEAPON;
        return IN_DROP_WEAPON;
    }
    if (row == WeaponNone || row == WeaponCase || row == WeaponGrenade) {
        // Nothing to fight with in hand: the other slot if it has more, else
        // stay empty-handed to pick something up.
        if (otherRating > 0) return IN_CHANGE_WEAPON;
        if (row == WeaponCase && h.weapon[other] == WeaponNone) return IN_CHANGE_WEAPON;
        return 0;
    }
    // Empty magazine in a fight: the other weapon is quicker than a reload,
    // for one who thinks of it.
    if (h.magazine[hand] == 0) {
        if (enemyInSight && skill.retreatHealth > 0 && otherRating > 0 && h.magazine[other] > 0)
            return IN_CHANGE_WEAPON;
        return h.reserve[hand] > 0 ? IN_RELOAD : 0;
    }
    // The least skilled tops up a low magazine even under fire.
    if (enemyInSight && skill.retreatHealth == 0 && h.reserve[hand] > 0 && h.magazine[hand] * 4 < w.magazineSize)
        return IN_RELOAD;
    if (enemyInSight) return 0;
    // In cover: a better weapon in the other hand, or top up a magazine
    // that has run low.
    if (otherRating > handRating + handRating / 4) return IN_CHANGE_WEAPON;
    if (h.reserve[hand] > 0 && h.magazine[hand] * 3 < w.magazineSize) return IN_RELOAD;
    return 0;
}

namespace {

// Where a grenade thrown with this pitch comes down to height y, as far as
// the flight goes (gravity and drag of a grenade in flight, no bounces).
float grenadeReach(float pitch, float dropTo) {
    float x = 0.0f, y = 0.0f;
    float vx = cosf(pitch) * grenadeSpeed, vy = sinf(pitch) * grenadeSpeed;
    for (int t = 0; t < 100; t++) {
        x += vx;
        y += vy;
        vy -= 0.017f;
        vx *= 0.98f;
        vy *= 0.98f;
        if (vy < 0.0f && y <= dropTo) return x;
    }
    return x;
}

// Whether a grenade thrown from the eye with this yaw and pitch flies clear
// of the level until it comes down to height dropTo (relative to the eye):
// one that strikes a wall or a ceiling on the way bounces back, maybe to the
// thrower's feet.
bool grenadeFliesClear(Vec3 eye, float yaw, float pitch, float dropTo, float reach) {
    Vec3 at = eye;
    float vx = cosf(pitch) * grenadeSpeed, vy = sinf(pitch) * grenadeSpeed;
    float sx = sinf(yaw), sz = cosf(yaw);
    float gone = 0.0f;
    for (int t = 0; t < 100; t++) {
        Vec3 next{at.x + sx * vx, at.y + vy, at.z + sz * vx};
        if (segmentBlocked(at, next)) return false;
        at = next;
        gone += vx;
        vy -= 0.017f;
        vx *= 0.98f;
        vy *= 0.98f;
        // Near the spot it is meant for, the floor there may take it.
        if (gone >= reach - 1.0f || (vy < 0.0f && at.y - eye.y <= dropTo)) return true;
    }
    return true;
}

int grenadeSlot(const Human& h) {
    for (int s = 0; s < 2; s++)
        if (h.weapon[s] == WeaponGrenade && h.magazine[s] + h.reserve[s] > 0) return s;
    return -1;
}

}  // namespace

void botMaybeGrenade(const Human& h, int target) {
    const Human& t = humans[target];
    botMaybeGrenadeAt(h, t.x, t.y, t.z, false);
}

void botMaybeGrenadeAt(const Human& h, float tx, float ty, float tz, bool aroundCorner) {
    if (bot.grenadeStage != 0 || bot.tick - bot.grenadeAt < 100 || grenadeSlot(h) < 0) return;
    if (h.state != Ready || botRand() % botSkills[bot.skill].grenadeOdds != 0) return;
    if (botGrenadeWorthThrowing(h, tx, ty, tz, aroundCorner) <= 0) return;
    // Not into the wall in front of its own face.
    float d = horizontalDistance(h.x, h.z, tx, tz);
    float yaw = atan2Safe(tx - h.x, tz - h.z);
    Vec3 eye = eyeOf(h);
    if (segmentBlocked(eye, Vec3{eye.x + sinf(yaw) * 3.0f, eye.y + 0.6f, eye.z + cosf(yaw) * 3.0f})) return;
    float drop = ty - (h.y + eyeHeight);
    // The throw that comes down nearest the spot and flies clear on the way.
    float best = 0.3f, bestMiss = 2.0f;
    bool found = false;
    for (float p = -0.2f; p <= 0.9f; p += 0.05f) {
        float miss = fabsf(grenadeReach(p, drop) - d);
        if (miss < bestMiss && grenadeFliesClear(eye, yaw, p, drop + 0.3f, d)) bestMiss = miss, best = p, found = true;
    }
    if (!found) return;
    bot.grenadeStage = 1;
    bot.grenadeUntil = bot.tick + 60;
    bot.grenadeYaw = yaw;
    bot.grenadePitch = best;
    bot.grenadeX = tx;
    bot.grenadeZ = tz;
}

int botGrenadeWorthThrowing(const Human& h, float tx, float ty, float tz, bool aroundCorner) {
    float d = horizontalDistance(h.x, h.z, tx, tz);
    // Out of its own blast, within a throw.
    if (d < blastRadius + 2.0f || d > (aroundCorner ? 20.0f : 24.0f)) return 0;
    // Never where a team-mate would be inside the blast; count the enemies
    // it would catch, seen or heard lately.
    int caught = 0;
    for (int i = 0; i < humanCount; i++) {
        const Human& o = humans[i];
        if (!humanAlive(o) || i == localSlot) continue;
        float e = horizontalDistance(o.x, o.z, tx, tz);
        if (o.team == h.team && e < blastRadius + 1.5f) return 0;
        if (o.team != h.team && e < 4.0f && bot.knownAt[i] >= 0 && bot.tick - bot.knownAt[i] < 60) caught++;
    }
    if (aroundCorner) return 2;
    // Behind cover: the eyes see the head, a bullet would not reach the body.
    Vec3 eye = eyeOf(h);
    bool covered = segmentBlocked(eye, Vec3{tx, ty + 1.0f, tz});
    if (caught >= 2) return covered ? 3 : 2;
    if (covered) return 2;
    // One enemy in the open: every other time.
    return botRand() % 2 == 0 ? 1 : 0;
}

namespace {

bool mateNear(const Human& h, float x, float z) {
    for (int i = 0; i < humanCount; i++) {
        const Human& o = humans[i];
        if (i != localSlot && humanAlive(o) && o.team == h.team &&
            horizontalDistance(o.x, o.z, x, z) < blastRadius + 1.0f)
            return true;
    }
    return horizontalDistance(h.x, h.z, x, z) < blastRadius + 1.0f;
}

}  // namespace

bool botGrenadeStep(Human& h, uint16_t* keys) {
    if (bot.grenadeStage == 0) return false;
    if (bot.tick > bot.grenadeUntil) bot.grenadeStage = 3;
    int slot = grenadeSlot(h);
    float yawError = wrapPi(bot.grenadeYaw - h.yaw), pitchError = bot.grenadePitch - h.pitch;
    switch (bot.grenadeStage) {
    case 1:  // take the grenade
        if (slot < 0) {
            bot.grenadeStage = 3;
            break;
        }
        botTurn(yawError, pitchError, 0.6f);
        if (handSlot(h) != slot) {
            if (h.state == Ready) *keys |= IN_CHANGE_WEAPON;
        } else if (h.state == Ready) {
            bot.grenadeStage = 2;
        }
        return true;
    case 2:  // aim and throw
        botTurn(yawError, pitchError, 0.6f);
        if (handSlot(h) != slot || slot < 0) {
            bot.grenadeStage = 3;
            break;
        }
        if (fabsf(yawError) < 0.04f && fabsf(pitchError) < 0.04f && h.fireCooldown == 0 &&
            h.state == Ready && h.magazine[slot] > 0) {
            // Still no team-mate where it comes down.
            if (!mateNear(h, bot.grenadeX, bot.grenadeZ)) {
                *keys |= IN_FIRE;
                bot.throws++;
                noteBotAct("threw a grenade", -1);
            }
            bot.grenadeAt = bot.tick;
            bot.grenadeStage = 3;
        }
        return true;
    default:  // back to the gun
        if (h.state == Ready && weaponInHand(h) == WeaponGrenade &&
            botWeaponRating(h.weapon[1 - handSlot(h)], 1) > 0 && bot.tick - bot.grenadeAt > 2) {
            *keys |= IN_CHANGE_WEAPON;
            bot.grenadeStage = 0;
        } else if (weaponInHand(h) != WeaponGrenade || bot.tick - bot.grenadeAt > 40) {
            bot.grenadeStage = 0;
        }
        return bot.grenadeStage != 0;
    }
    return bot.grenadeStage != 0;
}
