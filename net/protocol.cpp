// Payload encoders and decoders of every message kind.
#include "net/protocol.h"

#include <cmath>
#include <cstring>

#include "common/byte_checksum.h"
#include "net/session_table.h"
#include "sim/weapon_table.h"

namespace {

constexpr float positionScale = 50.0f;
constexpr float positionUnit = 0.02f;  // 0.019999999552965164
// 0x41FEA5E1 and 0x3D00ADFA, about 100/pi and pi/100.
constexpr float angleScale = 31.830995559692383f;
constexpr float angleUnit = 0.0314159169793129f;
constexpr float speedScale = 400.0f;
constexpr float speedUnit = 0.0025f;
constexpr uint8_t identityAddend = 0x5B;
constexpr int16_t reloadPitchSteps = 11;  // about 20 degrees lower while reloading

// Truncates a float32 product toward zero and keeps the low 16 bits, the way
// the original integer store did; values outside int32 give the integer
// "indefinite" 0x80000000, whose low bits are 0.
int16_t truncateToInt16(float product) {
    if (!(product > -2147483648.0f && product < 2147483648.0f)) return 0;
    int32_t whole = static_cast<int32_t>(product);
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(whole) & 0xFFFFu));
}

void put8(uint8_t* out, int32_t at, uint32_t v) { out[at] = static_cast<uint8_t>(v); }
void put16(uint8_t* out, int32_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* out, int32_t at, uint32_t v) {
    for (int32_t i = 0; i < 4; i++) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void putFloat(uint8_t* out, int32_t at, float f) {
    uint32_t bits;
    memcpy(&bits, &f, 4);
    put32(out, at, bits);
}
void putPosition(uint8_t* out, int32_t at, float v) {
    put16(out, at, static_cast<uint16_t>(encodePosition(v)));
}
void putAngle(uint8_t* out, int32_t at, float v) {
    put16(out, at, static_cast<uint16_t>(encodeAngle(v)));
}
// Copies a text into a fixed field, cut to leave room for its terminator;
// the rest of the field is zeroed so nothing stale leaves the machine.
void putText(uint8_t* out, int32_t at, int32_t field, const char* text) {
    memset(out + at, 0, static_cast<size_t>(field));
    if (!text) return;
    size_t n = strnlen(text, static_cast<size_t>(field - 1));
    memcpy(out + at, text, n);
}

// A payload of a fixed size: missing bytes read as 0.
struct Fields {
    uint8_t bytes[modelExtentsLength];
};
Fields fieldsOf(const uint8_t* payload, int32_t length, int32_t size) {
    Fields f;
    memset(f.bytes, 0, sizeof f.bytes);
    if (payload && length > 0) memcpy(f.bytes, payload, static_cast<size_t>(length < size ? length : size));
    return f;
}
uint8_t get8(const Fields& f, int32_t at) { return f.bytes[at]; }
uint16_t get16(const Fields& f, int32_t at) {
    return static_cast<uint16_t>(f.bytes[at] | (f.bytes[at + 1] << 8));
}
uint32_t get32(const Fields& f, int32_t at) {
    return static_cast<uint32_t>(f.bytes[at]) | (static_cast<uint32_t>(f.bytes[at + 1]) << 8) |
           (static_cast<uint32_t>(f.bytes[at + 2]) << 16) | (static_cast<uint32_t>(f.bytes[at + 3]) << 24);
}
int32_t getInt(const Fields& f, int32_t at) { return static_cast<int32_t>(get32(f, at)); }
int16_t getShort(const Fields& f, int32_t at) { return static_cast<int16_t>(get16(f, at)); }
float getFloat(const Fields& f, int32_t at) {
    uint32_t bits = get32(f, at);
    float v;
    memcpy(&v, &bits, 4);
    return v;
}
float getPosition(const Fields& f, int32_t at) { return decodePosition(getShort(f, at)); }
float getAngle(const Fields& f, int32_t at) { return decodeAngle(getShort(f, at)); }
void getText(const Fields& f, int32_t at, int32_t field, char* out) {
    memcpy(out, f.bytes + at, static_cast<size_t>(field));
    out[field - 1] = 0;
}

}  // namespace

// ---- scales ----------------------------------------------------------------

