#pragma once
// The list of kept recordings (replays/) a viewer picks one from, and the
// viewer's keys that start a playback again: F4 opens and closes the list,
// Up and Down choose, Enter plays the one chosen, Escape closes; at "replay
// end" Enter plays the same file again.
#include <cstdint>

#include "replay/replay_file.h"

constexpr int32_t pickerNameMax = 96;
constexpr int32_t pickerRowsMost = replayKeptCount + 56;

struct ReplayPicker {
    int32_t open;
    int32_t count;                            // names listed, newest first
    int32_t chosen;                           // the row under the cursor
    char names[pickerRowsMost][pickerNameMax];  // file names under replays/
};
extern ReplayPicker replayPicker;

// Fills the list from replays/: every kept recording, the highest number
// first (those of the older kind, named by their dates, after them, newest
// first). Returns how many there are.
int32_t listKeptReplays();
// Each tick of a playback run, before the chat line takes its keys: true
// when these keys were the viewer's (the list's, or Enter at "replay end").
bool replayViewerKeys();
