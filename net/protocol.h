#pragma once
// Message kinds and their payloads, byte for byte.
//
// Each kind and its record are described once, in common/message_list.h;
// the records themselves are in common/messages.h, and their field layouts,
// made here from the same list, drive every encoder and decoder. A decoder
// reads at most `length` bytes (a payload shorter than its kind reads the
// missing bytes as 0), terminates every text inside its field, and hands back
// the raw values: slot numbers, weapon rows and indexes are NOT checked
// here, the code that applies them checks them against its own tables.
//
// Integers are little-endian. Positions travel as int16 of world units x 50,
// angles as int16 of radians x 100/pi, thrown speeds as int16 of speed x 400;
// each product is rounded to float32 before it is truncated toward zero, and
// the int16 keeps the low 16 bits of the truncated value.
#include <cstdint>
#include <type_traits>

#include "common/messages.h"
#include "net/message_layout.h"

// Why the host's suspicion of a connection grew; a client reports its own
// failed checks with a SelfCheckFailed. The host's log names them.
enum KickReason : int32_t {
    KickUnknown = 0,
    KickTeamKiller = 1,
    KickSpeed = 2,
    KickDataFile = 3,   // the weapon table's checksum differs
    KickDataParam = 4,  // the seeded weapon table check failed
    KickMemory = 5,     // the client's own weapon check failed
    KickIdle = 6,
    KickIdentity = 7,
    KickShh = 8,
    KickModel = 9,
};

// The longest payload of a kind with fixed fields.
constexpr int32_t longestFixedPayload() {
    int32_t most = 0;
    for (int32_t kind = 0; kind < 256; kind++) {
        MessageKindFacts facts = messageKindFacts(static_cast<uint8_t>(kind));
        if (facts.form == FormFixed && facts.length > most) most = facts.length;
    }
    return most;
}
constexpr int32_t maxFixedPayload = longestFixedPayload();

constexpr const char* protocolVersion = "1.8";

// ---- scales --------------------------------------------------------------

int16_t encodePosition(float worldUnits);
float decodePosition(int16_t value);
int16_t encodeAngle(float radians);
float decodeAngle(int16_t value);
int16_t encodeSpeed(float speed);
float decodeSpeed(int16_t value);

// ---- checksums -----------------------------------------------------------

// bytesChecksum (common/byte_checksum.h) of the bytes.
uint16_t computeWeaponChecksum(const uint8_t* bytes, int32_t length);
// The WeaponTableCheck variant: a 16-bit signed counter starting at the seed
// picks for each byte whether it is subtracted once or twice or added twice
// or once; host and client share the rule.
uint16_t computeSeededWeaponChecksum(const uint8_t* bytes, int32_t length, uint16_t seed);
// Both over this program's own 1334-byte weapon table.
uint16_t ownWeaponChecksum();
uint16_t ownSeededWeaponChecksum(uint16_t seed);
// Byte 57 of a JoinRequest: (envId[0] + envId[1] + envId[2] + addend) mod 256.
uint8_t identityCheckByte(const uint8_t envId[3]);

// ---- descriptions ------------------------------------------------------

#define KORVANE_DESCRIPTION "common/message_list.h"
#include "net/describe_layouts.h"
#undef KORVANE_DESCRIPTION

constexpr int32_t sessionEntryLength = RecordDescription<SessionEntry>::length;
constexpr int32_t sessionTableLength = messageLength(SessionTable);  // 12 entries

// Calls visit(static_cast<Record*>(nullptr)) for every record the list
// describes, the kinds' records and the rows alike.
template <typename Visit>
void visitDescribedRecords(Visit&& visit) {
#define KIND(Name, code, direction, form, length)
#define MESSAGE(Name, code, direction, form, length) visit(static_cast<Name##Message*>(nullptr));
#define RECORD(Name) visit(static_cast<Name*>(nullptr));
#define FIELD(type, member, wire, offset, low, high)
#define ROW(type, member, dims, wire, offset, low, high)
#define END
#include "common/message_list.h"
#include "common/message_list_done.h"
}

// ---- layouts -------------------------------------------------------------
// Chat and TeamChat are a text of any length; SessionTable and Ping are rows
// of sessionEntryLayout; every other kind has one fixed layout.

extern const MessageLayout* const messageLayouts;  // the fixed ones
extern const int32_t messageLayoutCount;
extern const MessageLayout& sessionEntryLayout;
// The fixed layout of a kind, or null when its payload has none.
const MessageLayout* messageLayout(uint8_t kind);

// ---- encoders and decoders -------------------------------------------------
// Pong, KeepAlive and MissionEnd carry no payload: send them with length 0.

// Chat and TeamChat: the text with its NUL, cut to maxTextLength bytes.
int32_t encodeChat(uint8_t* out, const char* text);
// The record of a kind into out (room for messageLength(kind) bytes); returns its length.
template <typename Record>
int32_t encodeMessage(uint8_t* out, const Record& record) {
    if constexpr (RecordDescription<Record>::form == FormText) return encodeChat(out, record.text);
    else return encodeRecord(out, record);
}

// A text of `length` bytes into a field of maxTextLength, always terminated.
void decodeText(const uint8_t* payload, int32_t length, char (&text)[maxTextLength]);
template <typename Record>
Record decodeMessage(const uint8_t* payload, int32_t length) {
    if constexpr (RecordDescription<Record>::form == FormText) {
        Record record;
        decodeText(payload, length, record.text);
        return record;
    } else {
        return decodeRecord<Record>(payload, length);
    }
}

// The records with texts, their texts cut to their fields.
NoticeMessage noticeMessage(const char* text, uint32_t colour);
// This program's version and the check byte of envId.
JoinRequestMessage joinRequestMessage(const char* name, uint16_t weaponChecksum, const uint8_t envId[3]);

// A client's own PlayerState: always 6 interpolation steps, and while
// reloading the pitch 11 steps lower than the record's.
int32_t encodePlayerState(uint8_t* out, PlayerStateMessage state, bool reloading);

// All 12 entries.
int32_t encodeSessionTable(uint8_t* out, const SessionEntry* entries);
// The first `count` entries (count is cut to 0..12).
int32_t encodePing(uint8_t* out, const SessionEntry* entries, int32_t count);
// SessionTable and Ping: copies the payload's bytes (at most 12 entries) over
// the start of `table` as the wire layout, field by field, so a short payload
// changes only the entries and fields it covers; every name stays terminated.
// Returns the number of entries touched.
int32_t decodeSessionEntries(const uint8_t* payload, int32_t length, SessionEntry* table);