int16_t encodePosition(float worldUnits) { return truncateToInt16(worldUnits * positionScale); }
float decodePosition(int16_t value) { return static_cast<float>(value) * positionUnit; }
int16_t encodeAngle(float radians) { return truncateToInt16(radians * angleScale); }
float decodeAngle(int16_t value) { return static_cast<float>(value) * angleUnit; }
int16_t encodeSpeed(float speed) { return truncateToInt16(speed * speedScale); }
float decodeSpeed(int16_t value) { return static_cast<float>(value) * speedUnit; }

// ---- checksums -------------------------------------------------------------

uint16_t computeWeaponChecksum(const uint8_t* bytes, int32_t length) {
    return length > 0 ? bytesChecksum(bytes, static_cast<size_t>(length)) : 0;
}

uint16_t computeSeededWeaponChecksum(const uint8_t* bytes, int32_t length, uint16_t seed) {
    // The counter runs through a multiplicative sequence, so neighbouring
    // bytes of the same parity get different weights and a swap of them still
    // changes the sum; the step back every 11 bytes keeps the pattern from
    // lining up with the 58-byte rows.
    int16_t counter = static_cast<int16_t>(seed);
    uint32_t sum = 0;
    for (int32_t i = 0; i < length; i++) {
        uint32_t b = bytes[i];
        switch ((static_cast<uint16_t>(counter) >> 3) & 3u) {
            case 0: sum -= b; break;
            case 1: sum -= 2 * b; break;
            case 2: sum += 2 * b; break;
            default: sum += b; break;
        }
        counter = static_cast<int16_t>(static_cast<uint16_t>(counter) * 5u + 3u);
        if (i % 11 == 10) counter = static_cast<int16_t>(counter - 7);
    }
    return static_cast<uint16_t>(sum);
}

static_assert(sizeof weaponTable == 1334, "the checksums run over 1334 bytes");

// The table is little-endian in memory on every machine this builds for.
uint16_t ownWeaponChecksum() {
    return computeWeaponChecksum(reinterpret_cast<const uint8_t*>(weaponTable), sizeof weaponTable);
}

uint16_t ownSeededWeaponChecksum(uint16_t seed) {
    return computeSeededWeaponChecksum(reinterpret_cast<const uint8_t*>(weaponTable),
                                       sizeof weaponTable, seed);
}

uint8_t identityCheckByte(const uint8_t envId[3]) {
    return static_cast<uint8_t>(envId[0] + envId[1] + envId[2] + identityAddend);
}

// ---- encoders --------------------------------------------------------------

int32_t encodeJoinRequest(uint8_t* out, const char* version, const char* name,
                          uint16_t weaponChecksum, const uint8_t envId[3]) {
    putText(out, 0, 31, version);
    putText(out, 31, 21, name);
    put16(out, 52, weaponChecksum);
    put8(out, 54, envId[0]);
    put8(out, 55, envId[1]);
    put8(out, 56, envId[2]);
    put8(out, 57, identityCheckByte(envId));
    return joinRequestLength;
}

int32_t encodeWelcome(uint8_t* out, int32_t sessionIndex, int32_t maxPlayers) {
    put32(out, 0, static_cast<uint32_t>(sessionIndex));
    put32(out, 4, static_cast<uint32_t>(maxPlayers));
    return welcomeLength;
}

int32_t encodeNotice(uint8_t* out, const char* text, uint32_t colour) {
    putText(out, 0, 100, text);
    put32(out, 100, colour);
    return noticeLength;
}

static void putSessionEntry(uint8_t* out, const SessionEntry& e) {
    memcpy(out, e.name, 21);
    memcpy(out + 21, e.unused, 3);
    put32(out, 24, static_cast<uint32_t>(e.ping));
    put32(out, 28, static_cast<uint32_t>(e.active));
    put32(out, 32, e.listColour);
    put16(out, 36, static_cast<uint16_t>(e.score));
    put16(out, 38, static_cast<uint16_t>(e.kills));
    put16(out, 40, static_cast<uint16_t>(e.deaths));
    put16(out, 42, static_cast<uint16_t>(e.humanSlot));
}

int32_t encodePing(uint8_t* out, const SessionEntry* entries, int32_t count) {
    if (count < 0) count = 0;
    if (count > sessionCount) count = sessionCount;
    for (int32_t i = 0; i < count; i++) putSessionEntry(out + i * sessionEntryLength, entries[i]);
    return count * sessionEntryLength;
}

int32_t encodeSessionTable(uint8_t* out, const SessionEntry* entries) {
    return encodePing(out, entries, sessionCount);
}

int32_t encodeChat(uint8_t* out, const char* text) {
    size_t n = text ? strnlen(text, maxTextLength - 1) : 0;
    if (n) memcpy(out, text, n);
    out[n] = 0;
    return static_cast<int32_t>(n) + 1;
}

