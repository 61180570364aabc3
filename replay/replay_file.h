#pragma once
// The replay buffer and the record layout of replay.dat, shared by the
// recorder and the player.
//
// A record: its header (ReplayRecordHeader, replay/replay_list.h: uint32
// milliseconds since the start of the recording, uint16 payload length
// 0..2048, uint8 message kind), then the payload as it travels on the wire.
// No file header; records follow each other.
#include <cstdint>

#include "replay/replay_records.h"

constexpr const char* replayFileName = "./replay.dat";
// Finished recordings are also kept here, the newest replayKeptCount of them.
constexpr const char* replayArchiveDir = "replays";
constexpr int32_t replayKeptCount = 200;
// The sequence number a kept recording's name begins with; 0 for a name of
// the older kind (the date first), -1 for a name that is no kept recording.
int64_t keptRecordingSequence(const char* name);
// The file a playback reads: replay.dat unless the command line named one.
extern char playbackFileName[512];
constexpr int32_t replayBufferSize = 16384;
constexpr int32_t replayRecordHeader = RecordDescription<ReplayRecordHeader>::length;
// Playback refills once fewer bytes than this wait in the buffer, so that a
// whole record of the largest size is always in memory.
constexpr int32_t replayReadAhead = replayRecordHeader + replayMaxPayload + 1;

// Recording and playback never run at the same time; they share this state.
struct ReplayState {
    uint8_t buffer[replayBufferSize];
    int32_t position;       // next record to write or to read
    int32_t validBytes;     // playback: bytes of the file held in the buffer
    uint32_t startTime;     // clockMs() at the start of recording or playback
    uint32_t flushedAt;     // recording: clockMs() when the buffer last went to the file
    int64_t fileSize;       // playback
    int64_t filePosition;   // playback: where the next fill reads from
    // Playback's own clock: quarter milliseconds into the recording, moved by
    // the wall clock times the speed, not at all while paused.
    uint64_t playQuarters;
    uint32_t lastStepTime;  // clockMs() at the previous step
    int32_t speedQuarters;  // 1 (a quarter of the speed) .. 32 (eight times)
    int32_t paused;
    int32_t skipping;       // a jump ahead is handing its records over
    uint32_t lengthMs;      // time of the file's last whole record
    // Jumping back: the moment the playback goes on to, tick by tick and
    // with the world stepping, once it stands at the checkpoint before it.
    uint64_t catchUpQuarters;
    int32_t restoring;      // the records of a checkpoint are taken in, not passed by
};
extern ReplayState replayState;

struct ReplayRecord {
    uint32_t time;
    int32_t length;
    uint8_t kind;
    const uint8_t* payload;
};

enum RecordCheck : int32_t {
    RecordWhole = 0,
    RecordShort = 1,     // fewer bytes available than the record needs
    RecordTooLong = 2,   // a length above replayMaxPayload: the data is not a record
};

// Reads the record at the start of `bytes`, of which `available` are present.
RecordCheck readReplayRecord(const uint8_t* bytes, int32_t available, ReplayRecord* out);
// Writes a record's header and payload (a null payload writes zeros) at `out`,
// which has room for replayRecordHeader + length bytes.
void writeReplayRecord(uint8_t* out, uint32_t time, int32_t length, uint8_t kind, const void* payload);
