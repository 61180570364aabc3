#include "app/tick_pacer.h"

#include "app/front_end.h"
#include "app/tick_timing.h"
#include "common/input_state.h"
#include "common/units.h"
#include "platform/clock.h"

uint32_t lastTickTime = 0;
int32_t tickBalance = 0;
int32_t ticksThisSecond = 0;
uint32_t secondStart = 0;
int32_t exactTickPhase = 1;
int32_t screenIdle = 0;
void (*tickWaitWork)(uint32_t deadline) = nullptr;

void resetTickPacer() {
    lastTickTime = 0;
    tickBalance = 0;
    ticksThisSecond = 0;
    secondStart = 0;
    tickRateRatio = 1.0f;
}

void paceTick() {
    tickWorkEnds();
    uint32_t now = clockMs();
    int32_t remaining = (int32_t)(lastTickTime + (uint32_t)tickMs - now);
    if (remaining > 0) {
        if (tickBalance + remaining < tickMs) {
            tickBalance += remaining;  // bank the spare time and go on at once
        } else {
            // Sleep to the deadline itself rather than spinning its last
            // milliseconds, so that an idle program does not burn a core. A
            // late wake-up stays within the deadline's millisecond, so the
            // period and the balance are the same either way.
            if (tickWaitWork && !screenIdle) tickWaitWork(lastTickTime + (uint32_t)tickMs);
            if (screenIdle)
                frontEnd.waitIdle(lastTickTime + (uint32_t)tickMs);
            else
                sleepUntilMs(lastTickTime + (uint32_t)tickMs, exactTickPhase != 0);
        }
    } else if (lastTickTime != 0) {
        tickBalance += remaining;
        if (tickBalance < -tickMs) tickBalance = -tickMs;
    }
    lastTickTime = clockMs();
    tickWorkBegins();
}

void measureTickRate() {
    ticksThisSecond += 1;
    uint32_t now = clockMs();
    if (now >= secondStart + 1000u) {
        int32_t n = ticksThisSecond;
        ticksThisSecond = 0;
        secondStart = now;
        float ratio = (float)n * 0.015f + tickRateRatio * 0.5f;
        tickRateRatio = ratio > 1.0f ? 1.0f : ratio;
    }
}