int32_t encodeMissionStart(uint8_t* out, int32_t mission) {
    put32(out, 0, static_cast<uint32_t>(mission));
    return missionStartLength;
}

int32_t encodePlayerState(uint8_t* out, float x, float y, float z, float yaw, float pitch,
                          float bodyYaw, bool reloading, uint8_t animKind, int8_t animStep,
                          uint8_t sessionIndex) {
    putPosition(out, 0, x);
    putPosition(out, 2, y);
    putPosition(out, 4, z);
    putAngle(out, 6, yaw);
    int16_t pitchCode = encodeAngle(pitch);
    if (reloading) pitchCode = static_cast<int16_t>(pitchCode - reloadPitchSteps);
    put16(out, 8, static_cast<uint16_t>(pitchCode));
    putAngle(out, 10, bodyYaw);
    put8(out, 12, animKind);
    put8(out, 13, static_cast<uint8_t>(animStep));
    put8(out, 14, 6);  // interpolation steps
    put8(out, 15, sessionIndex);
    return playerStateLength;
}

int32_t encodeFallDamage(uint8_t* out, int32_t damage) {
    put32(out, 0, static_cast<uint32_t>(damage));
    return fallDamageLength;
}

int32_t encodeWeaponInHand(uint8_t* out, uint8_t weapon, uint8_t humanSlot) {
    put8(out, 0, weapon);
    put8(out, 1, humanSlot);
    return weaponInHandLength;
}

int32_t encodeWeaponDropped(uint8_t* out, float x, float y, float z, float yaw, uint8_t weapon,
                            uint8_t magazine, uint8_t reserve, float moveYaw, float speed,
                            float velY, int32_t itemId) {
    memset(out, 0, weaponDroppedLength);
    putPosition(out, 0, x);
    putPosition(out, 2, y);
    putPosition(out, 4, z);
    putAngle(out, 6, yaw);
    put8(out, 8, weapon);
    put8(out, 9, magazine);
    put8(out, 10, reserve);
    putAngle(out, 12, moveYaw);
    put16(out, 14, static_cast<uint16_t>(encodeSpeed(speed)));
    put16(out, 16, static_cast<uint16_t>(encodeSpeed(velY)));
    put32(out, 20, static_cast<uint32_t>(itemId));
    return weaponDroppedLength;
}

int32_t encodeWeaponPickedUp(uint8_t* out, int32_t humanSlot, int32_t itemId) {
    put32(out, 0, static_cast<uint32_t>(humanSlot));
    put32(out, 4, static_cast<uint32_t>(itemId));
    return weaponPickedUpLength;
}

int32_t encodeShot(uint8_t* out, float x, float y, float z, float yaw, float pitch, uint8_t speed,
                   uint8_t penetration, uint8_t team, uint8_t life, uint8_t power,
                   uint8_t shooter, int32_t bulletId) {
    putFloat(out, 0, x);
    putFloat(out, 4, y);
    putFloat(out, 8, z);
    putFloat(out, 12, yaw);
    putFloat(out, 16, pitch);
    put8(out, 20, speed);
    put8(out, 21, penetration);
    put8(out, 22, team);
    put8(out, 23, life);
    put8(out, 24, power);
    put8(out, 25, shooter);
    put16(out, 26, 0);
    put32(out, 28, static_cast<uint32_t>(bulletId));
    return shotLength;
}

int32_t encodeHitReport(uint8_t* out, float x, float y, float z, int16_t damage,
                        int32_t bulletId, uint8_t victim, uint8_t stops) {
    putPosition(out, 0, x);
    putPosition(out, 2, y);
    putPosition(out, 4, z);
    put16(out, 6, static_cast<uint16_t>(damage));
    put32(out, 8, static_cast<uint32_t>(bulletId));
    put8(out, 12, victim);
    put8(out, 13, stops);
    put16(out, 14, 0);
    return hitReportLength;
}

int32_t encodeGrenadeThrown(uint8_t* out, float x, float y, float z, float yaw, float pitch,
                            float speed, uint8_t fuse, uint8_t active, uint8_t thrower,
                            int32_t grenadeId) {
    putFloat(out, 0, x);
    putFloat(out, 4, y);
    putFloat(out, 8, z);
    putFloat(out, 12, yaw);
    putFloat(out, 16, pitch);
    putFloat(out, 20, speed);
    put8(out, 24, fuse);
    put8(out, 25, active);
    put8(out, 26, thrower);
    put8(out, 27, 0);
    put32(out, 28, static_cast<uint32_t>(grenadeId));
    return grenadeThrownLength;
}

