// The briefing file: two skipped header lines, then the sky digit.
#include "world/briefing.h"
#include "common/data_path.h"

#include <cstdio>

#include "common/game_state.h"
#include "world/mission_resources.h"
#include "world/mission_table.h"

int32_t skyNumber;

// Walks the bytes of a briefing as they arrive, so that header lines of any
// length are skipped without holding the file.
struct BriefingScan {
    int lineFeeds;  // seen so far, up to 2
    bool haveSky;
    int sky;
};

static void scanBriefing(BriefingScan& s, const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size && !s.haveSky; i++) {
        if (s.lineFeeds < 2) {
            if (data[i] == '\n') s.lineFeeds++;
        } else {
            s.sky = (int)data[i] - '0';
            s.haveSky = true;
        }
    }
}

int parseBriefingSky(const uint8_t* data, size_t size) {
    BriefingScan s{};
    scanBriefing(s, data, size);
    return s.haveSky ? s.sky : 0;
}

void loadBriefing() {
    savedScroll = stateCounter;
    gameState = Briefing;
    stateCounter = 0;
    // The session code only passes indices of the table; nothing to read otherwise.
    if (!validMission(currentMission)) return;
    const Mission& m = missionTable[currentMission];
    char path[512];
    snprintf(path, sizeof path, "%s%s.txt", m.directory, m.baseName);
    FILE* f = openDataFile(path, "rb");
    if (!f) {
        missionResources.showFileError("briefing data open failed");
        running = 0;
        runFailed = 1;
        return;
    }
    BriefingScan s{};
    uint8_t chunk[4096];
    size_t got;
    while (!s.haveSky && (got = fread(chunk, 1, sizeof chunk, f)) > 0) scanBriefing(s, chunk, got);
    fclose(f);
    skyNumber = s.haveSky ? s.sky : 0;
}
