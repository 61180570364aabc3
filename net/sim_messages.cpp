/*
 * Turns simulation events into network messages. A sender encodes its arguments into a stack
 * buffer sized for its kind, then passes the encoded length and the kind to one of two helpers:
 * shots, throws, drops, the weapon in hand and fall damage go to slot 0, while hits, breakage,
 * wall marks, bursts and pickups go to every open connection. The senders are local to this file,
 * so the simulation reaches them through the sentMessages table, which connectSimMessages must
 * fill first.
 */
#include "net/sim_messages.h"

#include "common/random.h"
#include "fx/sent_messages.h"
#include "net/protocol.h"
#include "net/transport.h"

static constexpr int32_t hostSlot = 0;   // a client's only connection
static constexpr int32_t everyone = -1;  // broadcast with no exception

namespace {

// With the outgoing queue full, sendMessage waits for room and may give up; its result is dropped
// here, so the caller never learns that a message was lost.
void toHost(const uint8_t *payload, int32_t length, MessageKind kind) {
    sendMessage(payload, length, kind, hostSlot);
}

// The message is encoded once and the same bytes go to each open slot. No slot is numbered -1, so
// none is skipped. During a recording the replay tap gets them too.
void toAll(const uint8_t *payload, int32_t length, MessageKind kind) {
    broadcastMessage(payload, length, kind, everyone);
}

void sendShot(Vec3 origin, float yaw, float pitch, int speed, int penetration, int team, int life,
              int power, int shooter, int32_t bulletId) {
    uint8_t out[shotLength];
    // The byte fields must fit 0 to 255, as the casts keep only the low eight bits: -1 travels as
    // 255 and 256 as 0.
    int32_t n = encodeShot(out, origin.x, origin.y, origin.z, yaw, pitch, (uint8_t)speed,
                           (uint8_t)penetration, (uint8_t)team, (uint8_t)life, (uint8_t)power,
                           (uint8_t)shooter, bulletId);
    toHost(out, n, Shot);
}

void sendShotgunBlast(Vec3 origin, float yaw, float pitch, int32_t seed, int shooter) {
    uint8_t out[shotgunBlastLength];
    int32_t n =
        encodeShotgunBlast(out, origin.x, origin.y, origin.z, yaw, pitch, seed, (uint8_t)shooter);
    toHost(out, n, ShotgunBlast);
}

void sendGrenadeThrown(Vec3 origin, float yaw, float pitch, float speed, int fuse, int active,
                       int thrower, int32_t grenadeId) {
    uint8_t out[grenadeThrownLength];
    int32_t n = encodeGrenadeThrown(out, origin.x, origin.y, origin.z, yaw, pitch, speed,
                                    (uint8_t)fuse, (uint8_t)active, (uint8_t)thrower, grenadeId);
    toHost(out, n, GrenadeThrown);
}

void sendWeaponDropped(Vec3 position, float yaw, int weapon, int magazine, int reserve,
                       float moveYaw, float speed, float velY, int32_t itemId) {
    uint8_t out[weaponDroppedLength];
    int32_t n =
        encodeWeaponDropped(out, position.x, position.y, position.z, yaw, (uint8_t)weapon,
                            (uint8_t)magazine, (uint8_t)reserve, moveYaw, speed, velY, itemId);
    toHost(out, n, WeaponDropped);
}

void sendWeaponInHand(int weapon, int humanSlot) {
    uint8_t out[weaponInHandLength];
    int32_t n = encodeWeaponInHand(out, (uint8_t)weapon, (uint8_t)humanSlot);
    toHost(out, n, WeaponInHand);
}

void sendFallDamage(int32_t damage) {
    uint8_t out[fallDamageLength];
    int32_t n = encodeFallDamage(out, damage);
    toHost(out, n, FallDamage);
}

void sendHitReport(Vec3 position, int damage, int32_t bulletId, int victim, bool stops) {
    uint8_t out[hitReportLength];
    // Damage travels in 16 signed bits, so it must stay within -32768 to 32767.
    int32_t n = encodeHitReport(out, position.x, position.y, position.z, (int16_t)damage, bulletId,
                                (uint8_t)victim, stops ? 1 : 0);
    toAll(out, n, HitReport);
}

void sendArticleBroken(int article) {
    uint8_t out[articleBrokenLength];
    int32_t n = encodeArticleBroken(out, article);
    toAll(out, n, ArticleBroken);
}

void sendWallMarkMade(Vec3 point, Vec3 normal) {
    uint8_t out[wallMarkMadeLength];
    int32_t n = encodeWallMarkMade(out, point.x, point.y, point.z, normal.x, normal.y, normal.z);
    toAll(out, n, WallMarkMade);
}

void sendGrenadeBurst(Vec3 position, int32_t grenadeId) {
    uint8_t out[grenadeBurstLength];
    int32_t n = encodeGrenadeBurst(out, position.x, position.y, position.z, grenadeId);
    toAll(out, n, GrenadeBurst);
}

void sendWeaponPickedUp(int humanSlot, int32_t itemId) {
    uint8_t out[weaponPickedUpLength];
    int32_t n = encodeWeaponPickedUp(out, humanSlot, itemId);
    toAll(out, n, WeaponPickedUp);
}

}  // namespace

void connectSimMessages() {
    // The entries are matched by position, so their order must be that of the members of
    // SentMessages. sendFallDamage and sendArticleBroken have the same signature, and swapping
    // them would still compile.
    sentMessages = SentMessages{
        sendShot,         sendShotgunBlast, sendGrenadeThrown,  sendWeaponDropped,
        sendWeaponInHand, sendFallDamage,   sendHitReport,      sendArticleBroken,
        sendWallMarkMade, sendGrenadeBurst, sendWeaponPickedUp,
    };
}
