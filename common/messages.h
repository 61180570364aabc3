#pragma once
// The message kinds and the records their payloads carry, made from their
// one description (common/message_list.h). The simulation builds and takes
// these records; the network room puts them on the wire (net/protocol.h).
#include <cstddef>
#include <cstdint>
#include <cstring>

// Sizes and ranges the description names.
constexpr int32_t maxTextLength = 2048;    // Chat and TeamChat, NUL included
constexpr int32_t modelExtentCount = 62;   // model meshes, each measured in x, y, z
constexpr int32_t lastHumanSlot = 12;      // 13 humans
constexpr int32_t lastSessionIndex = 11;   // 12 session entries
constexpr int32_t lastWeapon = 22;         // 23 weapon table rows, 0 none
constexpr int32_t lastArticle = 15;        // 16 articles
constexpr float worldReach = 100000.0f;    // the farthest a float coordinate or angle may be
// What an int16 carries through each scale (net/protocol.h).
constexpr float wirePositionReach = 655.36f;  // x 50
constexpr float wireAngleReach = 1029.44f;    // x 100/pi
constexpr float wireSpeedReach = 81.92f;      // x 400

// Who sends a kind: the host to its clients, a client to the host (which
// acts on it), or a client to the host, which passes it on to the others.
enum MessageDirection : uint8_t { HostToClient, ClientToHost, Relayed };

// How a payload is laid out: one record of fixed fields, one text of any
// length, rows of SessionEntry, or nothing at all.
enum MessageForm : uint8_t { FormFixed, FormText, FormRows, FormEmpty };

#define KIND(Name, code, direction, form, length) Name = code,
#define MESSAGE(Name, code, direction, form, length) Name = code,
#define RECORD(Name)
#define FIELD(type, member, wire, offset, low, high)
#define ROW(type, member, dims, wire, offset, low, high)
#define END
enum MessageKind : uint8_t {
#include "common/message_list.h"
};
#include "common/message_list_done.h"

// The records: NameMessage for each kind with one, and the rows.
#define KORVANE_DESCRIPTION "common/message_list.h"
#include "common/describe_records.h"
#undef KORVANE_DESCRIPTION

struct MessageKindFacts {
    MessageDirection direction;
    MessageForm form;
    int32_t length;  // payload bytes as this program sends them; the longest for texts and rows
};

// The facts of a kind; a kind nothing describes has no payload and length -1.
constexpr MessageKindFacts messageKindFacts(uint8_t kind) {
    switch (kind) {
#define KIND(Name, code, direction, form, length) case Name: return {direction, Form##form, length};
#define MESSAGE(Name, code, direction, form, length) KIND(Name, code, direction, form, length)
#define RECORD(Name)
#define FIELD(type, member, wire, offset, low, high)
#define ROW(type, member, dims, wire, offset, low, high)
#define END
#include "common/message_list.h"
#include "common/message_list_done.h"
        default: return {HostToClient, FormEmpty, -1};
    }
}

constexpr int32_t messageLength(uint8_t kind) { return messageKindFacts(kind).length; }
// True for the kinds this program sends.
constexpr bool knownMessageKind(uint8_t kind) { return messageKindFacts(kind).length >= 0; }

// Copies a text into a record's fixed field, cut to leave room for its
// terminator; the rest of the field is zeroed so nothing stale leaves the machine.
template <size_t N>
void fillTextField(char (&field)[N], const char* text) {
    memset(field, 0, N);
    if (text) memcpy(field, text, strnlen(text, N - 1));
}
