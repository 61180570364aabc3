/*
 * Turns decoded weapon messages into changes of the shared tables of humans, bullets, grenades and
 * ground weapons. A handler given a human slot tests it before indexing with it. Handlers that
 * create an object write the message's identifier into the new entry, and later messages find the
 * object by it: a hit report its bullet, a burst its grenade, a pick-up its item.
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

bool presentHuman(int slot) { return validHumanSlot(slot) && humans[slot].state != Empty; }

void applyShot(const ShotMessage& shot, int ownHuman) {
    int shooter = shot.shooter;
    if (!presentHuman(shooter)) return;
    if (shooter != ownHuman) fireEffects(shooter);
    int b = spawnBullet(shot.x, shot.y, shot.z, shot.yaw, shot.pitch, shot.speed, shot.life, shot.power,
                        shot.penetration, shot.team);
    // A negative index means no bullet was made; the muzzle effects have been started by then and
    // stay.
    if (b < 0) return;
    bullets[b].id = shot.bulletId;
    bullets[b].shooter = shooter;
}

void applyShotgunBlast(const ShotgunBlastMessage& blast, int ownHuman) {
    int shooter = blast.shooter;
    if (!presentHuman(shooter) || blast.seed < 0) return;
    if (shooter != ownHuman) fireEffects(shooter);
    spawnPellets(vec3(blast.x, blast.y, blast.z), blast.yaw, blast.pitch, blast.seed, shooter);
}

void applyGrenadeThrown(const GrenadeThrownMessage& grenade, int ownHuman) {
    int thrower = grenade.thrower;
    if (!presentHuman(thrower)) return;
    if (thrower != ownHuman) humans[thrower].armAngle = armsRaised;
    int g = spawnGrenade(grenade.x, grenade.y, grenade.z, grenade.yaw, grenade.pitch, grenade.speed,
                         grenade.fuse, grenade.active);
    if (g < 0) return;
    grenades[g].thrower = thrower;
    grenades[g].id = grenade.grenadeId;
}

void applyWeaponDropped(const WeaponDroppedMessage& drop) {
    if (!validWeapon(drop.weapon)) return;
    int g = placeGroundWeapon(drop.x, drop.y, drop.z, drop.yaw, drop.weapon, drop.magazine, drop.reserve,
                              drop.moveYaw, drop.speed, drop.velY);
    if (g < 0) return;
    groundWeapons[g].identifier = drop.itemId;
}

void applyWeaponInHand(const WeaponInHandMessage& inHand) {
    if (!validWeapon(inHand.weapon) || !presentHuman(inHand.humanSlot)) return;
    Human& h = humans[inHand.humanSlot];
    // Only the weapon row changes, not activeSlot or the rounds. When the sender changes from slot
    // 0 to slot 1, this machine overwrites whichever slot it counts as active, so its two slots
    // need not match the sender's.
    h.weapon[handSlot(h)] = (int8_t)inHand.weapon;
    h.armAngle = armsLowered;
}

void applyWeaponPickedUp(const WeaponPickedUpMessage& pickUp, int ownHuman) {
    int humanSlot = pickUp.humanSlot;
    if (!presentHuman(humanSlot)) return;
    GroundWeapon* item = nullptr;
    // A taken item keeps its identifier, so entries without a weapon are skipped; a repeated
    // message does not find the same entry again.
    for (GroundWeapon& g : groundWeapons)
        if (g.weapon != WeaponNone && g.identifier == pickUp.itemId) {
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
        // Changing blocks firing until changeWeapon has brought the arm up, and that function sets
        // the arm angle, so none is set here.
        h.state = Changing;
        h.stateTimer = 0;
    } else {
        h.armAngle = armsLowered;
    }
    item->weapon = WeaponNone;
}

void applyFallDamage(int humanSlot, const FallDamageMessage& fall) {
    // The cast keeps 16 bits: 65541 becomes 5, while 40000 becomes -25536 and is refused below.
    int16_t lost = (int16_t)fall.damage;
    if (!presentHuman(humanSlot) || lost < 0) return;
    hurtHuman(humanSlot, lost);
    humans[humanSlot].lastAttacker = humanSlot;
}

void applyHitReport(const HitReportMessage& hit) {
    int victim = hit.victim;
    if (!presentHuman(victim)) return;
    Human& h = humans[victim];
    // validCharacter guards the table lookup; a human with an invalid character row counts as
    // bleeding.
    bool bleeds = !(validCharacter(h.character) && characterTable[h.character].kind == KindRobot);
    spawnReportedHit(vec3(hit.x, hit.y, hit.z), configFlag(CfgBlood), bleeds);
    hurtHuman(victim, hit.damage);
    h.recoilSpread = 10;
    soundCalls.playAt(hit.x, hit.y, hit.z, SoundBodyHit, 75);
    // The host does not say where the shot came from; any direction but "none" will do.
    h.hitDirection = (int16_t)(gameRand() % 359 - 179);
    if (hit.stops == 0) return;
    // A retired bullet keeps its id, so the search takes only one with life left.
    for (Bullet& b : bullets)
        if (b.life != 0 && b.id == hit.bulletId) {
            b.life = 0;
            break;
        }
}

void applyGrenadeBurst(const GrenadeBurstMessage& burst) {
    int g = findGrenade(burst.grenadeId);
    if (g < 0) return;
    // The message's position replaces the one this machine's own flight reached, and must be in
    // place before the explosion, which is given only the index.
    grenades[g].x = burst.x;
    grenades[g].y = burst.y;
    grenades[g].z = burst.z;
    explodeGrenade(g);
}

void applyWallMarkMade(const WallMarkMadeMessage& mark) {
    addBloodSplash(vec3(mark.x, mark.y, mark.z), vec3(mark.dirX, mark.dirY, mark.dirZ), 0.55f, 165, 160);
}
