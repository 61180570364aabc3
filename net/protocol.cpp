// Payload encoders and decoders of every message kind, from one layout table.
#include "net/protocol.h"

#include <cmath>
#include <cstring>

#include "common/byte_checksum.h"
#include "net/message_layout.h"
#include "net/session_table.h"
#include "world/weapon_table.h"

namespace {

// An int16 at this scale carries steps of 0.02 units from -655.36 to about 655.34. For example
// 12.345 becomes 617.25, is sent as 617 and decodes to about 12.34.
constexpr float positionScale = 50.0f;
constexpr float positionUnit = 0.02f;  // 0.019999999552965164
// 0x41FEA5E1 and 0x3D00ADFA, about 100/pi and pi/100.
constexpr float angleScale = 31.830995559692383f;
// One angle step is 1.8 degrees, so a full turn is 200 steps and the int16 holds about 163 turns
// either way before it wraps.
constexpr float angleUnit = 0.0314159169793129f;
// Speeds travel in steps of 0.0025; the largest one that does not wrap is about 81.9.
constexpr float speedScale = 400.0f;
constexpr float speedUnit = 0.0025f;
constexpr uint8_t identityAddend = 0x5B;
constexpr int16_t reloadPitchSteps = 11;  // about 20 degrees lower while reloading
constexpr int8_t playerStateSteps = 6;    // interpolation steps of every PlayerState

// Truncates a float32 product toward zero and keeps the low 16 bits, the way
// the original integer store did; values outside int32 give the integer
// "indefinite" 0x80000000, whose low bits are 0.
int16_t truncateToInt16(float product) {
    // The range test is negated so that NaN, which fails every comparison, also ends here. Casting
    // a float that an int32 cannot hold is undefined in C++, so such values must be turned away
    // before the cast. Exactly -2147483648 is turned away too, with the same result, as its low 16
    // bits are 0.
    if (!(product > -2147483648.0f && product < 2147483648.0f)) return 0;
    int32_t whole = static_cast<int32_t>(product);
    // Values past the int16 range wrap instead of stopping at the limit: position 700 gives 35000,
    // which is stored as 35000 - 65536 = -30536 and decodes to about -610.72.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(whole) & 0xFFFFu));
}

// Copies a text into a record's fixed field, cut to leave room for its
// terminator; the rest of the field is zeroed so nothing stale leaves the machine.
void copyText(char* field, size_t size, const char* text) {
    // Clearing the whole field first also supplies the terminator: strnlen stops at size - 1, so
    // the last byte stays 0. A 40-byte name in a 21-byte field keeps its first 20 bytes, and a
    // null text leaves the field empty.
    memset(field, 0, size);
    if (text) memcpy(field, text, strnlen(text, size - 1));
}

}  // namespace

// ---- scales ----------------------------------------------------------------

int16_t encodePosition(float worldUnits) { return truncateToInt16(worldUnits * positionScale); }
// Because encoding truncates, a value in range comes back up to about one step nearer to 0 than it
// was sent, for negative and positive values alike.
float decodePosition(int16_t value) { return static_cast<float>(value) * positionUnit; }
int16_t encodeAngle(float radians) { return truncateToInt16(radians * angleScale); }
float decodeAngle(int16_t value) { return static_cast<float>(value) * angleUnit; }
int16_t encodeSpeed(float speed) { return truncateToInt16(speed * speedScale); }
float decodeSpeed(int16_t value) { return static_cast<float>(value) * speedUnit; }

// ---- checksums -------------------------------------------------------------

uint16_t computeWeaponChecksum(const uint8_t* bytes, int32_t length) {
    // The test keeps a negative length from turning into a huge size_t; an empty range sums to 0.
    return length > 0 ? bytesChecksum(bytes, static_cast<size_t>(length)) : 0;
}

