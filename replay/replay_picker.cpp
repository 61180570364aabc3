/*
 * Keeps the list of kept recordings and turns the viewer's keys into a new playback. Opening the
 * list with F4 reads the directory afresh, and Enter builds a path from the chosen row and
 * restarts playback with it. Everything passes through the one shared replayPicker, so a row
 * number holds only until the next listing.
 */
#include "replay/replay_picker.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/input_state.h"
#include "common/message_log.h"
#include "replay/replay.h"

ReplayPicker replayPicker;

namespace {

// Newest first: the higher number, and among names of the older kind (0)
// the later date, which their names begin with.
int newestFirst(const void* a, const void* b) {
    const char* x = (const char*)a;
    const char* y = (const char*)b;
    int64_t sx = keptRecordingSequence(x), sy = keptRecordingSequence(y);
    if (sx != sy) return sx > sy ? -1 : 1;
    return -strcmp(x, y);
}

void playChosen() {
    ReplayPicker& p = replayPicker;
    // With no files listed, count is 0 and the starting row 0 is refused here.
    if (p.chosen < 0 || p.chosen >= p.count) return;
    char path[pickerNameMax + 16];
    snprintf(path, sizeof path, "%s/%s", replayArchiveDir, p.names[p.chosen]);
    p.open = 0;
    if (!restartPlayback(path)) {
        char text[pickerNameMax + 32];
        snprintf(text, sizeof text, "replay %s is empty or damaged", p.names[p.chosen]);
        logWhite(text);
    }
}

}  // namespace

int32_t listKeptReplays() {
    ReplayPicker& p = replayPicker;
    p.count = 0;
    p.chosen = 0;
    DIR* d = opendir(replayArchiveDir);
    if (!d) return 0;
    while (dirent* e = readdir(d)) {
        if (p.count >= pickerRowsMost) break;
        // A negative sequence marks a name that is not a kept recording. Names of 96 characters or
        // more are skipped, since a shortened one would not open.
        if (keptRecordingSequence(e->d_name) < 0 || strlen(e->d_name) >= (size_t)pickerNameMax) continue;
        snprintf(p.names[p.count++], pickerNameMax, "%s", e->d_name);
    }
    closedir(d);
    qsort(p.names, (size_t)p.count, sizeof p.names[0], newestFirst);
    return p.count;
}

bool replayViewerKeys() {
    if (!playbackRun) return false;
    ReplayPicker& p = replayPicker;
    if (keyPressed(VK_F4)) {
        p.open = !p.open;
        if (p.open) listKeptReplays();
        return true;
    }
    if (p.open) {
        if (keyPressed(VK_UP) && p.chosen > 0) p.chosen--;
        // With an empty list the limit is -1, so chosen stays 0.
        if (keyPressed(VK_DOWN) && p.chosen < p.count - 1) p.chosen++;
        if (keyPressed(VK_ESCAPE)) p.open = 0;
        if (keyPressed(VK_RETURN)) playChosen();
        // The list has every key while it is open.
        return true;
    }
    if (playbackEnded() && keyPressed(VK_RETURN)) {
        restartPlayback(nullptr);
        return true;
    }
    return false;
}
