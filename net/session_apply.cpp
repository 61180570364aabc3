// The receivers' side of the relayed and announced messages.
#include "net/session_apply.h"

#include "net/protocol.h"
#include "net/session_table.h"
#include "sim/human.h"
#include "sim/weapon_messages.h"
#include "world/articles.h"

// Turns raw payloads into changes of the local game state. The receive functions decode and
// forward at once, while the apply functions and storeMovementTarget write into the human, article
// and movement target tables themselves. Because decoding leaves indexes unchecked, those test
// theirs before the first write. A stored movement target takes effect later, as moveRemoteHumans
// steps the human toward it.
void receiveWeaponInHand(const uint8_t* payload, int32_t length) {
    applyWeaponInHand(decodeMessage<WeaponInHandMessage>(payload, length));
}

void receiveWeaponDropped(const uint8_t* payload, int32_t length) {
    applyWeaponDropped(decodeMessage<WeaponDroppedMessage>(payload, length));
}

void receiveWeaponPickedUp(const uint8_t* payload, int32_t length, int32_t ownHuman) {
    applyWeaponPickedUp(decodeMessage<WeaponPickedUpMessage>(payload, length), ownHuman);
}

void receiveShot(const uint8_t* payload, int32_t length, int32_t ownHuman) {
    applyShot(decodeMessage<ShotMessage>(payload, length), ownHuman);
}

void receiveShotgunBlast(const uint8_t* payload, int32_t length, int32_t ownHuman) {
    applyShotgunBlast(decodeMessage<ShotgunBlastMessage>(payload, length), ownHuman);
}

void receiveGrenadeThrown(const uint8_t* payload, int32_t length, int32_t ownHuman) {
    applyGrenadeThrown(decodeMessage<GrenadeThrownMessage>(payload, length), ownHuman);
}

void receiveFallDamage(const uint8_t* payload, int32_t length, int32_t humanSlot) {
    applyFallDamage(humanSlot, decodeMessage<FallDamageMessage>(payload, length));
}

void receiveHitReport(const uint8_t* payload, int32_t length) {
    applyHitReport(decodeMessage<HitReportMessage>(payload, length));
}

void receiveGrenadeBurst(const uint8_t* payload, int32_t length) {
    applyGrenadeBurst(decodeMessage<GrenadeBurstMessage>(payload, length));
}

void receiveWallMarkMade(const uint8_t* payload, int32_t length) {
    applyWallMarkMade(decodeMessage<WallMarkMadeMessage>(payload, length));
}

int32_t applyDeath(const uint8_t* payload, int32_t length) {
    DeathMessage m = decodeMessage<DeathMessage>(payload, length);
    // Has to precede the reference below, since the decoded slot is still unchecked and would
    // index humans.
    if (!presentHuman(m.humanSlot)) return -1;
    Human& h = humans[m.humanSlot];
    h.state = Dying;
    h.stateTimer = 0;
    h.health = 0;
    h.hitDirection = m.hitDirection;
    return m.humanSlot;
}

void applyArticleBroken(const uint8_t* payload, int32_t length) {
    ArticleBrokenMessage m = decodeMessage<ArticleBrokenMessage>(payload, length);
    if (m.article < 0 || m.article >= articleCount) return;
    articles[m.article].health = articleBreakHealth;
}

void applyPlayerLeft(const uint8_t* payload, int32_t length) {
    PlayerLeftMessage m = decodeMessage<PlayerLeftMessage>(payload, length);
    if (!presentHuman(m.humanSlot)) return;
    // Empty makes moveRemoteHumans skip this human, even with steps left in its target.
    humans[m.humanSlot].state = Empty;
}

void storeMovementTarget(int32_t entry, const PlayerStateMessage& s) {
    if (entry < 0 || entry >= sessionCount) return;
    // Replaces the old target even if it was not yet reached. moveRemoteHumans then covers 1/steps
    // of the remaining distance per call: with steps 6 and x going from 0 to 12 it adds 12/6, then
    // 10/5, so 2 each time until it lands on 12.
    movementTargets[entry] = movementTargetOf(s, s.steps);
}
