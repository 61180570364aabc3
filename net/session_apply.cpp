// The receivers' side of the relayed and announced messages.
#include "net/session_apply.h"

#include "net/protocol.h"
#include "net/session_table.h"
#include "sim/human.h"
#include "sim/weapon_messages.h"
#include "world/articles.h"

// The weapon goes first here and the slot second, while applyWeaponPickedUp takes its slot first;
// swapped integers would compile without an error.
void receiveWeaponInHand(const uint8_t* payload, int32_t length) {
    WeaponInHandMessage m = decodeWeaponInHand(payload, length);
    applyWeaponInHand(m.weapon, m.humanSlot);
}

void receiveWeaponDropped(const uint8_t* payload, int32_t length) {
    WeaponDroppedMessage m = decodeWeaponDropped(payload, length);
    applyWeaponDropped(m.x, m.y, m.z, m.yaw, m.weapon, m.magazine, m.reserve, m.moveYaw, m.speed,
                       m.velY, m.itemId);
}

void receiveWeaponPickedUp(const uint8_t* payload, int32_t length, int32_t ownHuman) {
    WeaponPickedUpMessage m = decodeWeaponPickedUp(payload, length);
    applyWeaponPickedUp(m.humanSlot, m.itemId, ownHuman);
}

void receiveShot(const uint8_t* payload, int32_t length, int32_t ownHuman) {
    ShotMessage m = decodeShot(payload, length);
    applyShot(m.x, m.y, m.z, m.yaw, m.pitch, m.speed, m.penetration, m.team, m.life, m.power,
              m.shooter, m.bulletId, ownHuman);
}

void receiveShotgunBlast(const uint8_t* payload, int32_t length, int32_t ownHuman) {
    ShotgunBlastMessage m = decodeShotgunBlast(payload, length);
    applyShotgunBlast(m.x, m.y, m.z, m.yaw, m.pitch, m.seed, m.shooter, ownHuman);
}

void receiveGrenadeThrown(const uint8_t* payload, int32_t length, int32_t ownHuman) {
    GrenadeThrownMessage m = decodeGrenadeThrown(payload, length);
    applyGrenadeThrown(m.x, m.y, m.z, m.yaw, m.pitch, m.speed, m.fuse, m.active, m.thrower,
                       m.grenadeId, ownHuman);
}

// Just the damage comes from the payload; the slot is the caller's, so a message cannot name
// somebody else's human.
void receiveFallDamage(const uint8_t* payload, int32_t length, int32_t humanSlot) {
    applyFallDamage(humanSlot, decodeFallDamage(payload, length).damage);
}

void receiveHitReport(const uint8_t* payload, int32_t length) {
    HitReportMessage m = decodeHitReport(payload, length);
    applyHitReport(m.x, m.y, m.z, m.damage, m.bulletId, m.victim, m.stops);
}

void receiveGrenadeBurst(const uint8_t* payload, int32_t length) {
    GrenadeBurstMessage m = decodeGrenadeBurst(payload, length);
    applyGrenadeBurst(m.x, m.y, m.z, m.grenadeId);
}

void receiveWallMarkMade(const uint8_t* payload, int32_t length) {
    WallMarkMadeMessage m = decodeWallMarkMade(payload, length);
    applyWallMarkMade(m.x, m.y, m.z, m.dirX, m.dirY, m.dirZ);
}

// Sets the death outright instead of subtracting damage, so the health this machine held for the
// human does not matter.
int32_t applyDeath(const uint8_t* payload, int32_t length) {
    DeathMessage m = decodeDeath(payload, length);
    // Has to come before the indexing below, since the slot is a number from the message.
    if (!presentHuman(m.humanSlot)) return -1;
    Human& h = humans[m.humanSlot];
    h.state = Dying;
    // Restarted with the state, so that time counted in the previous state does not carry into
    // Dying.
    h.stateTimer = 0;
    h.health = 0;
    h.hitDirection = m.hitDirection;
    return m.humanSlot;
}

void applyArticleBroken(const uint8_t* payload, int32_t length) {
    ArticleBrokenMessage m = decodeArticleBroken(payload, length);
    // Valid rows end at articleCount - 1: with 8 articles, 7 passes and 8 is dropped.
    if (m.article < 0 || m.article >= articleCount) return;
    // A fixed value, not a subtraction, so a repeated message leaves the same result.
    articles[m.article].health = articleBreakHealth;
}

void applyPlayerLeft(const uint8_t* payload, int32_t length) {
    PlayerLeftMessage m = decodePlayerLeft(payload, length);
    if (!presentHuman(m.humanSlot)) return;
    // moveRemoteHumans skips an Empty human, so a target still stored for the entry no longer
    // moves it.
    humans[m.humanSlot].state = Empty;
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
    // Each call of moveRemoteHumans covers 1/steps of the remaining gap and counts down: a gap of
    // 12 with 3 steps gives 4, 4 and 4, landing on the target.
    t.steps = s.steps;
}
