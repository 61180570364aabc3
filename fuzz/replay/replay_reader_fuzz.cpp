// Arbitrary bytes as replay.dat, played back to the end: every record the
// player hands over must be a whole one of at most 2048 bytes, and the
// playback must end after a bounded number of steps.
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
const ClockSource fuzzClockSource{fuzzClock, fuzzSleep};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char dir[] = "/tmp/korvane_fuzz_replay_XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) abort();
    setClockSource(&fuzzClockSource);
    logEcho = 0;
    headlessRun = 0;
    resetNetwork();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = fopen(replayFileName, "wb");
    if (!f) abort();
    if (size > 0 && fwrite(data, 1, size, f) != size) abort();
    fclose(f);

    resetConnection(0);
    clearLog();
    fuzzNow = 12345;
    startPlayback();
    // Every record is due at once: the clock stands as late as it can.
    fuzzNow = replayState.startTime + 0xFFFFFFFFu;
    static uint8_t payload[maxPayload];
    size_t steps = 0, delivered = 0;
    const size_t stepLimit = size / replayRecordHeader / queueEntries + 4;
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
    return 0;
}