int32_t encodeGrenadeBurst(uint8_t* out, float x, float y, float z, int32_t grenadeId) {
    putFloat(out, 0, x);
    putFloat(out, 4, y);
    putFloat(out, 8, z);
    put32(out, 12, static_cast<uint32_t>(grenadeId));
    return grenadeBurstLength;
}

int32_t encodeDeath(uint8_t* out, int16_t humanSlot, int16_t hitDirection) {
    put16(out, 0, static_cast<uint16_t>(humanSlot));
    put16(out, 2, static_cast<uint16_t>(hitDirection));
    return deathLength;
}

int32_t encodeArticleBroken(uint8_t* out, int32_t article) {
    put32(out, 0, static_cast<uint32_t>(article));
    return articleBrokenLength;
}

int32_t encodePlayerLeft(uint8_t* out, int16_t humanSlot) {
    put16(out, 0, static_cast<uint16_t>(humanSlot));
    return playerLeftLength;
}

int32_t encodeMapCheck(uint8_t* out, uint16_t checksum) {
    put16(out, 0, checksum);
    return mapCheckLength;
}

int32_t encodeWeaponTableCheck(uint8_t* out, uint16_t seed, uint16_t checksum) {
    put16(out, 0, seed);
    put16(out, 2, checksum);
    return weaponTableCheckLength;
}

int32_t encodeSelfCheckFailed(uint8_t* out, int32_t reason) {
    put32(out, 0, static_cast<uint32_t>(reason));
    return selfCheckFailedLength;
}

int32_t encodeTeamWish(uint8_t* out, int32_t team) {
    put32(out, 0, static_cast<uint32_t>(team));
    return teamWishLength;
}

int32_t encodeEnvIdQuery(uint8_t* out, int32_t sessionIndex) {
    put32(out, 0, static_cast<uint32_t>(sessionIndex));
    return envIdQueryLength;
}

int32_t encodeShotgunBlast(uint8_t* out, float x, float y, float z, float yaw, float pitch,
                           int32_t seed, uint8_t shooter) {
    putFloat(out, 0, x);
    putFloat(out, 4, y);
    putFloat(out, 8, z);
    putFloat(out, 12, yaw);
    putFloat(out, 16, pitch);
    put32(out, 20, static_cast<uint32_t>(seed));
    put8(out, 24, shooter);
    put8(out, 25, 0);
    put16(out, 26, 0);
    return shotgunBlastLength;
}

int32_t encodeModelExtents(uint8_t* out, const float extents[][3]) {
    for (int32_t m = 0; m < modelExtentCount; m++)
        for (int32_t a = 0; a < 3; a++) putFloat(out, (m * 3 + a) * 4, extents[m][a]);
    return modelExtentsLength;
}

int32_t encodeWallMarkMade(uint8_t* out, float x, float y, float z, float dirX, float dirY,
                           float dirZ) {
    putFloat(out, 0, x);
    putFloat(out, 4, y);
    putFloat(out, 8, z);
    putFloat(out, 12, dirX);
    putFloat(out, 16, dirY);
    putFloat(out, 20, dirZ);
    return wallMarkMadeLength;
}

int32_t encodeDebugQuery(uint8_t* out) {
    put32(out, 0, 0);
    return debugQueryLength;
}

// ---- decoders --------------------------------------------------------------

JoinRequestMessage decodeJoinRequest(const uint8_t* payload, int32_t length) {
    Fields f = fieldsOf(payload, length, joinRequestLength);
    JoinRequestMessage m;
    getText(f, 0, 31, m.version);
    getText(f, 31, 21, m.name);
    m.weaponChecksum = get16(f, 52);
    m.envId[0] = get8(f, 54);
    m.envId[1] = get8(f, 55);
    m.envId[2] = get8(f, 56);
    m.checkByte = get8(f, 57);
    return m;
}

WelcomeMessage decodeWelcome(const uint8_t* payload, int32_t length) {
    Fields f = fieldsOf(payload, length, welcomeLength);
    return {getInt(f, 0), getInt(f, 4)};
}

NoticeMessage decodeNotice(const uint8_t* payload, int32_t length) {
    Fields f = fieldsOf(payload, length, noticeLength);
    NoticeMessage m;
    getText(f, 0, 100, m.text);
    m.colour = get32(f, 100);
    return m;
}

