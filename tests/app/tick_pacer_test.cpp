#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "app/tick_pacer.h"
#include "common/input_state.h"
#include "common/message_log.h"
#include "platform/clock.h"

// A clock the test moves: work advances it, the pacer's sleeps jump it.
static uint32_t fakeNow = 0;
static int sleeps = 0;
static uint32_t fakeClock() { return fakeNow; }
static void fakeSleepUntil(uint32_t deadline) {
    sleeps++;
    if ((int32_t)(deadline - fakeNow) > 0) fakeNow = deadline;
}
static const ClockSource fakeSource{fakeClock, fakeSleepUntil, nullptr, nullptr};

class TickPacer : public ::testing::Test {
protected:
    void SetUp() override {
        fakeNow = 100000;
        sleeps = 0;
        resetTickPacer();
        setClockSource(&fakeSource);
    }
    void TearDown() override { setClockSource(nullptr); }
    // One tick that needs work ms, then the pacer. Returns whether it waited.
    bool tick(uint32_t work) {
        int before = sleeps;
        fakeNow += work;
        paceTick();
        return sleeps != before;
    }
};

TEST_F(TickPacer, FirstTickNeverCountsAsLate) {
    tick(5);
    EXPECT_EQ(tickBalance, 0);
    EXPECT_EQ(lastTickTime, fakeNow);
}

TEST_F(TickPacer, BanksSpareTimeUntilTheBalanceCoversTheWork) {
    const uint32_t w = 10;
    tick(0);
    // Each tick of 10 ms work skips its wait and banks 20 ms until the balance is at least w.
    EXPECT_FALSE(tick(w));
    EXPECT_EQ(tickBalance, 20);
    // 20 + 20 >= 30: from now on every tick waits out its 30 ms.
    for (int i = 0; i < 5; i++) {
        uint32_t start = lastTickTime;
        EXPECT_TRUE(tick(w));
        EXPECT_EQ(lastTickTime - start, 30u);
        EXPECT_EQ(tickBalance, 20);
    }
}

TEST_F(TickPacer, ALateTickIsMadeUpAndTheDebtIsBounded) {
    tick(0);
    tick(10);
    ASSERT_EQ(tickBalance, 20);
    tick(50);  // 20 ms late
    EXPECT_EQ(tickBalance, 0);
    // The following ticks skip their waits until the balance is back at w.
    EXPECT_FALSE(tick(10));
    EXPECT_EQ(tickBalance, 20);
    EXPECT_TRUE(tick(10));
    // However long a stall lasts, the debt stops at -30.
    tick(5000);
    EXPECT_EQ(tickBalance, -30);
}

TEST_F(TickPacer, RateMeterMeasuresInTheFirstTickAndSmooths) {
    measureTickRate();  // secondStart is 0: the first tick measures one tick
    EXPECT_NEAR(tickRateRatio, 1 * 0.015f + 0.5f, 1e-6f);
    for (int second = 0; second < 12; second++) {
        for (int t = 0; t < 40; t++) {
            fakeNow += 25;
            measureTickRate();
            EXPECT_LE(tickRateRatio, 1.0f);
        }
    }
    // 40 ticks a second would give 0.6 + ratio / 2: the ratio is limited to 1.0.
    EXPECT_FLOAT_EQ(tickRateRatio, 1.0f);
    resetTickPacer();
    for (int second = 0; second < 12; second++) {
        for (int t = 0; t < 17; t++) {
            fakeNow += 60;
            measureTickRate();
        }
    }
    EXPECT_NEAR(tickRateRatio, 0.5f, 0.03f);  // half the nominal rate
}

// The real clock's sleep when its absolute-time call fails: clock_nanosleep
// returns the error number and leaves errno alone.
static int absoluteCalls = 0;
static int failingSleep(clockid_t, int, const timespec*, timespec*) {
    // A wrong errno must not make the sleep try again.
    errno = EINTR;
    // After many calls it gives way, so that a sleep that retries every error
    // is caught by the count instead of spinning for ever.
    return ++absoluteCalls > 200 ? 0 : EINVAL;
}
static int interruptedTwice(clockid_t clock, int flags, const timespec* until, timespec* left) {
    if (++absoluteCalls <= 2) return EINTR;
    return clock_nanosleep(clock, flags, until, left);
}