// Bits 3 and 4 of the counter choose each byte's weight: -1, -2, +2 or +1. With seed 0 the counter
// runs 0, 3, 18, so the bytes 10, 20, 30 are weighted -1, -1, +2 and the result is -10 - 20 + 60 =
// 30. A length of 0 or less gives 0.
uint16_t computeSeededWeaponChecksum(const uint8_t* bytes, int32_t length, uint16_t seed) {
    // The counter runs through a multiplicative sequence, so neighbouring
    // bytes of the same parity get different weights and a swap of them still
    // changes the sum; the step back every 11 bytes keeps the pattern from
    // lining up with the 58-byte rows.
    int16_t counter = static_cast<int16_t>(seed);
    // Unsigned, so subtracting below zero wraps in a defined way; the low 16 bits returned at the
    // end are the sum modulo 65536.
    uint32_t sum = 0;
    for (int32_t i = 0; i < length; i++) {
        uint32_t b = bytes[i];
        switch ((static_cast<uint16_t>(counter) >> 3) & 3u) {
            case 0: sum -= b; break;
            case 1: sum -= 2 * b; break;
            case 2: sum += 2 * b; break;
            default: sum += b; break;
        }
        // The counter moves on after its byte was weighed, so the seed itself decides the weight
        // of byte 0. The product is taken unsigned to avoid signed overflow and then cut to 16
        // bits. The extra step back after bytes 10, 21, 32 and so on first affects the byte that
        // follows.
        counter = static_cast<int16_t>(static_cast<uint16_t>(counter) * 5u + 3u);
        if (i % 11 == 10) counter = static_cast<int16_t>(counter - 7);
    }
    return static_cast<uint16_t>(sum);
}

// 1334 bytes are 23 rows of 58. The sums run over raw memory, so member order and row count are
// part of the checksum; changing the table's size stops the build here.
static_assert(sizeof weaponTable == 1334, "the checksums run over 1334 bytes");

// The table is little-endian in memory on every machine this builds for.
uint16_t ownWeaponChecksum() {
    // Nothing is cached: each call sums the table as it stands in memory at that moment.
    return computeWeaponChecksum(reinterpret_cast<const uint8_t*>(weaponTable), sizeof weaponTable);
}

// Two results can be compared only if they were made with the same seed, so a WeaponTableCheck
// carries the seed next to the checksum.
uint16_t ownSeededWeaponChecksum(uint16_t seed) {
    return computeSeededWeaponChecksum(reinterpret_cast<const uint8_t*>(weaponTable),
                                       sizeof weaponTable, seed);
}

// The bytes are added as int and cut to 8 bits only at the end: 200, 100 and 50 plus the addend 91
// make 441, which is sent as 185.
uint8_t identityCheckByte(const uint8_t envId[3]) {
    return static_cast<uint8_t>(envId[0] + envId[1] + envId[2] + identityAddend);
}

// ---- layouts ---------------------------------------------------------------
// One table per kind: field, type on the wire, offset, scale (or row length).

