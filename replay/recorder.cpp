// Recording: every broadcast of the host goes into the buffer with its time
// and the buffer is appended to replay.dat whenever it fills up, and at
// least once a second.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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

// A kept recording's name begins with its sequence number, then the local
// date and time it started and its mission: "000042_2026-12-18_21-03-05_
// MAP1.dat". The number alone orders them: a clock set back (or forward)
// gives dates out of order. Names of the older kind begin with the date and
// come before every numbered one. The sequence of a name: 0 for one of the
// older kind, -1 for a name that is no kept recording.
int64_t keptRecordingSequence(const char* name) {
    size_t n = strlen(name);
    if (n <= 4 || strcmp(name + n - 4, ".dat") != 0 || name[0] < '0' || name[0] > '9') return -1;
    int64_t sequence = 0;
    size_t i = 0;
    for (; i < 15 && name[i] >= '0' && name[i] <= '9'; i++) sequence = sequence * 10 + (name[i] - '0');
    return name[i] == '_' && sequence > 0 ? sequence : 0;
}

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

// A copy that was killed midway leaves its temporary file behind.
bool partialCopyName(const char* name) {
    size_t n = strlen(name);
    return n > 9 && strcmp(name + n - 9, ".dat.part") == 0;
}

// The number the next kept recording gets: one more than the highest there.
int64_t nextRecordingSequence() {
    int64_t highest = 0;
    DIR* d = opendir(replayArchiveDir);
    if (!d) return 1;
    while (dirent* e = readdir(d)) {
        int64_t sequence = keptRecordingSequence(e->d_name);
        if (sequence > highest) highest = sequence;
    }
    closedir(d);
    return highest + 1;
}

// Removes the oldest kept recordings (the lowest numbers, the older kind by
// name before them) until the newest replayKeptCount are left, and what
// killed copies left behind.
void pruneKeptRecordings() {
    for (int32_t rounds = 0; rounds < 10000; rounds++) {
        DIR* d = opendir(replayArchiveDir);
        if (!d) return;
        int32_t count = 0;
        char oldest[256] = "";
        int64_t oldestSequence = -1;
        char path[512];
        while (dirent* e = readdir(d)) {
            if (partialCopyName(e->d_name)) {
                snprintf(path, sizeof path, "%s/%s", replayArchiveDir, e->d_name);
                remove(path);
                continue;
            }
            int64_t sequence = keptRecordingSequence(e->d_name);
            if (sequence < 0 || strlen(e->d_name) >= sizeof oldest) continue;
            count++;
            bool older = oldestSequence < 0 || sequence < oldestSequence ||
                         (sequence == oldestSequence && strcmp(e->d_name, oldest) < 0);
            if (older) {
                oldestSequence = sequence;
                snprintf(oldest, sizeof oldest, "%s", e->d_name);
            }
        }
        closedir(d);
        if (count <= replayKeptCount) return;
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

// Copies the regular file replay.dat, as long as it was when opened, to out.
bool copyReplayFile(FILE* in, FILE* out) {
    struct stat s;
    if (fstat(fileno(in), &s) != 0 || !S_ISREG(s.st_mode)) return false;
    static uint8_t block[replayBufferSize];
    off_t left = s.st_size;
    while (left > 0) {
        size_t want = left < (off_t)sizeof block ? (size_t)left : sizeof block;
        size_t got = fread(block, 1, want, in);
        if (got == 0) break;
        if (fwrite(block, 1, got, out) != got) return false;
        left -= (off_t)got;
    }
    return true;
}

// Copies replay.dat to replays/<number>_<stem>.dat and prunes replays/; false
// when the copy could not be written. The copy is written under a temporary
// name, synced and then renamed: a kept recording is whole or not there,
// whenever the program or the machine stops.
bool copyFinishedRecording(const std::string& stem) {
    mkdir(replayArchiveDir, 0755);
    char name[600], part[610];
    snprintf(name, sizeof name, "%s/%06lld_%s.dat", replayArchiveDir, (long long)nextRecordingSequence(),
             stem.c_str());
    snprintf(part, sizeof part, "%s.part", name);
    FILE* in = fopen(replayFileName, "rb");
    if (!in) return true;
    FILE* out = fopen(part, "wb");
    bool ok = out != nullptr && copyReplayFile(in, out);
    fclose(in);
    if (out) {
        ok = fflush(out) == 0 && ok;
        ok = fsync(fileno(out)) == 0 && ok;
        ok = fclose(out) == 0 && ok;
    }
    ok = ok && rename(part, name) == 0;
    if (!ok) {
        remove(part);
        return false;
    }
    // The new name itself is made lasting by syncing the folder.
    int folder = open(replayArchiveDir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    pruneKeptRecordings();
    return true;
}

// Keeps the finished replay.dat under replays/, named by its number, the
// local date and time the recording started and its mission; replay.dat
// stays the latest. The name is made here, its number and the copy by the
// keeper.
void keepFinishedRecording() {
    finishKeepingRecording();
    tm local{};
    localtime_r(&recordingStarted, &local);
    char word[48];
    safeFileWord(validMission(recordedMission) ? missionTable[recordedMission].shortName : "", word, sizeof word);
    char stem[128];
    int n = snprintf(stem, sizeof stem, "%04d-%02d-%02d_%02d-%02d-%02d_%s", local.tm_year + 1900,
                     local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, word);
    if (n < 0 || n >= (int)sizeof stem) return;
    std::string base(stem);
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
    int error = f ? 0 : errno;
    if (f) {
        written = fwrite(r.buffer, 1, (size_t)r.position, f) == (size_t)r.position;
        if (!written) error = errno;
        if (fclose(f) != 0 && written) {
            error = errno;
            written = false;
        }
    }
    r.position = 0;
    r.flushedAt = clockMs();
    if (written) return true;
    replayMode = ReplayOff;
    if (error == ENOSPC || error == EDQUOT) {
        // Every new recording would fail the same way, and each start
        // empties replay.dat again: the recording of every match stops too.
        logWhite("record stopped: disk full");
        fprintf(stderr, "record stopped: disk full (%s)\n", replayFileName);
        recordEveryMatch = 0;
    } else {
        logWhite("replay file open error");
    }
    return false;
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
    restartCheckpointClock();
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
        recordedMission = decodeMessage<MissionStartMessage>((const uint8_t*)payload, length).mission;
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
    recordCheckpointWhenDue();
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