static int logLinesHolding(const char* text) {
    int found = 0;
    for (const LogEntry& line : logLines)
        if (strstr(line.text, text)) found++;
    return found;
}

class RealClockSleep : public ::testing::Test {
protected:
    void SetUp() override {
        absoluteCalls = 0;
        clearLogLines();
        forgetAbsoluteSleepFailure();
    }
    void TearDown() override {
        setAbsoluteSleepCall(nullptr);
        forgetAbsoluteSleepFailure();
    }
    static void clearLogLines() {
        for (LogEntry& line : logLines) line = LogEntry{};
    }
};

TEST_F(RealClockSleep, AnErrorOtherThanASignalSleepsRelativeTimeAndIsLoggedOnce) {
    setAbsoluteSleepCall(failingSleep);
    for (bool exact : {false, true}) {
        for (int round = 0; round < 2; round++) {
            absoluteCalls = 0;
            uint32_t deadline = clockMs() + 15;
            sleepUntilMs(deadline, exact);
            EXPECT_EQ(absoluteCalls, 1) << "exact " << exact;
            EXPECT_GE((int32_t)(clockMs() - deadline), exact ? 0 : -1) << "exact " << exact;
        }
    }
    EXPECT_EQ(logLinesHolding("clock: absolute sleep failed (Invalid argument)"), 1);
}

TEST_F(RealClockSleep, ASignalTriesTheSameDeadlineAgain) {
    setAbsoluteSleepCall(interruptedTwice);
    uint32_t deadline = clockMs() + 15;
    sleepUntilMs(deadline, false);
    EXPECT_EQ(absoluteCalls, 3);
    EXPECT_GE((int32_t)(clockMs() - deadline), 0);
    EXPECT_EQ(logLinesHolding("clock:"), 0);
}

// The microsecond sleep of the frames between ticks goes through the same
// absolute sleep, with the same handling of a signal and of a failure.
TEST_F(RealClockSleep, TheMicrosecondSleepHandlesSignalsAndFailuresAsTheMillisecondOne) {
    struct Case {
        AbsoluteSleepCall call;
        int calls;
        int failuresLogged;
    } cases[] = {{interruptedTwice, 3, 0}, {failingSleep, 1, 1}};
    for (const Case& c : cases) {
        absoluteCalls = 0;
        clearLogLines();
        forgetAbsoluteSleepFailure();
        setAbsoluteSleepCall(c.call);
        int64_t until = clockMicros() + 12500;
        sleepUntilMicros(until);
        EXPECT_EQ(absoluteCalls, c.calls);
        EXPECT_GE(clockMicros(), until);
        EXPECT_EQ(logLinesHolding("clock: absolute sleep failed"), c.failuresLogged);
    }
    // A time gone by is no sleep at all.
    absoluteCalls = 0;
    sleepUntilMicros(clockMicros() - 1000);
    EXPECT_EQ(absoluteCalls, 0);
}

// The two units are one clock: the millisecond is the microseconds' thousandth,
// and a millisecond deadline's microsecond is where clockMs() reaches it.
TEST_F(RealClockSleep, MillisecondsAndMicrosecondsAreOneClock) {
    for (int i = 0; i < 3; i++) {
        uint32_t before = clockMs();
        int64_t micros = clockMicros();
        uint32_t after = clockMs();
        uint32_t ms = (uint32_t)(micros / 1000);
        EXPECT_LE(ms - before, after - before);
        int64_t deadline = deadlineMicros(after + 7);
        EXPECT_EQ(deadline % 1000, 0);
        EXPECT_EQ((uint32_t)(deadline / 1000), after + 7);
        EXPECT_LE(deadline - micros, (int64_t)(after + 7 - before) * 1000);
        EXPECT_GT(deadline - micros, 6000);
    }
}

// A test's clock without microseconds counts them in whole thousands.
TEST_F(TickPacer, AClockWithoutMicrosecondsCountsWholeMilliseconds) {
    EXPECT_EQ(clockMicros(), (int64_t)fakeNow * 1000);
    EXPECT_EQ(deadlineMicros(fakeNow + 30), (int64_t)(fakeNow + 30) * 1000);
    sleepUntilMicros((int64_t)fakeNow * 1000 + 2500);
    EXPECT_EQ(fakeNow, 100003u) << "the sleep ends in the millisecond after its microsecond";
}
