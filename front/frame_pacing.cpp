#include "front/frame_pacing.h"

#include <cstdio>

#include "app/tick_timing.h"
#include "common/config_image.h"
#include "common/game_state.h"
#include "common/input_state.h"
#include "common/player_settings.h"
#include "common/units.h"
#include "front/screen_changes.h"
#include "hud/frame.h"
#include "platform/clock.h"
#include "render/between_ticks.h"
#include "render/device.h"
#include "render/renderer.h"
#include "window/window.h"

int32_t emptyFrames = 0;
int64_t framesDrawn = 0;
int64_t framesBetweenTicks = 0;

namespace {

constexpr float degree = 0.017453289f;
// A part of a frame is begun only if its expected time and this much are left before the tick.
constexpr int64_t frameSafetyMicros = 500;

// How long a part of a frame takes: the second longest of the last
// costHistory, so that a steady cost is always heeded and one odd slow one
// (the first frame of a mission, its textures going up) does not keep the
// frames out of the waits for long.
constexpr int costHistory = 8;
struct RecentCosts {
    int64_t took[costHistory];
    int at;
    int64_t expected;
};

void noteCost(RecentCosts& c, int64_t took) {
    c.took[c.at] = took;
    c.at = (c.at + 1) % costHistory;
    int64_t longest = 0, second = 0;
    for (int64_t t : c.took) {
        if (t > longest) {
            second = longest;
            longest = t;
        } else if (t > second) {
            second = t;
        }
    }
    c.expected = second;
}

RecentCosts drawCost;  // the start of a frame to the end of its drawing
RecentCosts showCost;  // the swap
int64_t lastFrameStartMicros = 0;
int64_t lastShowMicros = 0;

bool ownViewThisTick = false;
int64_t tickEndMicros = 0;  // when the later picture was kept

int swapWanted = -1;  // the swap interval asked for last: -1 none yet, 0 or 1
int64_t firstMatchTickMicros = -1;
int64_t lastMatchTickMicros = -1;
int64_t matchMicros = 0;  // time spent in matches, tick end to tick end
int64_t framesInMatches = 0;
float lowestTickRate = 1.0f;

// The picture at the moment between the ticks the clock says, the present
// held or not.
void drawBlendedPicture(bool held) {
    float fraction = (float)(clockMicros() - tickEndMicros) / (float)(tickMs * 1000);
    int dx = 0, dy = 0;
    if (ownViewThisTick) peekMouseMotion(&dx, &dy);
    // As the movement rules will turn the view by these counts at the next tick.
    float extraYaw = (float)dx * mouseScale * degree;
    float extraPitch = (float)(configFlag(CfgInvertMouse) ? dy : -dy) * mouseScale * degree;
    setPresentHeld(held);
    if (emptyFrames) {
        beginPicture(0xFF0F0F0Fu);
        presentPicture();
    } else {
        beginBlendedPicture(fraction, extraYaw, extraPitch, ownViewThisTick, localSlot);
        drawFrame();
        endBlendedPicture();
    }
    setPresentHeld(false);
}

void drawHeldPicture() { drawBlendedPicture(true); }

// The display's refresh rate, or max_fps when set: the shortest time from
// one frame's start to the next. At the display's own pace the swap is also
// asked to wait for the blank, so that no frame tears; the frames' starts,
// one period apart, keep their place against the blanks.
int64_t displayGapMicros() {
    int rate = maxFramesPerSecond > 0 ? maxFramesPerSecond : displayRefreshRate();
    int want = maxFramesPerSecond > 0 ? 0 : 1;
    if (want != swapWanted) {
        swapWanted = want;
        setSwapWaitsForDisplay(want != 0);
    }
    return 1000000 / (rate > 0 ? rate : 60);
}

const FrameDevice rendererFrames = {
    .drawPicture = drawHeldPicture,
    .pictureDrawn = heldPictureDrawn,
    .showPicture = showHeldPicture,
    .pictureHeld = pictureHeld,
    .gapMicros = displayGapMicros,
    .rasteriserWait = pictureRasteriserWait,
};
const FrameDevice* frames = &rendererFrames;

void countFrame(bool betweenTicks) {
    framesDrawn++;
    if (betweenTicks) framesBetweenTicks++;
    if (lastMatchTickMicros >= 0) framesInMatches++;
}

// The frame's own work is its drawing without its waits for the
// rasteriser, which are cut short at the limit left for the rest of it.
void startFrame(int64_t end) {
    int64_t start = clockMicros();
    setRasteriserWaitLimit(end - drawCost.expected - frameSafetyMicros);
    frames->drawPicture();
    setRasteriserWaitLimit(0);
    noteCost(drawCost, clockMicros() - start - frames->rasteriserWait());
    lastFrameStartMicros = start;
    countFrame(true);
}

void showFrame() {
    int64_t start = clockMicros();
    frames->showPicture();
    int64_t end = clockMicros();
    noteCost(showCost, end - start);
    lastShowMicros = end;
}


// A wait's frames that ended past the tick's due time after the first
// second of a match: how many, the longest overrun, and which part ran over.
int64_t waitsOverrun = 0;
int64_t longestOverrunMicros = 0;
int64_t overrunsByShow = 0;

void noteWaitEnd(int64_t end, bool afterShow) {
    int64_t now = clockMicros();
    int64_t late = now - end;
    // A match's first second (its first frames, the textures going up) is told apart, as for the ticks.
    if (late <= 0 || firstMatchTickMicros < 0 || now - firstMatchTickMicros < 1000000) return;
    waitsOverrun++;
    if (afterShow) overrunsByShow++;
    if (late > longestOverrunMicros) longestOverrunMicros = late;
}

void framesOfOneWait(int64_t end) {
    // The display's rate and the frame cap stay as they are for one wait.
    const int64_t gap = frames->gapMicros();
    for (;;) {
        int64_t now = clockMicros();
        if (now >= end) return;
        // Nothing shown for so long: the next part goes ahead, whatever it is expected to take.
        bool overdue = now - lastShowMicros >= (int64_t)frameOverdueMs * 1000;
        if (frames->pictureHeld()) {
            int64_t latestShow = overdue ? end : end - showCost.expected - frameSafetyMicros;
            if (now > latestShow) return;
            // The rasteriser may go on into the tick; the show then waits for the next wait.
            if (!frames->pictureDrawn(latestShow - now)) return;
            now = clockMicros();
            if (now > latestShow) return;
            showFrame();
            continue;
        }
        int64_t latestStart = overdue ? end : end - drawCost.expected - frameSafetyMicros;
        if (now > latestStart) return;
        int64_t next = lastFrameStartMicros + gap;
        if (now < next) {
            if (next > latestStart) return;
            sleepUntilMicros(next);
            continue;
        }
        startFrame(end);
    }
}

}  // namespace