namespace {

// A single unscaled value. The member name is also turned into the field's name string, so
// renaming a record member changes the name that setMessageField has to be given.
#define FIELD(R, m, type, at) KORVANE_FIELD(R, m, type, at, ScaleNone, 1)
// Fixes the type to FieldScaled, because layoutHolds accepts a scale on that type only and demands
// one there. The record keeps a float while the wire takes 2 bytes.
#define SCALED(R, m, scale, at) KORVANE_FIELD(R, m, FieldScaled, at, scale, 1)
// Here n counts floats for FieldFloat but bytes for FieldText and FieldBytes; for text it includes
// the terminator.
#define ROW(R, m, type, at, n) KORVANE_FIELD(R, m, type, at, ScaleNone, n)
// The runs several kinds share: a point as float32 or as positions, an aim.
#define FLOAT_POINT(R) FIELD(R, x, FieldFloat, 0), FIELD(R, y, FieldFloat, 4), FIELD(R, z, FieldFloat, 8)
// Offsets 12 and 16 fit directly behind FLOAT_POINT, which fills bytes 0 to 11.
#define FLOAT_AIM(R) FIELD(R, yaw, FieldFloat, 12), FIELD(R, pitch, FieldFloat, 16)
// The scaled point takes 6 bytes, half of FLOAT_POINT, so the next field of these kinds can start
// at offset 6.
#define SCALED_POINT(R) \
    SCALED(R, x, ScalePosition, 0), SCALED(R, y, ScalePosition, 2), SCALED(R, z, ScalePosition, 4)

// The fields follow each other without a gap: 31 + 21 + 2 + 3 + 1 = 58, which is
// joinRequestLength. Making a text longer moves every offset after it and the length constant.
constexpr FieldLayout joinRequestFields[] = {
    ROW(JoinRequestMessage, version, FieldText, 0, 31),
    ROW(JoinRequestMessage, name, FieldText, 31, 21),
    FIELD(JoinRequestMessage, weaponChecksum, FieldU16, 52),
    ROW(JoinRequestMessage, envId, FieldBytes, 54, 3),
    FIELD(JoinRequestMessage, checkByte, FieldU8, 57),
};
constexpr FieldLayout welcomeFields[] = {
    FIELD(WelcomeMessage, sessionIndex, FieldI32, 0),
    FIELD(WelcomeMessage, maxPlayers, FieldI32, 4),
};
constexpr FieldLayout noticeFields[] = {
    ROW(NoticeMessage, text, FieldText, 0, 100),
    FIELD(NoticeMessage, colour, FieldU32, 100),
};
// Bytes 21 to 23 are listed as a field of their own, so they are sent and stored like the rest;
// left out of the table they would go out as 0 and the record's member would not be filled.
constexpr FieldLayout sessionEntryFields[] = {
    ROW(SessionEntry, name, FieldText, 0, 21),
    ROW(SessionEntry, unused, FieldBytes, 21, 3),
    FIELD(SessionEntry, ping, FieldI32, 24),
    FIELD(SessionEntry, active, FieldI32, 28),
    FIELD(SessionEntry, listColour, FieldU32, 32),
    FIELD(SessionEntry, score, FieldI16, 36),
    FIELD(SessionEntry, kills, FieldI16, 38),
    FIELD(SessionEntry, deaths, FieldI16, 40),
    FIELD(SessionEntry, humanSlot, FieldI16, 42),
};
constexpr FieldLayout missionStartFields[] = {
    FIELD(MissionStartMessage, mission, FieldI32, 0),
};
// Every one of the 16 bytes is used: six scaled values fill 0 to 11 and four single bytes the
// rest, so a further field needs a longer payload.
constexpr FieldLayout playerStateFields[] = {
    SCALED_POINT(PlayerStateMessage),
    SCALED(PlayerStateMessage, yaw, ScaleAngle, 6),
    SCALED(PlayerStateMessage, pitch, ScaleAngle, 8),
    SCALED(PlayerStateMessage, bodyYaw, ScaleAngle, 10),
    FIELD(PlayerStateMessage, animKind, FieldU8, 12),
    FIELD(PlayerStateMessage, animStep, FieldI8, 13),
    FIELD(PlayerStateMessage, steps, FieldI8, 14),
    FIELD(PlayerStateMessage, sessionIndex, FieldU8, 15),
};
constexpr FieldLayout fallDamageFields[] = {
    FIELD(FallDamageMessage, damage, FieldI32, 0),
};
constexpr FieldLayout weaponInHandFields[] = {
    FIELD(WeaponInHandMessage, weapon, FieldU8, 0),
    FIELD(WeaponInHandMessage, humanSlot, FieldU8, 1),
};
// Byte 11 and bytes 18 and 19 belong to no field and go out as 0. They keep the 2-byte values on
// even offsets and itemId on a multiple of four.
constexpr FieldLayout weaponDroppedFields[] = {
    SCALED_POINT(WeaponDroppedMessage),
    SCALED(WeaponDroppedMessage, yaw, ScaleAngle, 6),
    FIELD(WeaponDroppedMessage, weapon, FieldU8, 8),
    FIELD(WeaponDroppedMessage, magazine, FieldU8, 9),
    FIELD(WeaponDroppedMessage, reserve, FieldU8, 10),
    SCALED(WeaponDroppedMessage, moveYaw, ScaleAngle, 12),
    SCALED(WeaponDroppedMessage, speed, ScaleSpeed, 14),
    SCALED(WeaponDroppedMessage, velY, ScaleSpeed, 16),
    FIELD(WeaponDroppedMessage, itemId, FieldI32, 20),
};
constexpr FieldLayout weaponPickedUpFields[] = {
    FIELD(WeaponPickedUpMessage, humanSlot, FieldI32, 0),
    FIELD(WeaponPickedUpMessage, itemId, FieldI32, 4),
};
// The six single bytes end at 25; bytes 26 and 27 are a gap sent as 0, so that bulletId starts at
// 28 and ends the 32-byte payload.
constexpr FieldLayout shotFields[] = {
    FLOAT_POINT(ShotMessage),
    FLOAT_AIM(ShotMessage),
    FIELD(ShotMessage, speed, FieldU8, 20),
    FIELD(ShotMessage, penetration, FieldU8, 21),
    FIELD(ShotMessage, team, FieldU8, 22),
    FIELD(ShotMessage, life, FieldU8, 23),
    FIELD(ShotMessage, power, FieldU8, 24),
    FIELD(ShotMessage, shooter, FieldU8, 25),
    FIELD(ShotMessage, bulletId, FieldI32, 28),
};
// The named fields end at byte 13. The payload length is 16, so bytes 14 and 15 are always encoded
// as 0.
constexpr FieldLayout hitReportFields[] = {
    SCALED_POINT(HitReportMessage),
    FIELD(HitReportMessage, damage, FieldI16, 6),
    FIELD(HitReportMessage, bulletId, FieldI32, 8),
    FIELD(HitReportMessage, victim, FieldU8, 12),
    FIELD(HitReportMessage, stops, FieldU8, 13),
};
// Byte 27 is a gap sent as 0. Unlike the dropped weapon's speed, this one travels as a full
// float32.
constexpr FieldLayout grenadeThrownFields[] = {
    FLOAT_POINT(GrenadeThrownMessage),
    FLOAT_AIM(GrenadeThrownMessage),
    FIELD(GrenadeThrownMessage, speed, FieldFloat, 20),
    FIELD(GrenadeThrownMessage, fuse, FieldU8, 24),
    FIELD(GrenadeThrownMessage, active, FieldU8, 25),
    FIELD(GrenadeThrownMessage, thrower, FieldU8, 26),
    FIELD(GrenadeThrownMessage, grenadeId, FieldI32, 28),
};
constexpr FieldLayout grenadeBurstFields[] = {
    FLOAT_POINT(GrenadeBurstMessage),
    FIELD(GrenadeBurstMessage, grenadeId, FieldI32, 12),
};
constexpr FieldLayout deathFields[] = {
    FIELD(DeathMessage, humanSlot, FieldI16, 0),
    FIELD(DeathMessage, hitDirection, FieldI16, 2),
};
constexpr FieldLayout articleBrokenFields[] = {
    FIELD(ArticleBrokenMessage, article, FieldI32, 0),
};
constexpr FieldLayout playerLeftFields[] = {
    FIELD(PlayerLeftMessage, humanSlot, FieldI16, 0),
};
constexpr FieldLayout mapCheckFields[] = {
    FIELD(MapCheckMessage, checksum, FieldU16, 0),
};
constexpr FieldLayout weaponTableCheckFields[] = {
    FIELD(WeaponTableCheckMessage, seed, FieldU16, 0),
    FIELD(WeaponTableCheckMessage, checksum, FieldU16, 2),
};
constexpr FieldLayout selfCheckFailedFields[] = {
    FIELD(SelfCheckFailedMessage, reason, FieldI32, 0),
};
constexpr FieldLayout teamWishFields[] = {
    FIELD(TeamWishMessage, team, FieldI32, 0),
};
constexpr FieldLayout envIdQueryFields[] = {
    FIELD(EnvIdQueryMessage, sessionIndex, FieldI32, 0),
};
// The last field is at byte 24; bytes 25 to 27 pad the payload to 28 and are sent as 0.
constexpr FieldLayout shotgunBlastFields[] = {
    FLOAT_POINT(ShotgunBlastMessage),
    FLOAT_AIM(ShotgunBlastMessage),
    FIELD(ShotgunBlastMessage, seed, FieldI32, 20),
    FIELD(ShotgunBlastMessage, shooter, FieldU8, 24),
};
// One row of 62 x 3 = 186 floats, 744 bytes, the length that maxFixedPayload is set to.
constexpr FieldLayout modelExtentsFields[] = {
    ROW(ModelExtentsMessage, extents, FieldFloat, 0, modelExtentCount * 3),
};
constexpr FieldLayout wallMarkMadeFields[] = {
    FLOAT_POINT(WallMarkMadeMessage),
    FIELD(WallMarkMadeMessage, dirX, FieldFloat, 12),
    FIELD(WallMarkMadeMessage, dirY, FieldFloat, 16),
    FIELD(WallMarkMadeMessage, dirZ, FieldFloat, 20),
};

#undef FIELD
#undef SCALED
#undef ROW
#undef FLOAT_POINT
#undef FLOAT_AIM
#undef SCALED_POINT

// Taking the table by reference to an array lets the compiler deduce N, so fieldCount cannot fall
// out of step when a field is added or removed. The layout keeps a pointer to the table, which
// must therefore have static storage.
template <size_t N>
constexpr MessageLayout layout(uint8_t kind, const char* name, int32_t length, const FieldLayout (&fields)[N]) {
    return {kind, name, length, fields, static_cast<int32_t>(N)};
}

// Every kind with a fixed payload.
constexpr MessageLayout fixedLayouts[] = {
    layout(JoinRequest, "JoinRequest", joinRequestLength, joinRequestFields),
    layout(Welcome, "Welcome", welcomeLength, welcomeFields),
    layout(Notice, "Notice", noticeLength, noticeFields),
    layout(MissionStart, "MissionStart", missionStartLength, missionStartFields),
    layout(PlayerState, "PlayerState", playerStateLength, playerStateFields),
    layout(FallDamage, "FallDamage", fallDamageLength, fallDamageFields),
    layout(WeaponInHand, "WeaponInHand", weaponInHandLength, weaponInHandFields),
    layout(WeaponDropped, "WeaponDropped", weaponDroppedLength, weaponDroppedFields),
    layout(WeaponPickedUp, "WeaponPickedUp", weaponPickedUpLength, weaponPickedUpFields),
    layout(Shot, "Shot", shotLength, shotFields),
    layout(HitReport, "HitReport", hitReportLength, hitReportFields),
    layout(GrenadeThrown, "GrenadeThrown", grenadeThrownLength, grenadeThrownFields),
    layout(GrenadeBurst, "GrenadeBurst", grenadeBurstLength, grenadeBurstFields),
    layout(Death, "Death", deathLength, deathFields),
    layout(ArticleBroken, "ArticleBroken", articleBrokenLength, articleBrokenFields),
    layout(PlayerLeft, "PlayerLeft", playerLeftLength, playerLeftFields),
    layout(MapCheck, "MapCheck", mapCheckLength, mapCheckFields),
    layout(WeaponTableCheck, "WeaponTableCheck", weaponTableCheckLength, weaponTableCheckFields),
    layout(SelfCheckFailed, "SelfCheckFailed", selfCheckFailedLength, selfCheckFailedFields),
    layout(TeamWish, "TeamWish", teamWishLength, teamWishFields),
    layout(EnvIdQuery, "EnvIdQuery", envIdQueryLength, envIdQueryFields),
    layout(ShotgunBlast, "ShotgunBlast", shotgunBlastLength, shotgunBlastFields),
    layout(ModelExtents, "ModelExtents", modelExtentsLength, modelExtentsFields),
    layout(WallMarkMade, "WallMarkMade", wallMarkMadeLength, wallMarkMadeFields),
    {DebugQuery, "DebugQuery", debugQueryLength, nullptr, 0},  // four bytes that mean nothing
};

// A SessionTable or Ping is a row of these.
constexpr MessageLayout entryLayout =
    layout(SessionTable, "SessionEntry", sessionEntryLength, sessionEntryFields);

// The bounds check of every table, at compile time.
constexpr bool allLayoutsHold() {
    // A kind longer than maxFixedPayload fails as well, so a new longest payload needs that
    // constant raised. A layout without fields, such as DebugQuery, passes layoutHolds at once.
    for (const MessageLayout& l : fixedLayouts)
        if (!layoutHolds(l) || l.length > maxFixedPayload) return false;
    // Checked for a single entry of 44 bytes; the full table repeats it 12 times, 528 bytes.
    return layoutHolds(entryLayout);
}
// The build also stops here when a record member's size differs from its field's type, when a
// scale is missing or misplaced, or when a kind exceeds maxFixedPayload.
static_assert(allLayoutsHold(), "a message layout reaches past its payload or overlaps itself");

// The kind must have a row in fixedLayouts, since the lookup result is dereferenced unchecked, and
// Record must be the struct that row's table was written for: the fields are stored through member
// offsets with no type check.
template <typename Record>
Record decodeRecord(uint8_t kind, const uint8_t* payload, int32_t length) {
    // Starts the record at zero, because decodeFields leaves members that no field names
    // untouched.
    Record r{};
    decodeFields(*messageLayout(kind), payload, length, &r);
    return r;
}

// The counterpart of decodeRecord, with the same demands on kind and Record. The return value is
// the layout's full length, gaps included.
template <typename Record>
int32_t encodeRecord(uint8_t* out, uint8_t kind, const Record& r) {
    return encodeFields(*messageLayout(kind), &r, out);
}

}  // namespace

