// The receivers' side of the relayed and announced messages.
#include "net/session_apply.h"

#include "common/random.h"
#include "common/config_image.h"
#include "common/vector3.h"
#include "fx/bullets.h"
#include "fx/effect_presets.h"
#include "fx/grenades.h"
#include "fx/wall_marks.h"
#include "net/protocol.h"
#include "net/session_table.h"
#include "sim/characters.h"
#include "sim/health.h"
#include "sim/human.h"
#include "sim/pellets.h"
#include "sim/weapons.h"
#include "sound/sound.h"
#include "world/articles.h"
#include "world/ground_weapon_table.h"

namespace {

const float armLowered = -0.34906578f;  // -20 degrees: a weapon comes into the hand
const float armRaised = 0.34906578f;    // +20 degrees: a grenade leaves the hand

// A human that is present in this match: the slot exists and is not Empty.
bool presentHuman(int32_t slot) {
    return validHumanSlot(slot) && humans[slot].state != Empty;
}

}  // namespace

void applyWeaponInHand(const uint8_t* payload, int32_t length) {
    WeaponInHandMessage m = decodeWeaponInHand(payload, length);
    if (!presentHuman(m.humanSlot) || !validWeapon(m.weapon)) return;
    Human& h = humans[m.humanSlot];
    int slot = h.activeSlot == 1 ? 1 : 0;
    h.weapon[slot] = (int8_t)m.weapon;
    h.armAngle = armLowered;
}

void applyWeaponDropped(const uint8_t* payload, int32_t length) {
    WeaponDroppedMessage m = decodeWeaponDropped(payload, length);
    int g = placeGroundWeapon(m.x, m.y, m.z, m.yaw, m.weapon, m.magazine, m.reserve, m.moveYaw,
                              m.speed, m.velY);
    if (g >= 0) groundWeapons[g].identifier = m.itemId;
}

void applyWeaponPickedUp(const uint8_t* payload, int32_t length, int32_t ownHuman) {
    WeaponPickedUpMessage m = decodeWeaponPickedUp(payload, length);
    if (!presentHuman(m.humanSlot)) return;
    int item = -1;
    for (int i = 0; i < groundWeaponCount; i++) {
        if (groundWeapons[i].weapon != 0 && groundWeapons[i].identifier == m.itemId) {
            item = i;
            break;
        }
    }
    if (item < 0) return;
    GroundWeapon& g = groundWeapons[item];
    Human& h = humans[m.humanSlot];
    int slot = h.activeSlot == 1 ? 1 : 0;
    if (m.humanSlot == ownHuman) {
        h.weapon[slot] = g.weapon;
        h.magazine[slot] = g.magazine;
        h.reserve[slot] = g.spare;
        h.state = Changing;
        h.stateTimer = 0;
    } else {
        h.weapon[slot] = g.weapon;
        h.armAngle = armLowered;
    }
    g.weapon = 0;
}

void applyShot(const uint8_t* payload, int32_t length, int32_t ownHuman) {
    ShotMessage m = decodeShot(payload, length);
    if (!presentHuman(m.shooter)) return;
    if (m.shooter != ownHuman) fireEffects(m.shooter);
    int b = spawnBullet(m.x, m.y, m.z, m.yaw, m.pitch, m.speed, m.life, m.power, m.penetration,
                        m.team);
    if (b < 0) return;
    bullets[b].id = m.bulletId;
    bullets[b].shooter = m.shooter;
}

void applyShotgunBlast(const uint8_t* payload, int32_t length, int32_t ownHuman) {
    ShotgunBlastMessage m = decodeShotgunBlast(payload, length);
    if (!presentHuman(m.shooter) || m.seed < 0) return;
    if (m.shooter != ownHuman) fireEffects(m.shooter);
    spawnPellets(Vec3{m.x, m.y, m.z}, m.yaw, m.pitch, m.seed, m.shooter);
}

void applyGrenadeThrown(const uint8_t* payload, int32_t length, int32_t ownHuman) {
    GrenadeThrownMessage m = decodeGrenadeThrown(payload, length);
    if (!presentHuman(m.thrower)) return;
    if (m.thrower != ownHuman) humans[m.thrower].armAngle = armRaised;
    int g = spawnGrenade(m.x, m.y, m.z, m.yaw, m.pitch, m.speed, m.fuse, m.active);
    if (g < 0) return;
    grenades[g].thrower = m.thrower;
    grenades[g].id = m.grenadeId;
}

void applyHitReport(const uint8_t* payload, int32_t length) {
    HitReportMessage m = decodeHitReport(payload, length);
    if (!presentHuman(m.victim)) return;
    Human& h = humans[m.victim];
    bool bleeds = !(validCharacter(h.character) && characterTable[h.character].kind == KindRobot);
    spawnReportedHit(Vec3{m.x, m.y, m.z}, configFlag(CfgBlood), bleeds);
    hurtHuman(m.victim, m.damage);
    h.recoilSpread = 10;
    playSoundAt(m.x, m.y, m.z, 5, 75);
    h.hitDirection = (int16_t)(gameRandMod(359) - 179);
    if (m.stops) {
        for (int i = 0; i < bulletCount; i++) {
            if (bullets[i].life != 0 && bullets[i].id == m.bulletId) {
                bullets[i].life = 0;
                break;
            }
        }
    }
}

void applyGrenadeBurst(const uint8_t* payload, int32_t length) {
    GrenadeBurstMessage m = decodeGrenadeBurst(payload, length);
    int g = findGrenade(m.grenadeId);
    if (g < 0) return;
    grenades[g].x = m.x;
    grenades[g].y = m.y;
    grenades[g].z = m.z;
    explodeGrenade(g);
}

int32_t applyDeath(const uint8_t* payload, int32_t length) {
    DeathMessage m = decodeDeath(payload, length);
    if (!presentHuman(m.humanSlot)) return -1;
    Human& h = humans[m.humanSlot];
    h.state = Dying;
    h.stateTimer = 0;
    h.health = 0;
    h.hitDirection = m.hitDirection;
    return m.humanSlot;
}

void applyArticleBroken(const uint8_t* payload, int32_t length) {
    ArticleBrokenMessage m = decodeArticleBroken(payload, length);
    if (m.article < 0 || m.article >= articleCount) return;
    articles[m.article].health = articleBreakHealth;
}

void applyPlayerLeft(const uint8_t* payload, int32_t length) {
    PlayerLeftMessage m = decodePlayerLeft(payload, length);
    if (!validHumanSlot(m.humanSlot)) return;
    humans[m.humanSlot].state = Empty;
}

void applyWallMarkMade(const uint8_t* payload, int32_t length) {
    WallMarkMadeMessage m = decodeWallMarkMade(payload, length);
    // The client's copy of a splash the host made: 0.55 wide, alpha 165,
    // fading after 160 ticks. The turn is the draw itself taken as radians,
    // as for every splash.
    float rotation = (float)gameRandMod(360);
    addWallMark(Vec3{m.x, m.y, m.z}, nullptr, Vec3{m.dirX, m.dirY, m.dirZ}, rotation, 0.55f, 0.0f,
                165, -1, 14, -1, 160);
}

void storeMovementTarget(int32_t entry, const PlayerStateMessage& s) {
    if (entry < 0 || entry >= sessionCount) return;
    MovementTarget& t = movementTargets[entry];
    t.x = s.x;
    t.y = s.y;
    t.z = s.z;
    t.yaw = s.yaw;
    t.pitch = s.pitch;
    t.bodyYaw = s.bodyYaw;
    t.animKind = s.animKind;
    t.animStep = s.animStep;
    t.steps = s.steps;
}
