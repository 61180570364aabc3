/*
 * Runs one human's weapon actions for a tick, driven by input bits and by the state, timer and
 * cooldown in the human's record. Dropping, firing, throwing and starting a reload or change need
 * the Ready state, so a reload or change under way blocks them. Bullets, pellets, grenades and
 * dropped weapons leave here only as messages; muzzle effects are made directly, and fireEffects
 * also serves relayed shots of other humans.
 */
#include "sim/weapons.h"

#include <cmath>

#include "common/game_state.h"
#include "common/input_state.h"
#include "common/random.h"
#include "common/units.h"
#include "common/vector3.h"
#include "fx/effect_presets.h"
#include "fx/sent_messages.h"
#include "fx/sound_calls.h"
#include "sim/grenades.h"
#include "sim/human.h"

static constexpr float degree = 0.017453289f;
static constexpr float spreadPoint = 0.0026179934f;  // 0.15 degree
static constexpr float armsLowered = -0.34906578f;   // 20 degrees down
static constexpr float armsRaised = 0.34906578f;     // a throw swings the arm up 20 degrees
static constexpr int changeTicks = 10;
static constexpr int shotLifetime = 40;              // ticks a bullet flies
static constexpr float weaponThrowSpeed = 0.15f;

// A point given relative to the shoulder in hundredths, carried into the world
// with the view pitch and the body's tilt and yaw.
static Vec3 shoulderPoint(const Human& h, const int16_t offset[3]) {
    // The pitch turns the offset about the shoulder, so shoulderHeight is added only after it;
    // tilt and yaw then turn the result about the human's own position.
    Vec3 v = vec3((float)offset[0] * 0.01f, (float)offset[1] * 0.01f, (float)offset[2] * 0.01f);
    rotateToWorld(v, 0.0f, h.pitch, 0.0f);
    v.y += shoulderHeight;
    rotateToWorld(v, 0.0f, h.deathTilt, h.yaw);
    return add3(v, vec3(h.x, h.y, h.z));
}

void fireEffects(int slot) {
    if (!validHumanSlot(slot)) return;
    Human& h = humans[slot];
    const WeaponSpec& w = weaponTable[weaponInHand(h)];
    Vec3 muzzle = shoulderPoint(h, w.muzzleOffset);
    Vec3 eject = shoulderPoint(h, w.ejectOffset);
    soundCalls.playAt(muzzle.x, muzzle.y, muzzle.z, w.fireSound, w.fireVolume);
    spawnMuzzleFlash(muzzle, w.damage, w.silenced != 0);
    spawnGunSmoke(muzzle, directionFromAngles(h.yaw, h.pitch), w.damage);
    // Each draw gives -0.02 to 0.02. Swapping these two lines would exchange the random numbers of
    // the two axes.
    float j2 = (float)(gameRand() % 41 - 20) * 0.001f;
    float j1 = (float)(gameRand() % 41 - 20) * 0.001f;
    Vec3 caseVelocity = vec3((float)w.shellSide * 0.012f, (float)w.shellLift * 0.012f + j1, j2);
    rotateToWorld(caseVelocity, 0.0f, h.pitch + h.deathTilt, h.yaw);
    spawnEmptyCase(eject, caseVelocity, w.damage);
    // Half a degree per recoil point: recoil 6 sets the arm to 3 degrees.
    h.armAngle = (float)w.recoil * 0.008726644f;
}

// (rand() mod (2s + 1)) - s.
static int spread(int s) {
    // With s = 3 the remainder runs from 0 to 6 and the result from -3 to 3. At s = 0 the result
    // is 0, yet a random number is still drawn.
    if (s < 0) s = 0;
    return gameRand() % (2 * s + 1) - s;
}

static void aim(const Human& h, float& yaw, float& pitch) {
    int s = h.moveSpread + h.recoilSpread;
    yaw = h.yaw + (float)spread(s) * spreadPoint;
    pitch = h.pitch + (float)spread(s) * spreadPoint;
}

static Vec3 eyePoint(const Human& h) { return vec3(h.x, h.y + eyeHeight, h.z); }

static void emptyHand(Human& h, int slot) {
    int hand = handSlot(h);
    h.weapon[hand] = WeaponNone;
    h.magazine[hand] = 0;
    h.reserve[hand] = 0;
    sentMessages.weaponInHand({.weapon = WeaponNone, .humanSlot = (uint8_t)slot});
}