// The extern declarations in net/protocol.h give these constants external linkage; a
// namespace-scope const would otherwise be visible in this file only.
const MessageLayout* const messageLayouts = fixedLayouts;
const int32_t messageLayoutCount = sizeof fixedLayouts / sizeof fixedLayouts[0];
const MessageLayout& sessionEntryLayout = entryLayout;

// A linear search through fixedLayouts. SessionTable and Ping give null although their entries
// have a layout, as do Chat, TeamChat and the kinds without a payload, so code that takes a kind
// from outside must test the result.
const MessageLayout* messageLayout(uint8_t kind) {
    for (const MessageLayout& l : fixedLayouts)
        if (l.kind == kind) return &l;
    return nullptr;
}

// Changes one field of an already encoded payload in place and leaves the other bytes alone. No
// length is passed or checked: the payload must reach at least to the end of the field.
void setMessageField(uint8_t* payload, uint8_t kind, const char* name, int32_t value) {
    const MessageLayout* l = messageLayout(kind);
    const FieldLayout* f = l ? findField(*l, name) : nullptr;
    // An unknown kind and an unknown name both end here without a write. A value too large for its
    // field keeps the low bits: 300 in a FieldU8 is stored as 44.
    if (f) putFieldValue(payload, *f, value);
}

// ---- encoders --------------------------------------------------------------

