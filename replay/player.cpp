// Playback: the records of replay.dat go, at their recorded times, into
// connection 0's incoming queue, where the client's message handling takes
// them as if the host had sent them.
#include <cstdio>
#include <cstring>

#include "common/game_state.h"
#include "common/message_log.h"
#include "common/input_state.h"
#include "common/units.h"
#include "net/match_clock_view.h"
#include "net/session.h"
#include "net/session_table.h"
#include "net/transport.h"
#include "platform/clock.h"
#include "replay/replay.h"
#include "replay/match_snapshot.h"
#include "replay/replay_file.h"
#include "sim/human.h"
#include "sim/humans.h"
#include "sim/watch_camera.h"

char playbackFileName[512] = "./replay.dat";
int32_t playbackRun = 0;

namespace {

constexpr int32_t normalSpeed = 4;  // quarters
constexpr uint32_t skipMs = 10000;
// A tick of the recording, in the quarter milliseconds of the play clock.
constexpr uint64_t tickQuarters = (uint64_t)tickMs * normalSpeed;
// However long a file without checkpoints, a jump back plays at most this
// many ticks to reach its moment (some 50 minutes of a match).
constexpr int32_t catchUpTicksMost = 100000;

// Where the checkpoints of the file are (their headers' offsets, in file
// order) and at what time; a file of more than this many has its jumps back
// land on the last one indexed at worst.
constexpr int32_t checkpointMarksMost = 4096;
struct CheckpointMark {
    uint32_t time;
    int64_t offset;
};
CheckpointMark checkpointMarks[checkpointMarksMost];
int32_t checkpointMarkCount = 0;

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
    FILE* f = fopen(playbackFileName, "rb");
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

// What the client has not taken from connection 0's queue yet belongs to the
// moment, or the playback, left behind.
void dropUntakenRecords() {
    static uint8_t dropped[maxPayload];
    int32_t length = 0;
    uint8_t kind = 0;
    while (takeMessage(0, dropped, &length, &kind)) {
    }
}

// Before a file's first record there is no match: its own mission start
// begins one.
void showNoMatch() {
    returnToMissionSelect();
    shownRemainingTicks = -1;
}

// Nothing after a damaged record can be trusted: there is no way to find the
// next record's start, so the playback ends at the next step.
void stopAtDamage() {
    ReplayState& r = replayState;
    fprintf(stderr, "%s: the record at byte %lld is damaged; playback ends there\n", playbackFileName,
            (long long)(r.filePosition - (r.validBytes - r.position)));
    r.position = r.validBytes;
    r.fileSize = r.filePosition;
}

// The time of the last whole record of the open file f of fileSize bytes:
// how long the recording lasts. Only the headers are read, a record at a
// time, from the start; the scan stops at damage and at a record that ends
// beyond the file (a seek past the end succeeds, so the size says it).
uint32_t scanLength(FILE* f, int64_t fileSize, int32_t* wholeRecords) {
    *wholeRecords = 0;
    checkpointMarkCount = 0;
    if (fseek(f, 0, SEEK_SET) != 0) return 0;
    uint32_t last = 0;
    int64_t end = 0;
    uint8_t header[replayRecordHeader];
    for (int32_t records = 0; records < 10000000; records++) {
        if (fread(header, 1, sizeof header, f) != sizeof header) break;
        ReplayRecord record;
        if (readReplayRecord(header, sizeof header, &record) == RecordTooLong) break;
        int64_t start = end;
        end += replayRecordHeader + record.length;
        if (end > fileSize || fseek(f, record.length, SEEK_CUR) != 0) break;
        // The times of a recording never go back; a checkpoint that would
        // has no place to be jumped to.
        bool inOrder = checkpointMarkCount == 0 || checkpointMarks[checkpointMarkCount - 1].time <= record.time;
        if (record.kind == ReplayCheckpoint && inOrder && checkpointMarkCount < checkpointMarksMost)
            checkpointMarks[checkpointMarkCount++] = {record.time, start};
        last = record.time;
        (*wholeRecords)++;
    }
    return last;
}

// Moves the playback clock by the wall clock since the last step.
void advancePlayClock() {
    ReplayState& r = replayState;
    uint32_t now = clockMs();
    uint32_t passed = now - r.lastStepTime;
    r.lastStepTime = now;
    if (!r.paused) r.playQuarters += (uint64_t)passed * (uint64_t)r.speedQuarters;
}

// Messages handed to the queue in this step, which the client step after
// it takes them all from.
int32_t queuedThisStep = 0;

// Hands one record to the client: a message through connection 0's queue,
// a record of the replay's own kinds straight to the world, but only once
// the client has handled every message before it (the mission start it
// belongs to): with messages queued in this step it waits for the next.
// False when the record has to wait.
bool deliverRecord(const ReplayRecord& record) {
    ReplayState& r = replayState;
    if (replayCheckpointKind(record.kind)) {
        // Passed by while playing on; taken in where a jump back landed.
        if (r.restoring) applyCheckpointRecord(record.kind, record.payload, record.length);
        return true;
    }
    r.restoring = 0;
    if (replayOwnKind(record.kind)) {
        if (queuedThisStep > 0) return false;
        applySnapshotRecord(record.kind, record.payload, record.length);
        return true;
    }
    // A kind this program never sends means nothing to the client.
    if (!knownMessageKind(record.kind)) return true;
    if (!deliverMessage(0, record.payload, record.length, record.kind)) return false;
    queuedThisStep++;
    return true;
}

}  // namespace