static void throwWeaponAway(Human& h, int slot) {
    int w = weaponInHand(h);
    if (!(h.input & IN_DROP_WEAPON) || w == WeaponNone || h.state != Ready) return;
    int hand = handSlot(h);
    Vec3 at = vec3(h.x + 0.5f * sinf(h.yaw), h.y + shoulderHeight, h.z + 0.5f * cosf(h.yaw));
    int32_t tag = randomTag();
    sentMessages.weaponDropped({.x = at.x, .y = at.y, .z = at.z, .yaw = h.yaw + halfTurnSixPlaces,
                                .weapon = (uint8_t)w, .magazine = (uint8_t)h.magazine[hand],
                                .reserve = (uint8_t)h.reserve[hand], .moveYaw = h.yaw,
                                .speed = weaponThrowSpeed, .velY = 0.0f, .itemId = tag});
    // Comes after the message, which reads the weapon's rounds from the hand.
    emptyHand(h, slot);
}

static void fire(Human& h, int slot) {
    int w = weaponInHand(h);
    int hand = handSlot(h);
    if (!(h.input & IN_FIRE) || w == WeaponNone || w == WeaponGrenade || w == WeaponCase) return;
    if (h.state != Ready || h.magazine[hand] == 0 || h.fireCooldown != 0) return;
    const WeaponSpec& gun = weaponTable[w];
    bool local = slot == localSlot;
    // A sniper rifle fired without its sight goes wide.
    if (gun.scope == 2 && zoomOn == 0 && local) h.recoilSpread = 20;
    h.magazine[hand] -= 1;
    h.fireCooldown = (int8_t)gun.fireInterval;
    fireEffects(slot);
    // The recoil of this shot is added further down, so it widens the next shot and not this one.
    float aimYaw, aimPitch;
    aim(h, aimYaw, aimPitch);
    if (w == WeaponShotgun) {
        int32_t seed = gameRand();  // already 0..32767, so its absolute value
        Vec3 eye = eyePoint(h);
        sentMessages.shotgunBlast({.x = eye.x, .y = eye.y, .z = eye.z, .yaw = aimYaw, .pitch = aimPitch,
                                   .seed = seed, .shooter = (uint8_t)slot});
    } else {
        int32_t tag = randomTag();
        Vec3 eye = eyePoint(h);
        sentMessages.shot({.x = eye.x, .y = eye.y, .z = eye.z, .yaw = aimYaw, .pitch = aimPitch,
                           .speed = (uint8_t)gun.bulletSpeed, .penetration = (uint8_t)gun.penetration,
                           .team = (uint8_t)h.team, .life = (uint8_t)shotLifetime, .power = (uint8_t)gun.damage,
                           .shooter = (uint8_t)slot, .bulletId = tag});
    }
    // The scoped cases kick the view instead of widening the spread.
    if (gun.scope == 2) {
        // Adds 2.4 to 3.6 degrees of pitch and up to 0.6 degrees of yaw either way. The message
        // has gone by now, so only later shots feel it.
        h.pitch += ((float)(gameRand() % 13 - 6) * 0.1f + 3.0f) * degree;
        h.yaw += (float)(gameRand() % 13 - 6) * 0.0017453289f;
    } else if (gun.scope == 1 && zoomOn == 1 && local) {
        h.pitch += ((float)(gameRand() % 9 - 4) * 0.1f + 1.6f) * degree;
        h.yaw += (float)(gameRand() % 9 - 4) * 0.0017453289f;
    } else {
        h.recoilSpread = (int8_t)(h.recoilSpread + gun.recoil);
    }
}

static void throwGrenade(Human& h, int slot) {
    int hand = handSlot(h);
    if (weaponInHand(h) != WeaponGrenade || !(h.input & IN_FIRE) || h.state != Ready) return;
    if (h.magazine[hand] == 0 || h.fireCooldown != 0) return;
    h.magazine[hand] -= 1;
    h.fireCooldown = (int8_t)weaponTable[WeaponGrenade].fireInterval;
    float aimYaw, aimPitch;
    aim(h, aimYaw, aimPitch);
    int32_t tag = randomTag();
    Vec3 eye = eyePoint(h);
    sentMessages.grenadeThrown({.x = eye.x, .y = eye.y, .z = eye.z, .yaw = aimYaw, .pitch = aimPitch,
                                .speed = grenadeThrowSpeed, .fuse = (uint8_t)grenadeFuse, .active = 1,
                                .thrower = (uint8_t)slot, .grenadeId = tag});
    h.armAngle = armsRaised;
    if (h.reserve[hand] == 0) emptyHand(h, slot);
}