int32_t encodeJoinRequest(uint8_t* out, const char* version, const char* name,
                          uint16_t weaponChecksum, const uint8_t envId[3]) {
    // The record starts uninitialised, so every member must be set before encodeRecord reads it; a
    // member added to the struct and its table needs a line here too.
    JoinRequestMessage m;
    copyText(m.version, sizeof m.version, version);
    copyText(m.name, sizeof m.name, name);
    m.weaponChecksum = weaponChecksum;
    memcpy(m.envId, envId, 3);
    // Derived from the same three bytes that are sent, so a receiver can recompute it from the
    // decoded envId and compare.
    m.checkByte = identityCheckByte(envId);
    return encodeRecord(out, JoinRequest, m);
}

// The record is filled by position, here and in the encoders below. Arguments must follow the
// member order in net/protocol.h; two of the same type in the wrong order would still compile.
int32_t encodeWelcome(uint8_t* out, int32_t sessionIndex, int32_t maxPlayers) {
    return encodeRecord(out, Welcome, WelcomeMessage{sessionIndex, maxPlayers});
}

// The text is cut to 99 bytes so that its NUL fits the 100-byte field; a null text is sent as an
// empty one.
int32_t encodeNotice(uint8_t* out, const char* text, uint32_t colour) {
    NoticeMessage m;
    copyText(m.text, sizeof m.text, text);
    m.colour = colour;
    return encodeRecord(out, Notice, m);
}

