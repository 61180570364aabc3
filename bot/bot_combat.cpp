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
#include "sim/grenades.h"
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
constexpr float closestThrow = 5.5f;
// A throw counts when it bursts this near the spot meant.
constexpr float burstMiss = 3.5f;
// The aim a throw goes off with: this near the chosen yaw and pitch.
constexpr float throwAimSlack = 0.03f;
constexpr float spreadPoint = 0.0026179934f;  // radians of one point of spread
// The farthest ahead of a moving target a grenade is sent.
constexpr float maxLead = 10.0f;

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

// Room for a sidestep: no wall a unit to that side, and floor there.
bool sideOpen(const Human& h, int strafeKey) {
    float side = h.yaw + (strafeKey == IN_STRAFE_LEFT ? -quarterTurnSixPlaces : quarterTurnSixPlaces);
    Vec3 from{h.x, h.y + 1.0f, h.z};
    Vec3 to{h.x + sinf(side) * 1.0f, h.y + 1.0f, h.z + cosf(side) * 1.0f};
    return !segmentBlocked(from, to) && pointInBlocks(to.x, h.y - 0.3f, to.z);
}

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
        if (!sideOpen(h, bot.strafeKeys)) {
            int other = bot.strafeKeys == IN_STRAFE_LEFT ? IN_STRAFE_RIGHT : IN_STRAFE_LEFT;
            // Walled in or at an edge on both sides (a stair, a landing):
            // it stands and fights rather than press into the wall.
            bot.strafeKeys = sideOpen(h, other) ? other : 0;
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

// Where a grenade thrown from the eye with this yaw and pitch bursts, by the
// grenade rules themselves: the flight, the bounces off walls, ceilings and
// floors, the roll, until the fuse is out (or it lies still).
Vec3 grenadeBurst(Vec3 eye, float yaw, float pitch) {
    Grenade g{};
    launchGrenade(g, eye.x, eye.y, eye.z, yaw, pitch, grenadeThrowSpeed);
    for (int t = 0; t < grenadeFuse; t++) {
        moveGrenade(g, false);
        if (fabsf(g.velX) + fabsf(g.velZ) < 0.002f && fabsf(g.velY) < 0.04f) break;
    }
    return Vec3{g.x, g.y, g.z};
}

// Whether a burst at p leaves the thrower and its team-mates unhurt. The
// thrower stays out of the blast by a margin (it moves on meanwhile), less
// behind a wall; team-mates stay clear of it in the open or not.
bool burstSafe(const Human& h, Vec3 p, float margin) {
    bool behindWall = true;
    float nearest = 1e9f;
    for (float part : {blastFeetHeight, blastHeadHeight}) {
        Vec3 q{h.x, h.y + part, h.z};
        nearest = fminf(nearest, length3(sub3(q, p)));
        if (!segmentBlocked(p, q)) behindWall = false;
    }
    if (nearest < (behindWall ? blastRadius - 2.0f : blastRadius + 1.0f) + margin) return false;
    for (int i = 0; i < humanCount; i++) {
        const Human& o = humans[i];
        if (i != localSlot && humanAlive(o) && o.team == h.team &&
            horizontalDistance(o.x, o.z, p.x, p.z) < blastRadius + 1.0f + margin)
            return false;
    }
    return true;
}

// Whether the throws a little off this one (the aim is never exact) burst
// out of harm's way too.
bool steadyThrow(const Human& h, Vec3 eye, float yaw, float pitch) {
    for (float dy : {-throwAimSlack, throwAimSlack})
        for (float dp : {-throwAimSlack, throwAimSlack})
            if (!burstSafe(h, grenadeBurst(eye, yaw + dy, pitch + dp), 0.0f)) return false;
    return true;
}

int grenadeSlot(const Human& h) {
    for (int s = 0; s < 2; s++)
        if (h.weapon[s] == WeaponGrenade && h.magazine[s] + h.reserve[s] > 0) return s;
    return -1;
}

// What botGrenadeWorthThrowing says; *refusal the reason of a 0.
int grenadeWorth(const Human& h, float tx, float ty, float tz, bool aroundCorner, int* refusal) {
    float d = horizontalDistance(h.x, h.z, tx, tz);
    // Within a throw; close up, only where one rolls on out of the thrower's
    // blast (the flight is weighed below).
    if (d < closestThrow) {
        *refusal = BotGrenadeTooClose;
        return 0;
    }
    if (d > (aroundCorner ? 26.0f : 30.0f)) {
        *refusal = BotGrenadeTooFar;
        return 0;
    }
    // Never where a team-mate would be inside the blast; count the enemies
    // it would catch, seen or heard lately.
    int caught = 0;
    for (int i = 0; i < humanCount; i++) {
        const Human& o = humans[i];
        if (!humanAlive(o) || i == localSlot) continue;
        float e = horizontalDistance(o.x, o.z, tx, tz);
        if (o.team == h.team && e < blastRadius + 1.5f) {
            *refusal = BotGrenadeMateNear;
            return 0;
        }
        if (o.team != h.team && e < 4.0f && bot.knownAt[i] >= 0 && bot.tick - bot.knownAt[i] < 60) caught++;
    }
    if (aroundCorner) return 2;
    // Behind cover: the eyes see the head, a bullet would not reach the body.
    Vec3 eye = eyeOf(h);
    bool covered = segmentBlocked(eye, Vec3{tx, ty + 1.0f, tz});
    if (caught >= 2) return covered ? 3 : 2;
    if (covered) return 2;
    // One enemy in the open: every other time.
    *refusal = BotGrenadeNotWorth;
    return botRand() % 2 == 0 ? 1 : 0;
}

}  // namespace