bool startPlayback() {
    ReplayState& r = replayState;
    r.lengthMs = 0;
    r.catchUpQuarters = 0;
    r.restoring = 0;
    checkpointMarkCount = 0;
    FILE* f = fopen(playbackFileName, "rb");
    long size = -1;
    int32_t records = 0;
    uint32_t lengthMs = 0;
    if (f) {
        if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
        lengthMs = scanLength(f, size > 0 ? size : 0, &records);
        fclose(f);
        // Nothing to show: said, rather than an empty playback that looks
        // like a recording of nothing.
        if (records == 0) {
            fprintf(stderr, "replay %s is empty or damaged\n", playbackFileName);
            replayMode = ReplayOff;
            return false;
        }
    }
    logWhite("replay start");
    playbackRun = 1;
    resetWatching();
    r.position = 0;
    r.validBytes = 0;
    r.fileSize = 0;
    r.filePosition = 0;
    r.startTime = clockMs();
    r.lastStepTime = r.startTime;
    r.playQuarters = 0;
    r.speedQuarters = normalSpeed;
    r.paused = 0;
    r.lengthMs = 0;
    replayMode = ReplayPlayback;
    if (!f) {
        // Playback goes on with an empty file: the first step ends it.
        logWhite("replay file open error");
        return true;
    }
    r.fileSize = size > 0 ? size : 0;
    r.lengthMs = lengthMs;
    if (!fillPlayback()) return true;
    r.startTime = clockMs();
    r.lastStepTime = r.startTime;
    return true;
}

void playbackStep() {
    if (replayMode != ReplayPlayback) return;
    ReplayState& r = replayState;
    if (r.catchUpQuarters > r.playQuarters) {
        // A jump back plays a tick of the recording each step, whatever
        // the wall clock and the speed, up to its moment.
        r.playQuarters += tickQuarters;
        r.lastStepTime = clockMs();
        if (r.playQuarters >= r.catchUpQuarters) r.catchUpQuarters = 0;
    } else if (!r.skipping) {
        advancePlayClock();
    }
    shownClockHeld = r.paused;
    queuedThisStep = 0;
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
        if (r.playQuarters < (uint64_t)record.time * 4) return;
        if (!deliverRecord(record)) {
            // The queue is full. Playing along, the record waits for the next
            // tick; a jump ahead has the client take what waits and goes on.
            if (!r.skipping) return;
            clientStep();
            queuedThisStep = 0;
            if (!deliverRecord(record)) return;
        }
        r.position += replayRecordHeader + record.length;
    }
}