int32_t encodePing(uint8_t* out, const SessionEntry* entries, int32_t count) {
    if (count < 0) count = 0;
    // The upper limit keeps reads inside the 12 entries and the payload at 528 bytes or less. A
    // count of 0 or below writes nothing and returns 0.
    if (count > sessionCount) count = sessionCount;
    // The two sides advance differently: entries by the size of the struct in memory, out by the
    // 44 bytes of the wire form, so entry 2 starts at byte 88.
    for (int32_t i = 0; i < count; i++) encodeFields(sessionEntryLayout, &entries[i], out + i * sessionEntryLength);
    return count * sessionEntryLength;
}

// Both kinds share one wire form, which is why decodeSessionEntries reads either of them.
int32_t encodeSessionTable(uint8_t* out, const SessionEntry* entries) {
    return encodePing(out, entries, sessionCount);
}

int32_t encodeChat(uint8_t* out, const char* text) {
    // One byte is held back for the NUL, so at most 2047 bytes of text are taken. "hi" gives
    // length 3, and a null or empty text gives 1, the NUL alone.
    size_t n = text ? strnlen(text, maxTextLength - 1) : 0;
    if (n) memcpy(out, text, n);
    out[n] = 0;
    return static_cast<int32_t>(n) + 1;
}

int32_t encodeMissionStart(uint8_t* out, int32_t mission) {
    return encodeRecord(out, MissionStart, MissionStartMessage{mission});
}

// The caller passes the true pitch and the reloading flag; the flag has no field of its own and
// shows only in the lowered pitch. The steps field is filled with playerStateSteps.
int32_t encodePlayerState(uint8_t* out, float x, float y, float z, float yaw, float pitch,
                          float bodyYaw, bool reloading, uint8_t animKind, int8_t animStep,
                          uint8_t sessionIndex) {
    PlayerStateMessage m{x, y, z, yaw, pitch, bodyYaw, animKind, animStep, playerStateSteps, sessionIndex};
    int32_t n = encodeRecord(out, PlayerState, m);
    // Must come after encodeRecord, which would overwrite it. Subtracting from the int16 code
    // lowers the pitch by exactly 11 steps: 0.5 radians encode to 15, become 4 and decode to about
    // 0.126.
    if (reloading) setMessageField(out, PlayerState, "pitch", encodeAngle(pitch) - reloadPitchSteps);
    return n;
}

int32_t encodeFallDamage(uint8_t* out, int32_t damage) {
    return encodeRecord(out, FallDamage, FallDamageMessage{damage});
}

