// Arbitrary bytes as replay.dat, played back to the end: every record the
// player hands over must be a whole one of at most 2048 bytes, and the
// playback must end after a bounded number of steps. Records of the replay's
// own kinds (the state of a match a recording joined) are applied, never queued.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chat/message_log.h"
#include "common/game_state.h"
#include "net/transport.h"
#include "platform/clock.h"
#include "replay/replay.h"
#include "replay/replay_file.h"

namespace {

uint32_t fuzzNow = 0;
uint32_t fuzzClock() { return fuzzNow; }
void fuzzSleep(uint32_t deadline) { fuzzNow = deadline; }
const ClockSource fuzzClockSource{fuzzClock, fuzzSleep, nullptr, nullptr};

// replay.dat lives in a directory of its own; the fuzzer's working
// directory (its corpus and crash files) is left alone between runs.
char workDir[] = "/tmp/korvane_fuzz_replay_XXXXXX";
int homeDir = -1;

void removeWorkDir() {
    if (chdir(workDir) == 0) unlink(replayFileName);
    if (homeDir >= 0 && fchdir(homeDir) != 0) return;
    rmdir(workDir);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    homeDir = open(".", O_RDONLY | O_DIRECTORY);
    if (homeDir < 0 || !mkdtemp(workDir)) abort();
    atexit(removeWorkDir);
    setClockSource(&fuzzClockSource);
    logEcho = 0;
    headlessRun = 0;
    resetNetwork();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (chdir(workDir) != 0) abort();
    FILE* f = fopen(replayFileName, "wb");
    if (!f) abort();
    if (size > 0 && fwrite(data, 1, size, f) != size) abort();
    fclose(f);

    resetConnection(0);
    clearLog();
    // In a match the records of the replay's own kinds change the world's
    // tables: half the inputs are played in one, so that their checks are met.
    gameState = size > 0 && (data[0] & 1) ? Playing : MissionSelect;
    fuzzNow = 12345;
    // A file without a single whole record is refused; any other is played.
    ReplayRecord first;
    bool recording = readReplayRecord(data, (int32_t)(size < 0x7fffffff ? size : 0x7fffffff), &first) == RecordWhole;
    if (startPlayback() != recording || (replayMode == 2) != recording) abort();
    // Every record is due at once: the clock stands as late as it can.
    fuzzNow = replayState.startTime + 0xFFFFFFFFu;
    static uint8_t payload[maxPayload];
    size_t steps = 0, delivered = 0;
    // A full queue holds the rest for the next step, and a record of the
    // replay's own kinds waits for a step in which nothing was queued before it.
    const size_t stepLimit = size / replayRecordHeader / queueEntries + size / replayRecordHeader + 4;
    while (replayMode == 2) {
        playbackStep();
        int32_t length = 0;
        uint8_t kind = 0;
        while (takeMessage(0, payload, &length, &kind)) {
            if (length < 0 || length > replayMaxPayload || !knownMessageKind(kind)) abort();
            delivered++;
        }
        if (++steps > stepLimit) abort();
    }
    if (delivered * replayRecordHeader > size) abort();
    if (replayState.position < 0 || replayState.position > replayState.validBytes ||
        replayState.validBytes > replayBufferSize)
        abort();
    if (fchdir(homeDir) != 0) abort();
    return 0;
}