void setFrameDevice(const FrameDevice* device) { frames = device ? device : &rendererFrames; }

void resetFramePacing() {
    drawCost = RecentCosts{};
    showCost = RecentCosts{};
    lastFrameStartMicros = 0;
    lastShowMicros = 0;
}

bool framesFollowTheDisplay() {
    // A screen that waits (the options over a match, a paused playback) is
    // drawn only when it changes, by the tick, and sleeps in between.
    return gameState == Playing && isWindowShown() && !configFlag(CfgFrameSkip) && rendererReady() &&
           !screenWaits();
}

void endTickForFrames(bool ownView) {
    ownViewThisTick = ownView;
    tickEndMicros = clockMicros();
    if (gameState == Playing) {
        keepTickPicture();
        if (lastMatchTickMicros >= 0) matchMicros += tickEndMicros - lastMatchTickMicros;
        lastMatchTickMicros = tickEndMicros;
        if (firstMatchTickMicros < 0) firstMatchTickMicros = tickEndMicros;
        // The ratio settles over its first seconds; from then on it is the match's.
        if (tickEndMicros - firstMatchTickMicros > 5000000 && tickRateRatio < lowestTickRate)
            lowestTickRate = tickRateRatio;
    } else {
        forgetTickPicture();
        firstMatchTickMicros = -1;
        lastMatchTickMicros = -1;
    }
}

void drawFrameBetweenTicks() {
    drawBlendedPicture(false);
    lastFrameStartMicros = lastShowMicros = clockMicros();
    countFrame(false);
}

void runFramesUntil(uint32_t deadline) {
    int64_t end = deadlineMicros(deadline);
    framesOfOneWait(end);
    noteWaitEnd(end, lastShowMicros > lastFrameStartMicros);
}

void drawFramesUntil(uint32_t deadline) {
    if (framesFollowTheDisplay()) {
        runFramesUntil(deadline);
        return;
    }
    // The last frame of a match is shown, not left to whatever is drawn
    // next, once the rasteriser has finished it and its swap fits.
    if (!frames->pictureHeld()) return;
    int64_t latestShow = deadlineMicros(deadline) - showCost.expected - frameSafetyMicros;
    if (frames->pictureDrawn(latestShow - clockMicros())) showFrame();
}

bool frameStillRasterised() { return frames->pictureHeld() && !frames->pictureDrawn(0); }

void reportFrames() {
    if (!tickReportOn) return;
    double seconds = (double)matchMicros / 1e6;
    fprintf(stderr,
            "frames: %lld in %.1f s of matches, %.1f per second, %lld drawn between ticks; lowest tick rate ratio "
            "in a match %.3f\n",
            (long long)framesInMatches, seconds, seconds > 0 ? (double)framesInMatches / seconds : 0.0,
            (long long)framesBetweenTicks, (double)lowestTickRate);
    fprintf(stderr,
            "waits past the tick's due time after the first second: %lld (%lld after a show), longest %.3f ms\n",
            (long long)waitsOverrun, (long long)overrunsByShow, (double)longestOverrunMicros / 1000.0);
    fflush(stderr);
}
