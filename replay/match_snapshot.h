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
};

inline bool replayOwnKind(uint8_t kind) { return kind >= ReplayHumans && kind <= ReplayArticles; }

// Host, recording: records the match as it stands (only while Playing).
void recordMatchSnapshot();

// The payloads, built from and applied to the world's tables. Apply checks
// every count, slot, row and number: a damaged record changes nothing it
// cannot vouch for. Both return the bytes written / false on refusal.
int32_t encodeHumansSnapshot(uint8_t* out, int32_t room);
int32_t encodeGroundWeaponsSnapshot(uint8_t* out, int32_t room);
int32_t encodeArticlesSnapshot(uint8_t* out, int32_t room);
bool applySnapshotRecord(uint8_t kind, const uint8_t* payload, int32_t length);
