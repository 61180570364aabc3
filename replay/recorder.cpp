// Recording: every broadcast of the host goes into the buffer with its time
// and the buffer is appended to replay.dat whenever it fills up, and at
// least once a second.
#include <cstdio>
#include <ctime>

#include "common/game_state.h"
#include "common/message_log.h"
#include "common/network_settings.h"
#include "net/protocol.h"
#include "net/session_table.h"
#include "net/transport.h"
#include "platform/clock.h"
#include "replay/replay.h"
#include "replay/replay_file.h"

namespace {

constexpr uint32_t replayFlushMs = 1000;

// Appends the buffer to the file. A file that cannot be opened or written
// stops the recording; what was appended before stays in the file.
bool flushRecording() {
    ReplayState& r = replayState;
    FILE* f = fopen(replayFileName, "ab");
    bool written = false;
    if (f) {
        written = fwrite(r.buffer, 1, (size_t)r.position, f) == (size_t)r.position;
        written = fclose(f) == 0 && written;
    }
    r.position = 0;
    r.flushedAt = clockMs();
    if (!written) {
        logWhite("replay file open error");
        replayMode = ReplayOff;
    }
    return written;
}

// "<2024-05/17-21:03 start of record>", recorded as a Chat with its NUL.
void recordText(const char* word) {
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    char text[96];
    int n = snprintf(text, sizeof text, "<%d-%02d/%02d-%02d:%02d %s>", local.tm_year + 1900,
                     local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, word);
    if (n < 0) return;
    if (n >= (int)sizeof text) n = (int)sizeof text - 1;
    recordMessage(text, n + 1, Chat);
}

int32_t recordedTableLength() {
    int32_t players = maxPlayers.load();
    players = players < 1 ? 1 : (players > sessionCount ? sessionCount : players);
    return players * sessionEntryLength;
}

}  // namespace

bool startRecording() {
    FILE* f = fopen(replayFileName, "wb");
    if (!f) return false;
    fclose(f);
    replayState.position = 0;
    replayState.startTime = clockMs();
    replayState.flushedAt = replayState.startTime;
    replayMode = ReplayRecording;
    transportHooks.broadcastTap = recordMessage;  // every broadcast from now on
    recordText("start of record");
    return replayMode == ReplayRecording;
}

void recordMessage(const void* payload, int32_t length, uint8_t kind) {
    if (replayMode != ReplayRecording) return;
    if (length < 0 || length > replayMaxPayload) return;
    ReplayState& r = replayState;
    if (r.position + length + replayRecordHeader > replayBufferSize && !flushRecording()) return;
    writeReplayRecord(r.buffer + r.position, clockMs() - r.startTime, length, kind, payload);
    r.position += replayRecordHeader + length;
}

void recordSessionTable() {
    if (replayMode != ReplayRecording) return;
    uint8_t out[sessionTableLength];
    encodeSessionTable(out, sessionTable);
    recordMessage(out, recordedTableLength(), SessionTable);
}

void serviceRecording() {
    if (replayMode != ReplayRecording) return;
    ReplayState& r = replayState;
    if (clockMs() - r.flushedAt < replayFlushMs) return;
    if (r.position > 0)
        flushRecording();
    else
        r.flushedAt = clockMs();
}

void stopRecording() {
    if (replayMode != ReplayRecording) return;
    recordSessionTable();
    recordText("end of record");
    if (replayMode == ReplayRecording && replayState.position > 0) flushRecording();
    replayMode = ReplayOff;
    transportHooks.broadcastTap = nullptr;
}
