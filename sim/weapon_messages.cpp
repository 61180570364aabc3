/*
 * Applies decoded weapon messages to the local tables of humans, bullets, grenades and ground
 * weapons. Messages about one object are tied together by its identifier: a shot, throw or drop
 * stores it in the new entry, and a later hit, burst or pickup searches for it. Handlers that name
 * a human check the slot before they touch anything, and a full table or an unmatched identifier
 * ends the handler early.
 */
#include "sim/weapon_messages.h"

#include "common/config_image.h"
#include "common/random.h"
#include "common/vector3.h"
#include "fx/effect_presets.h"
#include "fx/sound_calls.h"
#include "fx/wall_marks.h"
#include "sim/bullets.h"
#include "sim/characters.h"
#include "sim/grenades.h"
#include "sim/health.h"
#include "sim/human.h"
#include "sim/pellets.h"
#include "sim/weapons.h"
#include "world/ground_weapon_table.h"

static constexpr float armsLowered = -0.34906578f;
static constexpr float armsRaised = 0.34906578f;

// The range test must come first, since it guards the index into humans.
bool presentHuman(int slot) { return validHumanSlot(slot) && humans[slot].state != Empty; }

void applyShot(float x, float y, float z, float yaw, float pitch, int speed, int penetration,
               int team, int life, int power, int shooter, int32_t bulletId, int ownHuman) {
    if (!presentHuman(shooter)) return;
    // Effects come before the bullet is spawned, so the shot is seen and heard even when no bullet
    // slot is free.
    if (shooter != ownHuman) fireEffects(shooter);
    int b = spawnBullet(x, y, z, yaw, pitch, speed, life, power, penetration, team);
    if (b < 0) return;
    // applyHitReport finds the bullet by this id when it has to stop it.
    bullets[b].id = bulletId;
    bullets[b].shooter = shooter;
}

void applyShotgunBlast(float x, float y, float z, float yaw, float pitch, int32_t seed,
                       int shooter, int ownHuman) {
    if (!presentHuman(shooter) || seed < 0) return;
    if (shooter != ownHuman) fireEffects(shooter);
    spawnPellets(vec3(x, y, z), yaw, pitch, seed, shooter);
}

void applyGrenadeThrown(float x, float y, float z, float yaw, float pitch, float speed, int fuse,
                        int active, int thrower, int32_t grenadeId, int ownHuman) {
    if (!presentHuman(thrower)) return;
    if (thrower != ownHuman) humans[thrower].armAngle = armsRaised;
    int g = spawnGrenade(x, y, z, yaw, pitch, speed, fuse, active);
    if (g < 0) return;
    grenades[g].thrower = thrower;
    grenades[g].id = grenadeId;
}

void applyWeaponDropped(float x, float y, float z, float yaw, int weapon, int magazine,
                        int reserve, float moveYaw, float speed, float velY, int32_t itemId) {
    if (!validWeapon(weapon)) return;
    int g = placeGroundWeapon(x, y, z, yaw, weapon, magazine, reserve, moveYaw, speed, velY);
    if (g < 0) return;
    groundWeapons[g].identifier = itemId;
}

void applyWeaponInHand(int weapon, int humanSlot) {
    if (!validWeapon(weapon) || !presentHuman(humanSlot)) return;
    Human& h = humans[humanSlot];
    // Only the weapon changes here; the slot's magazine and reserve keep their old counts.
    h.weapon[handSlot(h)] = (int8_t)weapon;
    h.armAngle = armsLowered;
}

void applyWeaponPickedUp(int humanSlot, int32_t itemId, int ownHuman) {
    if (!presentHuman(humanSlot)) return;
    GroundWeapon* item = nullptr;
    // A taken item keeps its identifier and only loses its weapon, so entries with WeaponNone must
    // be skipped or an old one could match.
    for (GroundWeapon& g : groundWeapons)
        if (g.weapon != WeaponNone && g.identifier == itemId) {
            item = &g;
            break;
        }
    if (!item) return;
    Human& h = humans[humanSlot];
    int hand = handSlot(h);
    h.weapon[hand] = validWeapon(item->weapon) ? item->weapon : (int8_t)WeaponNone;
    if (humanSlot == ownHuman) {
        h.magazine[hand] = item->magazine;
        h.reserve[hand] = item->spare;
        // changeWeapon in the weapon actions finishes this state, raising the arm and returning to
        // Ready once the timer reaches 10.
        h.state = Changing;
        h.stateTimer = 0;
    } else {
        h.armAngle = armsLowered;
    }
    // Cleared last, because the weapon is read above. A repeated message for the same item then
    // finds nothing.
    item->weapon = WeaponNone;
}

void applyFallDamage(int humanSlot, int32_t damage) {
    // The cast comes before the sign test: 65537 counts as 1, while 40000 turns into -25536 and is
    // dropped.
    int16_t lost = (int16_t)damage;
    if (!presentHuman(humanSlot) || lost < 0) return;
    hurtHuman(humanSlot, lost);
    humans[humanSlot].lastAttacker = humanSlot;
}

void applyHitReport(float x, float y, float z, int damage, int32_t bulletId, int victim,
                    int stops) {
    if (!presentHuman(victim)) return;
    Human& h = humans[victim];
    // Only a known robot character does not bleed; a character outside the table does.
    bool bleeds = !(validCharacter(h.character) && characterTable[h.character].kind == KindRobot);
    spawnReportedHit(vec3(x, y, z), configFlag(CfgBlood), bleeds);
    hurtHuman(victim, damage);
    h.recoilSpread = 10;
    soundCalls.playAt(x, y, z, SoundBodyHit, 75);
    // The host does not say where the shot came from; any direction but "none" will do.
    h.hitDirection = (int16_t)(gameRand() % 359 - 179);
    // With stops at 0 the bullet flies on and may be reported again for another victim.
    if (stops == 0) return;
    for (Bullet& b : bullets)
        if (b.life != 0 && b.id == bulletId) {
            b.life = 0;
            break;
        }
}

void applyGrenadeBurst(float x, float y, float z, int32_t grenadeId) {
    int g = findGrenade(grenadeId);
    if (g < 0) return;
    // The position is overwritten before the explosion, so it happens where the message says and
    // not where the local copy has flown.
    grenades[g].x = x;
    grenades[g].y = y;
    grenades[g].z = z;
    explodeGrenade(g);
}

void applyWallMarkMade(float x, float y, float z, float normalX, float normalY, float normalZ) {
    addBloodSplash(vec3(x, y, z), vec3(normalX, normalY, normalZ), 0.55f, 165, 160);
}