int32_t decodeSessionEntries(const uint8_t* payload, int32_t length, SessionEntry* table) {
    if (!payload || length <= 0) return 0;
    if (length > sessionTableLength) length = sessionTableLength;
    int32_t touched = 0;
    for (int32_t i = 0; i * sessionEntryLength < length; i++) {
        // Lay the payload's bytes over the entry's own wire image, so a cut
        // entry keeps the fields the payload does not reach.
        uint8_t image[sessionEntryLength];
        putSessionEntry(image, table[i]);
        int32_t n = length - i * sessionEntryLength;
        if (n > sessionEntryLength) n = sessionEntryLength;
        memcpy(image, payload + i * sessionEntryLength, static_cast<size_t>(n));
        Fields f = fieldsOf(image, sessionEntryLength, sessionEntryLength);
        SessionEntry& e = table[i];
        getText(f, 0, 21, e.name);
        memcpy(e.unused, image + 21, 3);
        e.ping = getInt(f, 24);
        e.active = getInt(f, 28);
        e.listColour = get32(f, 32);
        e.score = getShort(f, 36);
        e.kills = getShort(f, 38);
        e.deaths = getShort(f, 40);
        e.humanSlot = getShort(f, 42);
        touched++;
    }
    return touched;
}

ChatMessage decodeChat(const uint8_t* payload, int32_t length) {
    ChatMessage m;
    int32_t n = payload && length > 0 ? length : 0;
    if (n > maxTextLength - 1) n = maxTextLength - 1;
    if (n) memcpy(m.text, payload, static_cast<size_t>(n));
    m.text[n] = 0;
    return m;
}

MissionStartMessage decodeMissionStart(const uint8_t* payload, int32_t length) {
    Fields f = fieldsOf(payload, length, missionStartLength);
    return {getInt(f, 0)};
}

PlayerStateMessage decodePlayerState(const uint8_t* payload, int32_t length) {
    Fields f = fieldsOf(payload, length, playerStateLength);
    PlayerStateMessage m;
    m.x = getPosition(f, 0);
    m.y = getPosition(f, 2);
    m.z = getPosition(f, 4);
    m.yaw = getAngle(f, 6);
    m.pitch = getAngle(f, 8);
    m.bodyYaw = getAngle(f, 10);
    m.animKind = get8(f, 12);
    m.animStep = static_cast<int8_t>(get8(f, 13));
    m.steps = static_cast<int8_t>(get8(f, 14));
    m.sessionIndex = get8(f, 15);
    return m;
}

FallDamageMessage decodeFallDamage(const uint8_t* payload, int32_t length) {
    Fields f = fieldsOf(payload, length, fallDamageLength);
    return {getInt(f, 0)};
}

WeaponInHandMessage decodeWeaponInHand(const uint8_t* payload, int32_t length) {
    Fields f = fieldsOf(payload, length, weaponInHandLength);
    return {get8(f, 0), get8(f, 1)};
}

WeaponDroppedMessage decodeWeaponDropped(const uint8_t* payload, int32_t length) {
    Fields f = fieldsOf(payload, length, weaponDroppedLength);
    WeaponDroppedMessage m;
    m.x = getPosition(f, 0);
    m.y = getPosition(f, 2);
    m.z = getPosition(f, 4);
    m.yaw = getAngle(f, 6);
    m.weapon = get8(f, 8);
    m.magazine = get8(f, 9);
    m.reserve = get8(f, 10);
    m.moveYaw = getAngle(f, 12);
    m.speed = decodeSpeed(getShort(f, 14));
    m.velY = decodeSpeed(getShort(f, 16));
    m.itemId = getInt(f, 20);
    return m;
}

WeaponPickedUpMessage decodeWeaponPickedUp(const uint8_t* payload, int32_t length) {
    Fields f = fieldsOf(payload, length, weaponPickedUpLength);
    return {getInt(f, 0), getInt(f, 4)};
}

ShotMessage decodeShot(const uint8_t* payload, int32_t length) {
    Fields f = fieldsOf(payload, length, shotLength);
    ShotMessage m;
    m.x = getFloat(f, 0);
    m.y = getFloat(f, 4);
    m.z = getFloat(f, 8);
    m.yaw = getFloat(f, 12);
    m.pitch = getFloat(f, 16);
    m.speed = get8(f, 20);
    m.penetration = get8(f, 21);
    m.team = get8(f, 22);
    m.life = get8(f, 23);
    m.power = get8(f, 24);
    m.shooter = get8(f, 25);
    m.bulletId = getInt(f, 28);
    return m;
}

