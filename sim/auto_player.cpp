// The automatic player: a small state machine driven by random draws that
// presses the same keys a person would.
#include "sim/auto_player.h"

#include <cmath>

#include "common/game_state.h"
#include "common/input_state.h"
#include "common/random.h"
#include "common/units.h"
#include "common/vector3.h"
#include "sim/bullets.h"
#include "sim/human.h"
#include "world/collision.h"
#include "world/ground_weapon_table.h"
#include "world/weapon_table.h"

int32_t autoMode = AutoIdle;
int32_t autoTarget = 0;
uint16_t autoKeys = 0;

namespace {

const float aimTolerance = 0.052359868f;  // 3 degrees

// 1/n: a fresh draw that comes up once in n.
bool chance(int n) { return gameRandMod(n) == 0; }

// A held key stays in autoKeys until a release takes it out, and as the input word was copied at
// the start of the tick, it first acts in the next one.
void hold(uint16_t bits) { autoKeys = (uint16_t)(autoKeys | bits); }
void release(uint16_t bits) { autoKeys = (uint16_t)(autoKeys & ~bits); }

// Set by runAutomaticPlayer before anything else here runs; the helpers use it without a check.
Human* self;

// A pressed key goes straight into this tick's input word and is gone in the next, unless it is
// pressed again or also held.
void press(uint16_t bits) { self->input = (uint16_t)(self->input | bits); }

// The turn still needed to face (x, z): above 0 the callers turn right, below 0 left. The angle is
// measured from the point back to the human, which is why half a turn is added to the yaw before
// subtracting.
float yawTo(float x, float z) {
    float a = atan2Safe(self->x - x, self->z - z) - (self->yaw + kPi);
    wrapAngle(a);
    return a;
}

// How far (x, z) is from the human on the ground.
float distanceTo(float x, float z) { return horizontalDistance(self->x, self->z, x, z); }

// The look still needed, above 0 for up. Heights are compared feet to feet: at equal height the
// first angle is a quarter turn, which the last term cancels, leaving only the human's own tilt
// and pitch.
float pitchTo(float x, float y, float z) {
    float a = atan2Safe(distanceTo(x, z), self->y - y) -
              (self->deathTilt + self->pitch + quarterTurnSixPlaces);
    wrapAngle(a);
    return a;
}

// The way ahead at height h over length len, turned by angle from the view.
bool wayClear(float h, float len, float angle) {
    Vec3 a{self->x, self->y + h, self->z};
    Vec3 b{self->x + len * sinf(self->yaw + angle), self->y + h,
           self->z + len * cosf(self->yaw + angle)};
    return !segmentBlocked(a, b);
}

bool eyesMeet(const Human& other) {
    Vec3 a{self->x, self->y + eyeHeight, self->z};
    Vec3 b{other.x, other.y + eyeHeight, other.z};
    return !segmentBlocked(a, b);
}

bool standing(const Human& h) { return h.state != Empty && h.state != Dead; }

// The validity test must come first, as it guards the table index.
bool automatic(int w) { return validWeapon(w) && weaponTable[w].singleShot == 0; }

int inHandSlot() { return handSlot(*self); }

// An invalid weapon number reads as 0, which the callers take for an empty slot, so the result can
// index weaponTable.
int weaponOf(int slot) {
    int w = self->weapon[slot];
    return validWeapon(w) ? w : 0;
}

bool groundWeaponThere(int c) {
    return c >= 0 && c < groundWeaponCount && groundWeapons[c].weapon != 0;
}

// A ground weapon worth walking to: in reach and about at the feet' height.
bool fetchable(int c, float within) {
    if (!groundWeaponThere(c)) return false;
    const GroundWeapon& g = groundWeapons[c];
    float dy = g.y - self->y;
    return distanceTo(g.x, g.z) < within && dy < 1.3f && dy > -1.3f;
}

// Sidestep an obstacle ahead; the chances are those of the mode.
void sidestep(float angle, int strafeChance) {
    if (wayClear(1.3f, 0.8f, 0.0f)) return;
    if (wayClear(1.3f, 1.0f, -angle)) {
        hold(IN_STRAFE_LEFT);
    } else if (wayClear(1.3f, 1.0f, angle)) {
        hold(IN_STRAFE_RIGHT);
    } else {
        if (chance(strafeChance)) hold(IN_STRAFE_LEFT);
        if (chance(strafeChance)) hold(IN_STRAFE_RIGHT);
    }
}

// Looks at one random human per tick, so an enemy in view is noticed after a varying delay. He
// must be within 50 degrees to the side, 30 degrees up or down and 38 units, with no wall between
// the eyes. The team test also rules out the player himself.
void lookForEnemy() {
    if (weaponOf(0) == 0 && weaponOf(1) == 0) return;
    int e = gameRandMod(humanCount);
    const Human& t = humans[e];
    if (!standing(t) || t.team == self->team) return;
    float ty = yawTo(t.x, t.z);
    float tp = pitchTo(t.x, t.y, t.z);
    if (fabsf(ty) < 0.87266445f && fabsf(tp) < 0.5235987f &&
        distanceTo(t.x, t.z) < 38.0f && eyesMeet(t)) {
        autoMode = AutoAttack;
        autoTarget = e;
    }
}

void bulletAlert() {
    // Only the first 12 slots are drawn from; spawnBullet takes the lowest free slot, so these
    // fill first.
    int b = gameRandMod(12);
    const Bullet& u = bullets[b];
    if (u.life == 0 || u.team == (int8_t)self->team) return;
    float dx = u.x - self->x;
    float dy = u.y - (self->y + eyeHeight);
    float dz = u.z - self->z;
    if (sqrtf(dx * dx + dy * dy + dz * dz) < 3.5f) {
        autoMode = AutoAlert;
        // The way back along the flight, cut to whole degrees because autoTarget is an integer: a
        // yaw of 1.0 gives 4.14 radians, stored as 237. alertStep turns it back into radians.
        autoTarget = (int32_t)((u.yaw + kPi) * 57.29579f);
    }
}

// Keeps a usable weapon in hand: changes to the other slot when this one is empty, reloads from
// the reserve, and drops a weapon with no rounds left. With both slots empty it starts a fetch.
void weaponUpkeep() {
    int s = inHandSlot();
    int w = weaponOf(s);
    if (w == 0) {
        if (weaponOf(1 - s) != 0) {
            press(IN_CHANGE_WEAPON);
        } else {
            autoMode = AutoFetch;
            autoTarget = -1;
        }
    } else if (self->magazine[s] == 0 && self->reserve[s] != 0) {
        press(IN_RELOAD);
    } else if (self->magazine[s] == 0 && self->reserve[s] == 0) {
        press(IN_DROP_WEAPON);
    }
}

void idleStep() {
    int other = 1 - inHandSlot();
    if (weaponOf(other) == 0) {
        if (chance(10)) {
            autoMode = AutoFetch;
            autoTarget = -1;
            // The change asks for the empty slot, to have a free hand for the find. weaponUpkeep
            // would change straight back, but it is not run in fetch mode.
            press(IN_CHANGE_WEAPON);
            return;
        }
    } else if (chance(30)) {
        press(IN_CHANGE_WEAPON);
    }
    if (chance(15)) {
        autoMode = AutoWander;
        return;
    }
    int e = gameRandMod(humanCount);
    const Human& m = humans[e];
    float dy = m.y - self->y;
    // The player's own slot would pass the team and distance tests, so it is excluded by address.
    if (standing(m) && m.team == self->team && &m != self &&
        distanceTo(m.x, m.z) < 6.0f && dy < 2.0f && dy > -2.0f) {
        autoMode = AutoFollow;
        autoTarget = e;
    }
}

// An aiming error of up to 1 degree either way, in steps of a tenth.
float jitter() { return (float)(gameRandMod(21) - 10) * 0.0017453289f; }

void attackStep() {
    if (!validHumanSlot(autoTarget)) {
        autoMode = AutoIdle;
        return;
    }
    const Human& e = humans[autoTarget];
    float ty = yawTo(e.x, e.z);
    float tp = pitchTo(e.x, e.y, e.z);
    // Each comparison draws its own error, so close to the target the turn may go either way or
    // not happen, and the aim wavers.
    if (ty + jitter() > 0.0f) press(IN_TURN_RIGHT);
    else if (ty + jitter() < 0.0f) press(IN_TURN_LEFT);
    if (tp + jitter() > 0.0f) press(IN_LOOK_UP);
    else if (tp + jitter() < 0.0f) press(IN_LOOK_DOWN);
    // The draw stands first so that it is made every tick; moving it behind the angle tests would
    // shift all later draws.
    if (chance(17) && fabsf(ty) < aimTolerance && fabsf(tp) < aimTolerance) {
        // An automatic weapon keeps firing until the 1 in 30 release in runAutomaticPlayer; any
        // other gets a single tick of the key.
        if (automatic(weaponOf(inHandSlot()))) hold(IN_FIRE);
        else press(IN_FIRE);
    }
    if (chance(20) && !eyesMeet(e)) autoMode = AutoIdle;
    if (!standing(e)) autoMode = AutoIdle;
    if (chance(120)) hold(IN_FORWARD);
    if (chance(200)) hold(IN_BACK);
    if (chance(80)) hold(IN_STRAFE_LEFT);
    if (chance(80)) hold(IN_STRAFE_RIGHT);
    if (chance(320)) autoMode = AutoIdle;
}

// How much the weapon in hand is worth keeping.
int rateWeapon(int w, int slot) {
    const WeaponSpec& gun = weaponTable[w];
    int s = gun.singleShot == 0 ? 3 : 1;
    if (gun.damage >= 55) s += 1;
    if (gun.damage < 40) s -= 1;
    if (w == WeaponShotgun) s += 1;
    if (w == WeaponGrenade) s += 1;
    int a = (int)self->magazine[slot] + (int)self->reserve[slot];
    if (a >= 30) s += 1;
    if (a < 4) s -= 1;
    // Comes on top of the point lost for fewer than 4 rounds, so no bonus above can keep an empty
    // weapon from being dropped.
    if (a == 0) s -= 10;
    return s;
}

// Picks a ground weapon by random tries, one per tick, and walks to it. The second half then
// judges what is carried, whether or not a target was found, and decides if the search is over.
void fetchStep() {
    if (autoTarget == -1) {
        int c = gameRandMod(groundWeaponCount);
        if (fetchable(c, 40.0f)) autoTarget = c;
    } else if (autoTarget >= 0 && autoTarget < groundWeaponCount) {
        // A weapon picked up by somebody else this tick is still walked
        // toward once, with the same draws; only at the end is it forgotten.
        const GroundWeapon& t = groundWeapons[autoTarget];
        float ty = yawTo(t.x, t.z);
        if (ty > aimTolerance) press(IN_TURN_RIGHT);
        else if (ty < -aimTolerance) press(IN_TURN_LEFT);
        else press(IN_FORWARD);
        if (!wayClear(1.3f, 0.8f, 0.0f)) {
            if (wayClear(1.3f, 1.0f, -1.2217302f)) {
                hold(IN_STRAFE_LEFT);
            } else if (wayClear(1.3f, 1.0f, 1.2217302f)) {
                hold(IN_STRAFE_RIGHT);
            } else {
                if (chance(35)) hold(IN_STRAFE_LEFT);
                if (chance(35)) hold(IN_STRAFE_RIGHT);
                if (chance(120)) autoTarget = -1;
                if (chance(250)) autoMode = AutoIdle;
            }
        }
        if (chance(4)) {
            int c = gameRandMod(groundWeaponCount);
            // The distance to the present target is the limit, so a change is made only to a
            // nearer weapon.
            if (fetchable(c, distanceTo(t.x, t.z))) autoTarget = c;
        }
        if (!groundWeaponThere(autoTarget)) autoTarget = -1;
    } else {
        autoTarget = -1;
    }
    int s = inHandSlot();
    int w = weaponOf(s);
    int o = weaponOf(1 - s);
    // An empty hand beside a full slot keeps searching and gives up only by a rare draw. Two
    // weapons end the search at once, and a single one in hand is rated.
    if (w == 0) {
        if (o != 0) {
            if (chance(180)) autoMode = AutoIdle;
            else if (chance(380)) autoMode = AutoIdle;
        }
    } else if (o != 0) {
        autoMode = AutoIdle;
    } else {
        int rating = rateWeapon(w, s);
        if (rating >= 2) {
            autoMode = AutoIdle;
        } else {
            press(rating >= 0 ? IN_CHANGE_WEAPON : IN_DROP_WEAPON);
            autoTarget = -1;
        }
    }
}

void wanderStep() {
    if (chance(60)) hold(IN_FORWARD);
    if (chance(200)) hold(IN_BACK);
    if (chance(150)) hold(IN_STRAFE_LEFT);
    if (chance(150)) hold(IN_STRAFE_RIGHT);
    if (!wayClear(1.3f, 0.8f, 0.0f)) {
        // Affects the next tick, since this tick's input word already has the key.
        release(IN_FORWARD);
        // Feels 65 degrees to the left first, then to the right; with both blocked, the turn is
        // left to chance.
        if (wayClear(1.3f, 1.2f, -1.1344638f)) {
            hold(IN_TURN_LEFT);
        } else if (wayClear(1.3f, 1.2f, 1.1344638f)) {
            hold(IN_TURN_RIGHT);
        } else {
            if (chance(40)) hold(IN_TURN_LEFT);
            if (chance(40)) hold(IN_TURN_RIGHT);
        }
    }
    if (chance(500)) autoMode = AutoIdle;
}

void followStep() {
    if (!validHumanSlot(autoTarget)) {
        autoMode = AutoIdle;
        return;
    }
    const Human& m = humans[autoTarget];
    float d = distanceTo(m.x, m.z);
    // Within 2.5 units he idles about, up to 12 he closes in, and beyond that he lets the
    // team-mate go.
    if (d <= 2.5f) {
        if (chance(30)) hold(IN_TURN_LEFT);
        if (chance(30)) hold(IN_TURN_RIGHT);
        if (chance(60)) hold(IN_WALK);
    } else if (d < 12.0f) {
        float ty = yawTo(m.x, m.z);
        if (ty > 0.104719736f) press(IN_TURN_RIGHT);
        else if (ty < -0.104719736f) press(IN_TURN_LEFT);
        // Walking starts within 12 degrees while turning stops within 6, so between the two he
        // curves toward the team-mate instead of halting to turn.
        if (fabsf(ty) < 0.20943947f) press(IN_FORWARD);
        sidestep(1.2217302f, 30);
    } else {
        autoMode = AutoIdle;
    }
    if (chance(600)) autoMode = AutoIdle;
}

void alertStep() {
    float a = (float)autoTarget * 0.017453289f - self->yaw;
    // The stored direction and the yaw may lie more than half a turn apart, and without wrapping
    // he could turn the long way round.
    wrapAngle(a);
    if (a > 0.0f) press(IN_TURN_RIGHT);
    if (a < 0.0f) press(IN_TURN_LEFT);
    if (fabsf(a) < 0.087266445f) autoMode = AutoIdle;
}

}  // namespace