uint32_t playbackPositionMs() { return (uint32_t)(replayState.playQuarters / 4); }

void pausePlayback() { replayState.paused = !replayState.paused; }

void changePlaybackSpeed(int32_t direction) {
    int32_t& q = replayState.speedQuarters;
    if (direction > 0 && q < 32) q *= 2;
    if (direction < 0 && q > 1) q /= 2;
}

void skipPlayback() {
    ReplayState& r = replayState;
    if (replayMode != ReplayPlayback) return;
    r.playQuarters += (uint64_t)skipMs * 4;
    // Everything up to the new moment is handed over now, however much.
    r.skipping = 1;
    playbackStep();
    r.skipping = 0;
}

namespace {

// Plays the file on from a record at `offset` whose time is `time`: the
// start of the file (the world as before any record), or a checkpoint's
// header, whose records then put the world where the host had it.
void playFrom(int64_t offset, uint32_t time) {
    ReplayState& r = replayState;
    dropUntakenRecords();
    r.position = 0;
    r.validBytes = 0;
    r.filePosition = offset;
    r.playQuarters = (uint64_t)time * normalSpeed;
    r.lastStepTime = clockMs();
    r.restoring = offset > 0;
    if (offset == 0) showNoMatch();
    fillPlayback();
}

}  // namespace

void jumpBackPlayback() {
    ReplayState& r = replayState;
    if (replayMode != ReplayPlayback) return;
    uint64_t back = (uint64_t)skipMs * normalSpeed;
    uint64_t moment = r.playQuarters > back ? r.playQuarters - back : 0;
    int32_t mark = -1;
    for (int32_t i = 0; i < checkpointMarkCount && (uint64_t)checkpointMarks[i].time * normalSpeed <= moment; i++)
        mark = i;
    if (mark >= 0)
        playFrom(checkpointMarks[mark].offset, checkpointMarks[mark].time);
    else
        playFrom(0, 0);
    uint64_t most = (uint64_t)catchUpTicksMost * tickQuarters;
    if (moment > r.playQuarters + most) moment = r.playQuarters + most;
    r.catchUpQuarters = moment > r.playQuarters ? moment : 0;
}

bool playbackCatchingUp() {
    const ReplayState& r = replayState;
    return replayMode == ReplayPlayback && r.catchUpQuarters > r.playQuarters + tickQuarters;
}

bool playbackEnded() { return playbackRun && replayMode != ReplayPlayback; }

bool restartPlayback(const char* file) {
    if (file) snprintf(playbackFileName, sizeof playbackFileName, "%s", file);
    if (replayMode == ReplayPlayback) endPlayback();
    replayMode = ReplayPlayback;
    showNoMatch();
    dropUntakenRecords();
    return startPlayback();
}

void playbackKeys() {
    if (replayMode != ReplayPlayback) return;
    if (keyPressed(VK_SPACE)) pausePlayback();
    // "+" and "-" of the main keys and of the keypad.
    if (keyPressed(0xBB) || keyPressed(0x6B)) changePlaybackSpeed(1);
    if (keyPressed(0xBD) || keyPressed(0x6D)) changePlaybackSpeed(-1);
    if (keyPressed(VK_RIGHT)) skipPlayback();
    if (keyPressed(VK_LEFT)) jumpBackPlayback();
    // The rows of the score list are the session entries, from 1.
    for (int32_t row = 1; row <= 9; row++)
        if (keyPressed((uint8_t)('0' + row)) && humanIsAliveOrDying(entryHuman(row - 1)))
            watchSlot(entryHuman(row - 1));
    if (keyPressed('0')) watchSlot(-1);
    if (keyPressed(VK_TAB)) watchSlot(nextWatchableSlot(watchedSlot, -1));
}

void endPlayback() {
    logWhite("replay end");
    replayMode = ReplayOff;
    shownClockHeld = 0;
    // Nobody watches a headless playback: it ends with its file.
    if (headlessRun) running = 0;
}
