// Recording: every broadcast of the host goes into the buffer with its time
// and the buffer is appended to replay.dat whenever it fills up, and at
// least once a second.
#include <dirent.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <system_error>
#include <thread>

#include "common/game_state.h"
#include "common/message_log.h"
#include "common/network_settings.h"
#include "net/protocol.h"
#include "net/session_table.h"
#include "net/transport.h"
#include "platform/clock.h"
#include "replay/replay.h"
#include "replay/match_snapshot.h"
#include "replay/replay_file.h"
#include "world/mission_table.h"

int32_t recordEveryMatch = 0;

namespace {

constexpr uint32_t replayFlushMs = 1000;
time_t recordingStarted = 0;
int32_t recordedMission = -1;  // the mission the recording shows first, -1 none yet
bool recordingThisMatch = false;  // started by --record-matches

// A mission's menu name as a part of a file name: letters, digits, "-" and
// "_" kept, everything else "_", at most 40 characters.
void safeFileWord(const char* name, char* out, int32_t size) {
    int32_t n = 0;
    for (const char* p = name; *p && n < size - 1 && n < 40; p++) {
        char c = *p;
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        out[n++] = keep ? c : '_';
    }
    out[n] = 0;
    if (n == 0) snprintf(out, (size_t)size, "menu");
}

// A kept recording's name starts with its date: "2026-12-18_21-03-05_...dat".
bool keptRecordingName(const char* name) {
    size_t n = strlen(name);
    return n > 4 && name[0] >= '0' && name[0] <= '9' && strcmp(name + n - 4, ".dat") == 0;
}

// Removes the oldest kept recordings (their names sort by date) until the
// newest replayKeptCount are left.
void pruneKeptRecordings() {
    for (int32_t rounds = 0; rounds < 10000; rounds++) {
        DIR* d = opendir(replayArchiveDir);
        if (!d) return;
        int32_t count = 0;
        char oldest[256] = "";
        while (dirent* e = readdir(d)) {
            if (!keptRecordingName(e->d_name) || strlen(e->d_name) >= sizeof oldest) continue;
            count++;
            if (!oldest[0] || strcmp(e->d_name, oldest) < 0) snprintf(oldest, sizeof oldest, "%s", e->d_name);
        }
        closedir(d);
        if (count <= replayKeptCount) return;
        char path[512];
        snprintf(path, sizeof path, "%s/%s", replayArchiveDir, oldest);
        if (remove(path) != 0) return;
    }
}

// The copy of a finished recording is made off the tick by a short-lived
// keeper thread: it copies replay.dat under replays/ and prunes that folder.
// Nothing writes replay.dat until the next recording, which first waits for
// the keeper; the keeper touches no game state and logs nothing itself.
enum KeeperState : int32_t { KeeperIdle, KeeperBusy, KeeperDone, KeeperFailed };
// Joined at the latest when the program ends, whichever way it ends.
struct Keeper {
    std::thread thread;
    ~Keeper() {
        if (thread.joinable()) thread.join();
    }
};
Keeper keeper;
std::atomic<int32_t> keeperState{KeeperIdle};

// Copies replay.dat to <base>.dat (or <base>-2.dat .. for a name already
// taken) and prunes replays/; false when the copy could not be written.
bool copyFinishedRecording(const std::string& base) {
    mkdir(replayArchiveDir, 0755);
    // Two recordings of one second (a match ended at once) keep both.
    char name[512 + 8];  // room for "-99.dat"
    snprintf(name, sizeof name, "%s.dat", base.c_str());
    for (int k = 2; k < 100; k++) {
        struct stat s;
        if (stat(name, &s) != 0) break;
        snprintf(name, sizeof name, "%s-%d.dat", base.c_str(), k);
    }
    FILE* in = fopen(replayFileName, "rb");
    if (!in) return true;
    FILE* out = fopen(name, "wb");
    bool ok = out != nullptr;
    static uint8_t block[replayBufferSize];
    while (ok) {
        size_t got = fread(block, 1, sizeof block, in);
        if (got == 0) break;
        ok = fwrite(block, 1, got, out) == got;
    }
    fclose(in);
    if (out) ok = fclose(out) == 0 && ok;
    if (!ok) {
        remove(name);
        return false;
    }
    pruneKeptRecordings();
    return true;
}

// Keeps the finished replay.dat under replays/, named by the local date and
// time the recording started and its mission; replay.dat stays the latest.
// The name is made here, the copy by the keeper.
void keepFinishedRecording() {
    finishKeepingRecording();
    tm local{};
    localtime_r(&recordingStarted, &local);
    char word[48];
    safeFileWord(validMission(recordedMission) ? missionTable[recordedMission].shortName : "", word, sizeof word);
    char path[512];
    int n = snprintf(path, sizeof path, "%s/%04d-%02d-%02d_%02d-%02d-%02d_%s", replayArchiveDir,
                     local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                     local.tm_sec, word);
    if (n < 0 || n >= (int)sizeof path - 16) return;
    std::string base(path);
    keeperState.store(KeeperBusy);
    auto keep = [base] { keeperState.store(copyFinishedRecording(base) ? KeeperDone : KeeperFailed); };
    try {
        keeper.thread = std::thread(keep);
    } catch (const std::system_error&) {
        keep();  // no thread to be had: the copy is made here
    }
}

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
    finishKeepingRecording();  // the keeper may still be reading replay.dat
    FILE* f = fopen(replayFileName, "wb");
    if (!f) return false;
    fclose(f);
    replayState.position = 0;
    replayState.startTime = clockMs();
    replayState.flushedAt = replayState.startTime;
    recordingStarted = time(nullptr);
    recordedMission = -1;
    replayMode = ReplayRecording;
    transportHooks.broadcastTap = recordMessage;  // every broadcast from now on
    recordText("start of record");
    // Joined in the middle of a match: first what a viewer needs to see it.
    if (gameState == Playing) {
        recordedMission = currentMission;
        recordMatchSnapshot();
    }
    return replayMode == ReplayRecording;
}

void recordMessage(const void* payload, int32_t length, uint8_t kind) {
    if (replayMode != ReplayRecording) return;
    if (length < 0 || length > replayMaxPayload) return;
    ReplayState& r = replayState;
    if (r.position + length + replayRecordHeader > replayBufferSize && !flushRecording()) return;
    if (kind == MissionStart && recordedMission < 0 && payload)
        recordedMission = decodeMissionStart((const uint8_t*)payload, length).mission;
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
    bool whole = replayMode == ReplayRecording && (replayState.position == 0 || flushRecording());
    replayMode = ReplayOff;
    transportHooks.broadcastTap = nullptr;
    recordingThisMatch = false;
    if (whole) keepFinishedRecording();
}

void finishKeepingRecording() {
    if (keeper.thread.joinable()) keeper.thread.join();
    if (keeperState.exchange(KeeperIdle) == KeeperFailed) logWhite("replay copy error");
}

void recordMatchesStep() {
    // A keeper that is done is joined on the next tick, and its error logged.
    int32_t kept = keeperState.load();
    if (kept == KeeperDone || kept == KeeperFailed) finishKeepingRecording();
    if (!recordEveryMatch || netRole != RoleHost) return;
    if (gameState == Playing && replayMode == ReplayOff) {
        if (startRecording()) {
            recordingThisMatch = true;
            logWhite("record start");
        }
    } else if (gameState != Playing && replayMode == ReplayRecording && recordingThisMatch) {
        stopRecording();
        logWhite("record end");
    }
}
