#pragma once
// What a viewer needs to see a match a recording joined in the middle of:
// the session table and the mission start go in as the messages they are;
// the match clock as the host's two notices about it (the time limit and the
// time remaining); the humans, the weapons on the floor and the articles as they stand go in
// records of the replay's own kinds, which no message carries. A reader that
// does not know a kind skips its record.
#include <cstdint>

enum ReplayOwnKind : uint8_t {
    ReplayHumans = 200,         // every human slot in use
    ReplayGroundWeapons = 201,  // every weapon lying in the level
    ReplayArticles = 202,       // every article
    // A checkpoint, every few seconds of a match: where a playback jumps
    // back to. Its header (CheckpointHeader) comes first, then, at the same
    // time, the session table (as its message), the three tables above and
    // the movement targets, each in a record of its own kind. A playback going
    // on passes them by, and so does a reader that knows none of them.
    ReplayCheckpoint = 203,
    ReplayCheckpointTable = 204,
    ReplayCheckpointHumans = 205,
    ReplayCheckpointGroundWeapons = 206,
    ReplayCheckpointArticles = 207,
    ReplayCheckpointTargets = 208,
};

inline bool replayOwnKind(uint8_t kind) { return kind >= ReplayHumans && kind <= ReplayArticles; }
inline bool replayCheckpointKind(uint8_t kind) {
    return kind >= ReplayCheckpoint && kind <= ReplayCheckpointTargets;
}
// How far apart the checkpoints of a recording are, in milliseconds.
constexpr uint32_t replayCheckpointMs = 5000;

// Host, recording: records the match as it stands (only while Playing).
void recordMatchSnapshot();
// Host, recording, every tick: a checkpoint once replayCheckpointMs have
// passed in a match since the last one (or since the match or the
// recording began).
void recordCheckpointWhenDue();
// A recording begins: the first checkpoint comes replayCheckpointMs on.
void restartCheckpointClock();
// Playback, jumping back: takes in one record of a checkpoint, which puts
// the world where the host had it. The header starts the mission over;
// the session table, the targets and the tables follow it. False for a
// record that is refused (a damaged one changes nothing it cannot vouch for).
bool applyCheckpointRecord(uint8_t kind, const uint8_t* payload, int32_t length);

// The payloads, built from and applied to the world's tables. Apply checks
// every count, slot, row and number: a damaged record changes nothing it
// cannot vouch for. Both return the bytes written / false on refusal.
int32_t encodeHumansSnapshot(uint8_t* out, int32_t room);
int32_t encodeGroundWeaponsSnapshot(uint8_t* out, int32_t room);
int32_t encodeArticlesSnapshot(uint8_t* out, int32_t room);
bool applySnapshotRecord(uint8_t kind, const uint8_t* payload, int32_t length);