void botMaybeGrenade(const Human& h, int target) {
    // Where the target will be when the grenade bursts, going on as it goes
    // now (less far: people turn), unless a wall is in the way there.
    const Human& t = humans[target];
    float ahead = (float)grenadeFuse * 0.6f;
    float dx = bot.velX[target] * ahead, dz = bot.velZ[target] * ahead;
    float run = sqrtf(dx * dx + dz * dz);
    if (run > maxLead) dx *= maxLead / run, dz *= maxLead / run;
    Vec3 now{t.x, t.y + 1.0f, t.z}, then{t.x + dx, t.y + 1.0f, t.z + dz};
    if (segmentBlocked(now, then) || !pointInBlocks(then.x, t.y - 0.3f, then.z)) dx = dz = 0.0f;
    botMaybeGrenadeAt(h, t.x + dx, t.y, t.z + dz, false);
}

void botMaybeGrenadeAt(const Human& h, float tx, float ty, float tz, bool aroundCorner) {
    if (bot.grenadeStage != 0 || bot.tick - bot.grenadeAt < 100) return;
    if (grenadeSlot(h) < 0) {
        bot.grenadeVerdicts[BotGrenadeNoneHeld]++;
        return;
    }
    if (h.state != Ready || botRand() % botSkills[bot.skill].grenadeOdds != 0) return;
    int refusal = BotGrenadeNotWorth;
    if (grenadeWorth(h, tx, ty, tz, aroundCorner, &refusal) <= 0) {
        bot.grenadeVerdicts[refusal]++;
        return;
    }
    // The throw whose burst comes nearest the spot, within the blast's
    // reach of it, and leaves the bot and its team-mates unhurt: straight at
    // it, flat under a low ceiling, high over a wall; else one off a wall
    // beside the line.
    float yaw = atan2Safe(tx - h.x, tz - h.z);
    Vec3 eye = eyeOf(h);
    Vec3 spot{tx, ty + 1.0f, tz};
    float bestMiss = burstMiss, bestYaw = yaw, bestPitch = 0.0f;
    Vec3 bestBurst{};
    bool found = false, unsafe = false;
    for (float turn : {0.0f, 0.2f, -0.2f, 0.4f, -0.4f}) {
        for (int k = 0; k <= 24; k++) {
            // Down at the feet to a high lob, within the view's 70 degrees.
            float p = -1.2f + 0.1f * (float)k;
            Vec3 burst = grenadeBurst(eye, yaw + turn, p);
            float miss = length3(sub3(burst, spot));
            if (miss >= bestMiss || segmentBlocked(burst, spot)) continue;
            if (!burstSafe(h, burst, 0.0f) || !steadyThrow(h, eye, yaw + turn, p)) {
                unsafe = true;
                continue;
            }
            bestMiss = miss, bestYaw = yaw + turn, bestPitch = p, bestBurst = burst, found = true;
        }
        if (found) break;
    }
    if (!found) {
        bot.grenadeVerdicts[unsafe ? BotGrenadeUnsafe : BotGrenadeNoFlight]++;
        return;
    }
    bot.grenadeVerdicts[BotGrenadeChosen]++;
    bot.grenadeStage = 1;
    bot.grenadeUntil = bot.tick + 60;
    bot.grenadeYaw = wrapPi(bestYaw);
    bot.grenadePitch = bestPitch;
    bot.grenadeX = bestBurst.x;
    bot.grenadeY = bestBurst.y;
    bot.grenadeZ = bestBurst.z;
}

int botGrenadeWorthThrowing(const Human& h, float tx, float ty, float tz, bool aroundCorner) {
    int refusal = 0;
    return grenadeWorth(h, tx, ty, tz, aroundCorner, &refusal);
}

uint16_t botAwayFromOwnBurst(const Human& h, uint16_t keys) {
    // Until its own grenade has burst, the bot keeps out of where it bursts:
    // the fight's steps would take it forward, after the enemy.
    if (bot.tick > bot.burstDueAt) return keys;
    float x = bot.grenadeX, z = bot.grenadeZ;
    if (horizontalDistance(h.x, h.z, x, z) > blastRadius + 2.0f) return keys;
    const uint16_t moveBits = IN_FORWARD | IN_BACK | IN_STRAFE_LEFT | IN_STRAFE_RIGHT | IN_WALK;
    float away = wrapPi(atan2Safe(h.x - x, h.z - z) - h.yaw);
    return (uint16_t)((keys & ~moveBits) | botMoveKeys(away));
}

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
        // The legs' and the recoil's spread settled to within the slack the
        // throw was weighed with.
        if (fabsf(yawError) < throwAimSlack && fabsf(pitchError) < throwAimSlack && h.fireCooldown == 0 &&
            h.state == Ready && h.magazine[slot] > 0 &&
            (float)(h.moveSpread + h.recoilSpread) * spreadPoint <= throwAimSlack) {
            // Weighed again from where the bot stands now and as it aims:
            // still nobody of its own where it bursts, the bot included.
            Vec3 eye = eyeOf(h);
            Vec3 burst = grenadeBurst(eye, h.yaw, h.pitch);
            if (burstSafe(h, burst, 0.0f) && steadyThrow(h, eye, h.yaw, h.pitch)) {
                bot.grenadeX = burst.x, bot.grenadeY = burst.y, bot.grenadeZ = burst.z;
                *keys |= IN_FIRE;
                bot.throws++;
                bot.grenadeVerdicts[BotGrenadeThrown]++;
                bot.burstDueAt = bot.tick + grenadeFuse + 5;
                noteBotAct("threw a grenade", -1);
            } else {
                bot.grenadeVerdicts[BotGrenadeCalledOff]++;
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