// Held keys are copied to the input word first, then some are let go at random, the senses may
// change the mode, and the step of the resulting mode runs in the same tick. All choices draw from
// the game's random numbers in a fixed order, so adding, removing or moving a draw changes
// everything after it.
void runAutomaticPlayer() {
    if (!validHumanSlot(localSlot)) return;
    self = &humans[localSlot];
    self->input = autoKeys;

    // The number sets how long a key stays held: about 80 ticks on average here, about 10 for the
    // turning and looking keys below.
    if (chance(80)) release(IN_WALK | IN_BACK | IN_FORWARD);
    if (chance(40)) release(IN_STRAFE_LEFT | IN_STRAFE_RIGHT);
    if (chance(10)) release(IN_LOOK_UP);
    if (chance(10)) release(IN_LOOK_DOWN);
    if (chance(10)) release(IN_TURN_LEFT);
    if (chance(10)) release(IN_TURN_RIGHT);
    if (chance(30)) release(IN_FIRE);

    if (autoMode != AutoAttack) {
        if (chance(40)) hold(IN_LOOK_UP);
        else if (chance(40)) hold(IN_LOOK_DOWN);
        // Brings the view back once it has strayed more than 15 degrees from level. An attack
        // skips this, as it would pull against the aim.
        if (self->pitch < -0.26179934f) press(IN_LOOK_UP);
        else if (self->pitch > 0.26179934f) press(IN_LOOK_DOWN);
        bulletAlert();
        // Runs after bulletAlert, so an enemy seen in the same tick wins over a passing bullet.
        lookForEnemy();
    }
    if (autoMode != AutoFetch) weaponUpkeep();

    switch (autoMode) {
    case AutoIdle: idleStep(); break;
    case AutoAttack: attackStep(); break;
    case AutoFetch: fetchStep(); break;
    case AutoWander: wanderStep(); break;
    case AutoFollow: followStep(); break;
    case AutoAlert: alertStep(); break;
    default: autoMode = AutoIdle; break;
    }

    if (chance(25) && (self->input & IN_FORWARD)) {
        // Something at 0.32 or 1.0 above the feet blocks the way while 1.3 is clear, so the
        // obstacle is low enough to try a jump.
        bool low = !wayClear(1.0f, 0.4f, 0.0f) || !wayClear(0.32f, 0.4f, 0.0f);
        if (low && wayClear(1.3f, 0.4f, 0.0f)) press(IN_JUMP);
    }
    // Rare stray keys in every mode, which also help him out of places where the mode's own step
    // has him stuck.
    if (chance(280)) hold(IN_FORWARD);
    if (chance(400)) hold(IN_BACK);
    if (chance(300)) hold(IN_TURN_LEFT);
    if (chance(300)) hold(IN_TURN_RIGHT);
}