HitReportMessage decodeHitReport(const uint8_t* payload, int32_t length) {
    Fields f = fieldsOf(payload, length, hitReportLength);
    HitReportMessage m;
    m.x = getPosition(f, 0);
    m.y = getPosition(f, 2);
    m.z = getPosition(f, 4);
    m.damage = getShort(f, 6);
    m.bulletId = getInt(f, 8);
    m.victim = get8(f, 12);
    m.stops = get8(f, 13);
    return m;
}

GrenadeThrownMessage decodeGrenadeThrown(const uint8_t* payload, int32_t length) {
    Fields f = fieldsOf(payload, length, grenadeThrownLength);
    GrenadeThrownMessage m;
    m.x = getFloat(f, 0);
    m.y = getFloat(f, 4);
    m.z = getFloat(f, 8);
    m.yaw = getFloat(f, 12);
    m.pitch = getFloat(f, 16);
    m.speed = getFloat(f, 20);
    m.fuse = get8(f, 24);
    m.active = get8(f, 25);
    m.thrower = get8(f, 26);
    m.grenadeId = getInt(f, 28);
    return m;
}

GrenadeBurstMessage decodeGrenadeBurst(const uint8_t* payload, int32_t length) {
    Fields f = fieldsOf(payload, length, grenadeBurstLength);
    return {getFloat(f, 0), getFloat(f, 4), getFloat(f, 8), getInt(f, 12)};
}

DeathMessage decodeDeath(const uint8_t* payload, int32_t length) {
    Fields f = fieldsOf(payload, length, deathLength);
    return {getShort(f, 0), getShort(f, 2)};
}

ArticleBrokenMessage decodeArticleBroken(const uint8_t* payload, int32_t length) {
    Fields f = fieldsOf(payload, length, articleBrokenLength);
    return {getInt(f, 0)};
}

PlayerLeftMessage decodePlayerLeft(const uint8_t* payload, int32_t length) {
    Fields f = fieldsOf(payload, length, playerLeftLength);
    return {getShort(f, 0)};
}

MapCheckMessage decodeMapCheck(const uint8_t* payload, int32_t length) {
    Fields f = fieldsOf(payload, length, mapCheckLength);
    return {get16(f, 0)};
}

WeaponTableCheckMessage decodeWeaponTableCheck(const uint8_t* payload, int32_t length) {
    Fields f = fieldsOf(payload, length, weaponTableCheckLength);
    return {get16(f, 0), get16(f, 2)};
}

SelfCheckFailedMessage decodeSelfCheckFailed(const uint8_t* payload, int32_t length) {
    Fields f = fieldsOf(payload, length, selfCheckFailedLength);
    return {getInt(f, 0)};
}

TeamWishMessage decodeTeamWish(const uint8_t* payload, int32_t length) {
    Fields f = fieldsOf(payload, length, teamWishLength);
    return {getInt(f, 0)};
}

EnvIdQueryMessage decodeEnvIdQuery(const uint8_t* payload, int32_t length) {
    Fields f = fieldsOf(payload, length, envIdQueryLength);
    return {getInt(f, 0)};
}

ShotgunBlastMessage decodeShotgunBlast(const uint8_t* payload, int32_t length) {
    Fields f = fieldsOf(payload, length, shotgunBlastLength);
    ShotgunBlastMessage m;
    m.x = getFloat(f, 0);
    m.y = getFloat(f, 4);
    m.z = getFloat(f, 8);
    m.yaw = getFloat(f, 12);
    m.pitch = getFloat(f, 16);
    m.seed = getInt(f, 20);
    m.shooter = get8(f, 24);
    return m;
}

ModelExtentsMessage decodeModelExtents(const uint8_t* payload, int32_t length) {
    Fields f = fieldsOf(payload, length, modelExtentsLength);
    ModelExtentsMessage m;
    for (int32_t i = 0; i < modelExtentCount; i++)
        for (int32_t a = 0; a < 3; a++) m.extents[i][a] = getFloat(f, (i * 3 + a) * 4);
    return m;
}

WallMarkMadeMessage decodeWallMarkMade(const uint8_t* payload, int32_t length) {
    Fields f = fieldsOf(payload, length, wallMarkMadeLength);
    return {getFloat(f, 0), getFloat(f, 4), getFloat(f, 8),
            getFloat(f, 12), getFloat(f, 16), getFloat(f, 20)};
}