int32_t encodeWeaponInHand(uint8_t* out, uint8_t weapon, uint8_t humanSlot) {
    return encodeRecord(out, WeaponInHand, WeaponInHandMessage{weapon, humanSlot});
}

// The floats go through three scales: the point by 50, both yaws as angles, speed and velY by 400.
// A velY of -1.5 is sent as -600, so the sign survives.
int32_t encodeWeaponDropped(uint8_t* out, float x, float y, float z, float yaw, uint8_t weapon,
                            uint8_t magazine, uint8_t reserve, float moveYaw, float speed,
                            float velY, int32_t itemId) {
    WeaponDroppedMessage m{x, y, z, yaw, weapon, magazine, reserve, moveYaw, speed, velY, itemId};
    return encodeRecord(out, WeaponDropped, m);
}

int32_t encodeWeaponPickedUp(uint8_t* out, int32_t humanSlot, int32_t itemId) {
    return encodeRecord(out, WeaponPickedUp, WeaponPickedUpMessage{humanSlot, itemId});
}

// Point and aim travel as full float32, so the receiver gets them without the rounding of the
// int16 scales; the speed is a plain byte, not a scaled value.
int32_t encodeShot(uint8_t* out, float x, float y, float z, float yaw, float pitch, uint8_t speed,
                   uint8_t penetration, uint8_t team, uint8_t life, uint8_t power,
                   uint8_t shooter, int32_t bulletId) {
    ShotMessage m{x, y, z, yaw, pitch, speed, penetration, team, life, power, shooter, bulletId};
    return encodeRecord(out, Shot, m);
}

// The point is cut to the 0.02-unit grid here, so it need not equal the float position of the Shot
// with the same bulletId.
int32_t encodeHitReport(uint8_t* out, float x, float y, float z, int16_t damage,
                        int32_t bulletId, uint8_t victim, uint8_t stops) {
    return encodeRecord(out, HitReport, HitReportMessage{x, y, z, damage, bulletId, victim, stops});
}

int32_t encodeGrenadeThrown(uint8_t* out, float x, float y, float z, float yaw, float pitch,
                            float speed, uint8_t fuse, uint8_t active, uint8_t thrower,
                            int32_t grenadeId) {
    GrenadeThrownMessage m{x, y, z, yaw, pitch, speed, fuse, active, thrower, grenadeId};
    return encodeRecord(out, GrenadeThrown, m);
}

int32_t encodeGrenadeBurst(uint8_t* out, float x, float y, float z, int32_t grenadeId) {
    return encodeRecord(out, GrenadeBurst, GrenadeBurstMessage{x, y, z, grenadeId});
}

int32_t encodeDeath(uint8_t* out, int16_t humanSlot, int16_t hitDirection) {
    return encodeRecord(out, Death, DeathMessage{humanSlot, hitDirection});
}

int32_t encodeArticleBroken(uint8_t* out, int32_t article) {
    return encodeRecord(out, ArticleBroken, ArticleBrokenMessage{article});
}

int32_t encodePlayerLeft(uint8_t* out, int16_t humanSlot) {
    return encodeRecord(out, PlayerLeft, PlayerLeftMessage{humanSlot});
}

int32_t encodeMapCheck(uint8_t* out, uint16_t checksum) {
    return encodeRecord(out, MapCheck, MapCheckMessage{checksum});
}

int32_t encodeWeaponTableCheck(uint8_t* out, uint16_t seed, uint16_t checksum) {
    return encodeRecord(out, WeaponTableCheck, WeaponTableCheckMessage{seed, checksum});
}

int32_t encodeSelfCheckFailed(uint8_t* out, int32_t reason) {
    return encodeRecord(out, SelfCheckFailed, SelfCheckFailedMessage{reason});
}

int32_t encodeTeamWish(uint8_t* out, int32_t team) {
    return encodeRecord(out, TeamWish, TeamWishMessage{team});
}

int32_t encodeEnvIdQuery(uint8_t* out, int32_t sessionIndex) {
    return encodeRecord(out, EnvIdQuery, EnvIdQueryMessage{sessionIndex});
}

int32_t encodeShotgunBlast(uint8_t* out, float x, float y, float z, float yaw, float pitch,
                           int32_t seed, uint8_t shooter) {
    return encodeRecord(out, ShotgunBlast, ShotgunBlastMessage{x, y, z, yaw, pitch, seed, shooter});
}

