// Playback: the records of replay.dat go, at their recorded times, into
// connection 0's incoming queue, where the client's message handling takes
// them as if the host had sent them.
#include <cstdio>
#include <cstring>

#include "common/game_state.h"
#include "common/message_log.h"
#include "net/transport.h"
#include "platform/clock.h"
#include "replay/replay.h"
#include "replay/replay_file.h"

namespace {

// Moves the unread bytes to the front of the buffer and reads as much of the
// file behind them as fits.
bool fillPlayback() {
    ReplayState& r = replayState;
    if (r.position > 0) {
        int32_t left = r.validBytes - r.position;
        memmove(r.buffer, r.buffer + r.position, (size_t)left);
        r.validBytes = left;
        r.position = 0;
    }
    FILE* f = fopen(replayFileName, "rb");
    if (!f) {
        logWhite("replay file open error");
        replayMode = ReplayOff;
        return false;
    }
    size_t got = 0;
    if (fseek(f, (long)r.filePosition, SEEK_SET) == 0)
        got = fread(r.buffer + r.validBytes, 1, (size_t)(replayBufferSize - r.validBytes), f);
    fclose(f);
    r.validBytes += (int32_t)got;
    r.filePosition += (int64_t)got;
    // A file that became shorter since playback began ends where it now ends,
    // rather than being waited for.
    if (got == 0) r.fileSize = r.filePosition;
    return true;
}

// Nothing after a damaged record can be trusted: there is no way to find the
// next record's start, so the playback ends at the next step.
void stopAtDamage() {
    ReplayState& r = replayState;
    fprintf(stderr, "replay.dat: the record at byte %lld is damaged; playback ends there\n",
            (long long)(r.filePosition - (r.validBytes - r.position)));
    r.position = r.validBytes;
    r.fileSize = r.filePosition;
}

}  // namespace

void startPlayback() {
    ReplayState& r = replayState;
    logWhite("replay start");
    r.position = 0;
    r.validBytes = 0;
    r.fileSize = 0;
    r.filePosition = 0;
    r.startTime = clockMs();
    replayMode = ReplayPlayback;
    FILE* f = fopen(replayFileName, "rb");
    if (!f) {
        // Playback goes on with an empty file: the first step ends it.
        logWhite("replay file open error");
        return;
    }
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
    fclose(f);
    r.fileSize = size > 0 ? size : 0;
    if (!fillPlayback()) return;
    r.startTime = clockMs();
}

void playbackStep() {
    if (replayMode != ReplayPlayback) return;
    ReplayState& r = replayState;
    uint32_t elapsed = clockMs() - r.startTime;
    if (r.filePosition >= r.fileSize && r.position == r.validBytes) {
        endPlayback();
        return;
    }
    for (;;) {
        if (r.filePosition < r.fileSize && r.validBytes - r.position < replayReadAhead) {
            if (!fillPlayback()) return;
        }
        if (r.position == r.validBytes) return;
        ReplayRecord record;
        if (readReplayRecord(r.buffer + r.position, r.validBytes - r.position, &record) != RecordWhole) {
            stopAtDamage();
            return;
        }
        if (elapsed < record.time) return;
        // A kind this program never sends means nothing to the client.
        if (knownMessageKind(record.kind) &&
            !deliverMessage(0, record.payload, record.length, record.kind)) {
            return;  // the queue is full: the record waits for the next tick
        }
        r.position += replayRecordHeader + record.length;
    }
}

void endPlayback() {
    logWhite("replay end");
    replayMode = ReplayOff;
    // Nobody watches a headless playback: it ends with its file.
    if (headlessRun) running = 0;
}
