#pragma once
// Keeps the tick at 30 ms, letting late ticks be made up by early ones within
// a 30 ms debt, and measures the achieved rate.
#include <cstdint>

extern uint32_t lastTickTime;    // ms of the last tick's end, 0 at start
extern int32_t tickBalance;      // ms of spare time banked, never below -30
extern int32_t ticksThisSecond;
extern uint32_t secondStart;

void paceTick();
void measureTickRate();
void resetTickPacer();
