// The order of a wait's frames on a test's clock and a stand-in device: a
// frame (its drawing, the rasteriser's work, its show) takes what the case
// says, and the wait must end by the tick's due time whatever the frame
// costs, showing what the rasteriser has finished when the show fits.
#include <gtest/gtest.h>

#include <algorithm>

#include "front/frame_pacing.h"
#include "platform/clock.h"

namespace {

int64_t fakeMicros = 0;
uint32_t fakeMs() { return (uint32_t)(fakeMicros / 1000); }
void fakeSleepMs(uint32_t deadline) { fakeMicros = std::max(fakeMicros, (int64_t)deadline * 1000); }
int64_t fakeNowMicros() { return fakeMicros; }
void fakeSleepMicros(int64_t until) { fakeMicros = std::max(fakeMicros, until); }
const ClockSource fakeClock{fakeMs, fakeSleepMs, fakeNowMicros, fakeSleepMicros};

// What one frame costs, in microseconds.
struct FrameCosts {
    int64_t draw, raster, show, gap;
};
FrameCosts costs;
bool held = false;
int64_t rasterDoneAt = 0;
int started = 0, shown = 0;

void fakeDraw() {
    fakeMicros += costs.draw;
    held = true;
    rasterDoneAt = fakeMicros + costs.raster;
    started++;
}
bool fakeDrawn(int64_t wait) {
    if (fakeMicros + std::max<int64_t>(wait, 0) < rasterDoneAt) {
        fakeMicros += std::max<int64_t>(wait, 0);
        return false;
    }
    fakeMicros = std::max(fakeMicros, rasterDoneAt);
    return true;
}
void fakeShow() {
    // A swap before the rasteriser is done waits for it.
    fakeMicros = std::max(fakeMicros, rasterDoneAt) + costs.show;
    held = false;
    shown++;
}
bool fakeHeld() { return held; }
int64_t fakeGap() { return costs.gap; }
int64_t noWait() { return 0; }
const FrameDevice fakeDevice{fakeDraw, fakeDrawn, fakeShow, fakeHeld, fakeGap, noWait};

class FramePacing : public ::testing::Test {
protected:
    void SetUp() override {
        fakeMicros = 1000000000;  // 1000 s: well past the start of the clock
        held = false;
        started = shown = 0;
        setClockSource(&fakeClock);
        setFrameDevice(&fakeDevice);
        resetFramePacing();
    }
    void TearDown() override {
        setFrameDevice(nullptr);
        setClockSource(nullptr);
    }
    // `ticks` ticks of 2 ms work each, 30 ms apart, the frames in their
    // waits; the latest any wait ended past its tick's due time.
    int64_t playTicks(int ticks) {
        int64_t latest = 0;
        uint32_t due = fakeMs() + 30;
        for (int t = 0; t < ticks; t++) {
            runFramesUntil(due);
            latest = std::max(latest, fakeMicros - (int64_t)due * 1000);
            fakeMicros = std::max(fakeMicros, (int64_t)due * 1000) + 2000;
            due += 30;
        }
        return latest;
    }
};

// However long the rasteriser takes, a wait ends by the tick: a frame
// drawn before a tick is shown in a later wait, and frames go on being
// started and shown, one at a time.
TEST_F(FramePacing, ASlowRasteriserNeverMovesTheTick) {
    struct Case {
        const char* name;
        FrameCosts costs;
        int leastShown;
    } cases[] = {
        {"quick frames, at most 1000 a second", {2000, 3000, 1000, 1000}, 120},
        {"quick frames at 60 a second", {2000, 3000, 1000, 16666}, 55},
        {"a rasteriser slower than a tick", {3000, 45000, 2000, 1000}, 15},
        {"a rasteriser slower than two ticks", {3000, 70000, 2000, 1000}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        costs = c.costs;
        EXPECT_LE(playTicks(33), 0) << "a wait ended past its tick";
        EXPECT_GE(shown, c.leastShown);
        EXPECT_LE(started - shown, 1) << "a frame was started before the last was shown";
        EXPECT_LE(started, 1000 * 1000 / (int)c.costs.gap + 1) << "more frames than the display's rate";
    }
}

// A frame whose drawing is expected to take longer than the time left
// before the tick is not begun; nor is the show of one whose swap is.
TEST_F(FramePacing, APartThatCannotEndBeforeTheTickIsNotBegun) {
    struct Case {
        const char* name;
        FrameCosts costs;
        uint32_t leftMs;
        bool started, shown;
    } cases[] = {
        {"9 ms left, 10 expected for the drawing", {10000, 4000, 1000, 1000}, 9, false, false},
        {"20 ms left: the drawing fits, then 6 ms for a swap of 8", {10000, 4000, 8000, 1000}, 20, true, false},
        {"30 ms left: all of it fits", {10000, 4000, 8000, 1000}, 30, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        costs = c.costs;
        // The first frames' costs are not known yet: they may run late.
        playTicks(3);
        ASSERT_LE(playTicks(5), 0);
        ASSERT_GT(shown, 3);
        // A wait with room for the show of what is held, not for another frame.
        if (held) runFramesUntil(fakeMs() + (uint32_t)(costs.show / 1000) + 1);
        ASSERT_FALSE(held);
        int startedBefore = started, shownBefore = shown;
        uint32_t due = fakeMs() + c.leftMs;
        runFramesUntil(due);
        EXPECT_LE(fakeMicros, (int64_t)due * 1000) << "the wait ended past its tick";
        EXPECT_EQ(started > startedBefore, c.started);
        EXPECT_EQ(shown > shownBefore, c.shown);
        if (c.started && !c.shown) {
            // The next wait shows it before anything else.
            runFramesUntil(fakeMs() + 30);
            EXPECT_EQ(shown, shownBefore + 1);
        }
    }
}

// The drawing's expected time heeds the longest of the recent frames, but
// one odd slow frame (the first of a mission) does not keep the frames out.
TEST_F(FramePacing, OneOddSlowFrameDoesNotKeepTheFramesOut) {
    costs = {3000, 4000, 1000, 1000};
    playTicks(5);
    costs.draw = 45000;
    int before = started;
    while (started == before) playTicks(1);
    costs.draw = 3000;
    before = started;
    EXPECT_LE(playTicks(3), 0);
    EXPECT_GE(started - before, 3) << "the odd frame kept the frames out";
}

// A machine too slow for any frame in a wait still gets a picture every
// frameOverdueMs: the drawing then goes ahead and the tick begins late.
TEST_F(FramePacing, AFrameLongerThanAWaitIsDrawnOnlyWhenOverdue) {
    costs = {40000, 5000, 1000, 1000};
    int64_t late = playTicks(34);  // about a second
    EXPECT_GT(late, 0);
    EXPECT_GE(shown, 34 * 30 / (frameOverdueMs + 40) - 1);
    EXPECT_LE(started, 34 * 30 / frameOverdueMs + 1);
}

}  // namespace