static void reload(Human& h) {
    int w = weaponInHand(h);
    int hand = handSlot(h);
    if ((h.input & IN_RELOAD) && w != WeaponNone && h.state == Ready && h.reserve[hand] > 0) {
        h.state = Reloading;
        h.stateTimer = 0;
    }
    if (h.state != Reloading) return;
    h.armAngle = armsLowered;
    const WeaponSpec& gun = weaponTable[w];
    if (h.stateTimer < gun.reloadTime) return;
    // The rounds left in the old magazine are thrown away with it.
    if (h.reserve[hand] >= gun.magazineSize) {
        // With a magazine size of 30, 5 rounds loaded and 40 in reserve become 30 and 10; the next
        // reload takes the other branch and gives 10 and 0.
        h.magazine[hand] = (uint8_t)gun.magazineSize;
        h.reserve[hand] = (uint8_t)(h.reserve[hand] - gun.magazineSize);
    } else {
        h.magazine[hand] = h.reserve[hand];
        h.reserve[hand] = 0;
    }
    h.state = Ready;
    h.stateTimer = 0;
}

static void changeWeapon(Human& h, int slot) {
    if ((h.input & IN_CHANGE_WEAPON) && h.state == Ready) {
        h.state = Changing;
        h.stateTimer = 0;
        // The slot flips at the start of the change, so the message below already names the new
        // weapon, or WeaponNone when that slot is empty.
        h.activeSlot = (int8_t)(1 - handSlot(h));
        sentMessages.weaponInHand({.weapon = (uint8_t)weaponInHand(h), .humanSlot = (uint8_t)slot});
        if (slot == localSlot) zoomOn = 0;
    }
    if (h.state != Changing) return;
    // Rises from -20 degrees at timer 0 through -10 at 5 to 0 at 10. A pick-up by the own human
    // enters the same Changing state and is finished here.
    h.armAngle = (float)(2 * h.stateTimer - 20) * degree;
    if (h.stateTimer >= changeTicks) {
        h.state = Ready;
        h.stateTimer = 0;
    }
}

void applyWeaponActions(int slot) {
    if (!validHumanSlot(slot)) return;
    Human& h = humans[slot];
    // Dropping comes first, so a tick with both inputs drops the weapon and fires nothing.
    // Reloading follows firing, so a shot and the start of a reload fit into one tick.
    throwWeaponAway(h, slot);
    // A fireInterval of 3 fires on every third tick: the counter goes 3, 2, 1, 0 and the next shot
    // passes at 0.
    if (h.fireCooldown > 0) h.fireCooldown -= 1;
    fire(h, slot);
    throwGrenade(h, slot);
    // The next grenade comes into the hand at once.
    int hand = handSlot(h);
    if (weaponInHand(h) == WeaponGrenade && h.magazine[hand] == 0 && h.reserve[hand] > 0) {
        // Magazine 1 and reserve 2 give three throws: the first leaves 0 and 2, made 1 and 1 here,
        // the second ends as 1 and 0, and after the third throwGrenade empties the hand.
        h.reserve[hand] -= 1;
        h.magazine[hand] += 1;
    }
    reload(h);
    changeWeapon(h, slot);
    if (h.input & IN_SWITCH_MODE) {
        // Read again because changeWeapon may have switched slots. The two modes are separate
        // table rows, so only the row changes and the rounds stay.
        hand = handSlot(h);
        if (h.weapon[hand] == WeaponGlockSemi)
            h.weapon[hand] = WeaponGlockFull;
        else if (h.weapon[hand] == WeaponGlockFull)
            h.weapon[hand] = WeaponGlockSemi;
    }
    const WeaponSpec& gun = weaponTable[weaponInHand(h)];
    int s = h.recoilSpread - 1;
    // The limits are those of the weapon now in hand. A spread of 12 with limits 2 and 8 drops to
    // 11, then to 8.
    if (s < gun.spreadMin) s = gun.spreadMin;
    if (s > gun.spreadMax) s = gun.spreadMax;
    h.recoilSpread = (int8_t)s;
}
