// The wire's scales and checksums, and the layouts and encoders of every
// message kind, made from its one description.
#include "net/protocol.h"

#include <cmath>
#include <cstring>

#include "common/byte_checksum.h"
#include "net/message_layout.h"
#include "net/session_table.h"
#include "sim/human.h"
#include "world/articles.h"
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

namespace {

// Every kind with a fixed payload.
constexpr MessageLayout fixedLayouts[] = {
#define KORVANE_FIXED_FormFixed(Record) RecordDescription<Record>::layout,
#define KORVANE_FIXED_FormText(Record)
#define KIND(Name, code, direction, form, length)
#define MESSAGE(Name, code, direction, form, length) KORVANE_FIXED_Form##form(Name##Message)
#define RECORD(Name)
#define FIELD(type, member, wire, offset, low, high)
#define ROW(type, member, dims, wire, offset, low, high)
#define END
#include "common/message_list.h"
#include "common/message_list_done.h"
#undef KORVANE_FIXED_FormFixed
#undef KORVANE_FIXED_FormText
};

// The bounds check of every description, at compile time: each record as
// the list describes it, its length as the kind's, within the largest payload.
template <typename Record>
constexpr bool describedRecordHolds() {
    using D = RecordDescription<Record>;
    if (!layoutHolds(D::layout)) return false;
    if (D::kind != 0 && messageLength(D::kind) != D::length) return false;
    return D::form != FormFixed || D::length <= maxFixedPayload;
}
#define KIND(Name, code, direction, form, length)
#define MESSAGE(Name, code, direction, form, length) \
    static_assert(describedRecordHolds<Name##Message>(), #Name " reaches past its payload or overlaps itself");
#define RECORD(Name) static_assert(describedRecordHolds<Name>(), #Name " reaches past its bytes or overlaps itself");
#define FIELD(type, member, wire, offset, low, high)
#define ROW(type, member, dims, wire, offset, low, high)
#define END
#include "common/message_list.h"
#include "common/message_list_done.h"

// The ranges the list names are the tables' own.
static_assert(lastWeapon + 1 == weaponCount, "the weapon range is the weapon table's");
static_assert(lastHumanSlot + 1 == humanCount, "the human slot range is the human table's");
static_assert(lastArticle + 1 == articleCount, "the article range is the article table's");
static_assert(lastSessionIndex + 1 == sessionCount, "the session range is the session table's");

}  // namespace

const MessageLayout* const messageLayouts = fixedLayouts;
const int32_t messageLayoutCount = sizeof fixedLayouts / sizeof fixedLayouts[0];
const MessageLayout& sessionEntryLayout = RecordDescription<SessionEntry>::layout;

// A linear search through fixedLayouts. SessionTable and Ping give null although their entries
// have a layout, as do Chat, TeamChat and the kinds without a payload, so code that takes a kind
// from outside must test the result.
const MessageLayout* messageLayout(uint8_t kind) {
    for (const MessageLayout& l : fixedLayouts)
        if (l.kind == kind) return &l;
    return nullptr;
}

// ---- encoders --------------------------------------------------------------

NoticeMessage noticeMessage(const char* text, uint32_t colour) {
    NoticeMessage m;
    fillTextField(m.text, text);
    m.colour = colour;
    return m;
}

JoinRequestMessage joinRequestMessage(const char* name, uint16_t weaponChecksum, const uint8_t envId[3]) {
    JoinRequestMessage m;
    fillTextField(m.version, protocolVersion);
    fillTextField(m.name, name);
    m.weaponChecksum = weaponChecksum;
    memcpy(m.envId, envId, 3);
    m.checkByte = identityCheckByte(envId);
    return m;
}

int32_t encodePing(uint8_t* out, const SessionEntry* entries, int32_t count) {
    if (count < 0) count = 0;
    if (count > sessionCount) count = sessionCount;
    for (int32_t i = 0; i < count; i++) encodeRecord(out + i * sessionEntryLength, entries[i]);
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

int32_t encodePlayerState(uint8_t* out, PlayerStateMessage state, bool reloading) {
    state.steps = playerStateSteps;
    int32_t n = encodeRecord(out, state);
    if (reloading) stampField<&PlayerStateMessage::pitch>(out, encodeAngle(state.pitch) - reloadPitchSteps);
    return n;
}

// ---- decoders --------------------------------------------------------------

int32_t decodeSessionEntries(const uint8_t* payload, int32_t length, SessionEntry* table) {
    if (!payload || length <= 0) return 0;
    if (length > sessionTableLength) length = sessionTableLength;
    int32_t touched = 0;
    for (int32_t i = 0; i * sessionEntryLength < length; i++) {
        // Lay the payload's bytes over the entry's own wire image, so a cut
        // entry keeps the fields the payload does not reach.
        uint8_t image[sessionEntryLength];
        encodeRecord(image, table[i]);
        int32_t n = length - i * sessionEntryLength;
        if (n > sessionEntryLength) n = sessionEntryLength;
        memcpy(image, payload + i * sessionEntryLength, static_cast<size_t>(n));
        decodeFields(sessionEntryLayout, image, sessionEntryLength, &table[i]);
        touched++;
    }
    return touched;
}

void decodeText(const uint8_t* payload, int32_t length, char (&text)[maxTextLength]) {
    int32_t n = payload && length > 0 ? length : 0;
    if (n > maxTextLength - 1) n = maxTextLength - 1;
    if (n) memcpy(text, payload, static_cast<size_t>(n));
    text[n] = 0;
}
