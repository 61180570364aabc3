/*
 * Turns records into bytes and back in memory only, leaving files to its callers, and checks at
 * compile time that no listed record's fields overlap.
 */
#include "replay/replay_file.h"

#include <cstring>

ReplayState replayState;

// Every record of the list holds together, at compile time.
template <typename Record>
constexpr bool replayRecordHolds() {
    return layoutHolds(RecordDescription<Record>::layout);
}
// Only RECORD expands to anything, so the list shrinks to one static_assert per record.
#define KIND(Name, code, direction, form, length)
#define MESSAGE(Name, code, direction, form, length)
#define RECORD(Name) static_assert(replayRecordHolds<Name>(), #Name " overlaps itself");
#define FIELD(type, member, wire, offset, low, high)
#define ROW(type, member, dims, wire, offset, low, high)
#define END
#include "replay/replay_list.h"
#include "common/message_list_done.h"
static_assert(replayRecordHeader == 7, "a record's header is 7 bytes in replay.dat");

RecordCheck readReplayRecord(const uint8_t* bytes, int32_t available, ReplayRecord* out) {
    if (available < replayRecordHeader) return RecordShort;
    ReplayRecordHeader header = decodeRecord<ReplayRecordHeader>(bytes, replayRecordHeader);
    out->time = header.time;
    out->length = header.length;
    out->kind = header.kind;
    // Points into the caller's bytes without copying, so it holds only until they are overwritten.
    out->payload = bytes + replayRecordHeader;
    if (out->length > replayMaxPayload) return RecordTooLong;
    // With 107 bytes available, 100 remain after the header: a length of 100 is whole, 101 is
    // short.
    if (available - replayRecordHeader < out->length) return RecordShort;
    return RecordWhole;
}

void writeReplayRecord(uint8_t* out, uint32_t time, int32_t length, uint8_t kind, const void* payload) {
    // Length is not checked here; recordMessage has already bounded it and made room.
    encodeRecord(out, ReplayRecordHeader{.time = time, .length = (uint16_t)length, .kind = kind});
    if (payload)
        memcpy(out + replayRecordHeader, payload, (size_t)length);
    else
        memset(out + replayRecordHeader, 0, (size_t)length);
}