// The parameter is a bare pointer to rows, so the compiler cannot check its size: the caller must
// supply at least modelExtentCount rows, as 744 bytes are copied whatever was passed.
int32_t encodeModelExtents(uint8_t* out, const float extents[][3]) {
    ModelExtentsMessage m;
    memcpy(m.extents, extents, sizeof m.extents);
    return encodeRecord(out, ModelExtents, m);
}

int32_t encodeWallMarkMade(uint8_t* out, float x, float y, float z, float dirX, float dirY,
                           float dirZ) {
    return encodeRecord(out, WallMarkMade, WallMarkMadeMessage{x, y, z, dirX, dirY, dirZ});
}

int32_t encodeDebugQuery(uint8_t* out) {
    // The null record is fine because this layout has no fields to read from it; encodeFields only
    // writes the four uncovered bytes as 0 and returns 4.
    return encodeFields(*messageLayout(DebugQuery), nullptr, out);
}

// ---- decoders --------------------------------------------------------------

int32_t decodeSessionEntries(const uint8_t* payload, int32_t length, SessionEntry* table) {
    if (!payload || length <= 0) return 0;
    // Anything past 12 entries is ignored, which keeps the loop inside a table of that size.
    if (length > sessionTableLength) length = sessionTableLength;
    int32_t touched = 0;
    // A partly covered entry counts as well: with length 50, entry 0 is complete and entry 1 gets
    // the remaining 6 bytes, so the result is 2.
    for (int32_t i = 0; i * sessionEntryLength < length; i++) {
        // Lay the payload's bytes over the entry's own wire image, so a cut
        // entry keeps the fields the payload does not reach.
        uint8_t image[sessionEntryLength];
        encodeFields(sessionEntryLayout, &table[i], image);
        int32_t n = length - i * sessionEntryLength;
        if (n > sessionEntryLength) n = sessionEntryLength;
        // Only the covered bytes are replaced. With 6 bytes left, just the start of the name
        // changes; a cut inside an integer replaces its low bytes and keeps the high ones.
        memcpy(image, payload + i * sessionEntryLength, static_cast<size_t>(n));
        // The full entry length is passed, not n, because the image is complete by now; with n,
        // decodeFields would read the uncovered fields as 0 and wipe what the table held.
        decodeFields(sessionEntryLayout, image, sessionEntryLength, &table[i]);
        touched++;
    }
    return touched;
}

// Serves Chat and TeamChat. A null payload or a length of 0 or less gives an empty text, and a
// longer one is cut to 2047 bytes.
ChatMessage decodeChat(const uint8_t* payload, int32_t length) {
    ChatMessage m;
    int32_t n = payload && length > 0 ? length : 0;
    if (n > maxTextLength - 1) n = maxTextLength - 1;
    if (n) memcpy(m.text, payload, static_cast<size_t>(n));
    // Ends the text even if the sender left out the NUL. The bytes behind it are not initialised,
    // so the result is to be read as a string, not as a full 2048-byte block.
    m.text[n] = 0;
    return m;
}

// Every other decoder reads its kind's table into its record.
#define KORVANE_DECODER(Kind) \
    Kind##Message decode##Kind(const uint8_t* payload, int32_t length) { \
        return decodeRecord<Kind##Message>(Kind, payload, length); \
    }
// One name serves as the record type's prefix, the function's suffix and the MessageKind value, so
// the three must match. A kind listed here also needs its row in fixedLayouts, because
// decodeRecord does not test for null. DebugQuery has no decoder, as its content carries no
// meaning.
KORVANE_DECODER(JoinRequest) KORVANE_DECODER(Welcome) KORVANE_DECODER(Notice)
KORVANE_DECODER(MissionStart) KORVANE_DECODER(PlayerState) KORVANE_DECODER(FallDamage)
KORVANE_DECODER(WeaponInHand) KORVANE_DECODER(WeaponDropped) KORVANE_DECODER(WeaponPickedUp)
KORVANE_DECODER(Shot) KORVANE_DECODER(HitReport) KORVANE_DECODER(GrenadeThrown)
KORVANE_DECODER(GrenadeBurst) KORVANE_DECODER(Death) KORVANE_DECODER(ArticleBroken)
KORVANE_DECODER(PlayerLeft) KORVANE_DECODER(MapCheck) KORVANE_DECODER(WeaponTableCheck)
KORVANE_DECODER(SelfCheckFailed) KORVANE_DECODER(TeamWish) KORVANE_DECODER(EnvIdQuery)
KORVANE_DECODER(ShotgunBlast) KORVANE_DECODER(ModelExtents) KORVANE_DECODER(WallMarkMade)
#undef KORVANE_DECODER
