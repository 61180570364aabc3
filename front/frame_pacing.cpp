#include "front/frame_pacing.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "app/tick_timing.h"
#include "front/screen_changes.h"
#include "common/config_image.h"
#include "common/game_state.h"
#include "common/input_state.h"
#include "common/player_settings.h"
#include "common/units.h"
#include "hud/frame.h"
#include "render/between_ticks.h"
#include "render/device.h"
#include "render/renderer.h"
#include "window/window.h"

int32_t emptyFrames = 0;
int64_t framesDrawn = 0;
int64_t framesBetweenTicks = 0;

namespace {

constexpr float degree = 0.017453289f;
// A frame is begun only if its expected time and this much are left before the tick.
constexpr int64_t frameSafetyMicros = 500;

bool ownViewThisTick = false;
int64_t tickEndMicros = 0;        // when the later picture was kept
int64_t lastFrameStartMicros = 0;
// How long a frame takes, start to the end of its swap: the second longest
// of the last frameHistory frames, so that a steady cost is always heeded
// and one odd slow frame (the first of a mission, its textures going up)
// does not keep the frames out of the waits for long.
constexpr int frameHistory = 8;
int64_t recentFrames[frameHistory];
int recentFrameAt = 0;
int64_t frameMicros = 0;

void noteFrameTime(int64_t took) {
    recentFrames[recentFrameAt] = took;
    recentFrameAt = (recentFrameAt + 1) % frameHistory;
    int64_t longest = 0, second = 0;
    for (int64_t t : recentFrames) {
        if (t > longest) {
            second = longest;
            longest = t;
        } else if (t > second) {
            second = t;
        }
    }
    frameMicros = second;
}

int swapWanted = -1;  // the swap interval asked for last: -1 none yet, 0 or 1
int64_t firstMatchTickMicros = -1;
int64_t lastMatchTickMicros = -1;
int64_t matchMicros = 0;       // time spent in matches, tick end to tick end
int64_t framesInMatches = 0;
float lowestTickRate = 1.0f;

int64_t nowMicros() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

void sleepUntilMicros(int64_t until) {
    timespec ts{(time_t)(until / 1000000), (long)(until % 1000000) * 1000};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

// The monotonic clock's microsecond of a clockMs() deadline (the same clock
// in whole milliseconds, wrapping at 2^32).
int64_t deadlineMicros(uint32_t deadline, int64_t now) {
    int64_t nowMs = now / 1000;
    return (nowMs + (int32_t)(deadline - (uint32_t)nowMs)) * 1000;
}

// The display's refresh rate, or max_fps when set: the shortest time from
// one frame's start to the next. At the display's own pace the swap is also
// asked to wait for the blank, so that no frame tears; the frames' starts,
// one period apart, keep their place against the blanks.
int64_t frameGapMicros() {
    int rate = maxFramesPerSecond > 0 ? maxFramesPerSecond : displayRefreshRate();
    int want = maxFramesPerSecond > 0 ? 0 : 1;
    if (want != swapWanted) {
        swapWanted = want;
        setSwapWaitsForDisplay(want != 0);
    }
    return 1000000 / (rate > 0 ? rate : 60);
}

void drawOneFrame(bool betweenTicks) {
    int64_t start = nowMicros();
    float fraction = (float)(start - tickEndMicros) / (float)(tickMs * 1000);
    int dx = 0, dy = 0;
    if (ownViewThisTick) peekMouseMotion(&dx, &dy);
    // As the movement rules will turn the view by these counts at the next tick.
    float extraYaw = (float)dx * mouseScale * degree;
    float extraPitch = (float)(configFlag(CfgInvertMouse) ? dy : -dy) * mouseScale * degree;
    if (emptyFrames) {
        beginPicture(0xFF0F0F0Fu);
        presentPicture();
    } else {
        beginBlendedPicture(fraction, extraYaw, extraPitch, ownViewThisTick, localSlot);
        drawFrame();
        endBlendedPicture();
    }
    int64_t end = nowMicros();
    int64_t took = end - start;
    noteFrameTime(took);
    lastFrameStartMicros = start;
    framesDrawn++;
    if (betweenTicks) framesBetweenTicks++;
    if (lastMatchTickMicros >= 0) framesInMatches++;
}

}  // namespace

bool framesFollowTheDisplay() {
    // A screen that waits (the options over a match, a paused playback) is
    // drawn only when it changes, by the tick, and sleeps in between.
    return gameState == Playing && isWindowShown() && !configFlag(CfgFrameSkip) && rendererReady() &&
           !screenWaits();
}

void endTickForFrames(bool ownView) {
    ownViewThisTick = ownView;
    tickEndMicros = nowMicros();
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

bool frameOverdue() { return nowMicros() - lastFrameStartMicros >= (int64_t)frameOverdueMs * 1000; }

void drawFrameBetweenTicks() { drawOneFrame(false); }

void drawFramesUntil(uint32_t deadline) {
    if (!framesFollowTheDisplay()) return;
    // The display's rate and the frame cap stay as they are for one wait.
    const int64_t gap = frameGapMicros();
    for (;;) {
        int64_t now = nowMicros();
        int64_t end = deadlineMicros(deadline, now);
        int64_t latestStart = end - frameMicros - frameSafetyMicros;
        if (now > latestStart) return;
        int64_t next = lastFrameStartMicros + gap;
        if (now < next) {
            if (next > latestStart) return;
            sleepUntilMicros(next);
            continue;
        }
        drawOneFrame(true);
    }
}

void reportFrames() {
    if (!tickReportOn) return;
    double seconds = (double)matchMicros / 1e6;
    fprintf(stderr,
            "frames: %lld in %.1f s of matches, %.1f per second, %lld drawn between ticks; lowest tick rate ratio "
            "in a match %.3f\n",
            (long long)framesInMatches, seconds, seconds > 0 ? (double)framesInMatches / seconds : 0.0,
            (long long)framesBetweenTicks, (double)lowestTickRate);
    fflush(stderr);
}
