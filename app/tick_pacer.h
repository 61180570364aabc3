#pragma once
// Keeps the tick at 30 ms, letting late ticks be made up by early ones within
// a 30 ms debt, and measures the achieved rate.
#include <cstdint>

extern uint32_t lastTickTime;    // ms of the last tick's end, 0 at start
extern int32_t tickBalance;      // ms of spare time banked, never below -30
extern int32_t ticksThisSecond;
extern uint32_t secondStart;
// 1 (the default) where the tick's phase is seen: the wait ends on the
// deadline, spinning its last stretch. 0 where nobody watches the picture (a
// run without a window): the wait is one sleep and may end a little late.
extern int32_t exactTickPhase;

// 1 while nothing moves on the screen (a screen that waits): the wait is a
// block on the next window event, handled as it comes, until the deadline,
// and never spins.
extern int32_t screenIdle;

// Work for the time the pacer would otherwise sleep (the frames drawn between
// ticks): called with the deadline of the next tick when the pacer is about
// to wait for it, and must return before it; what is left is slept as
// before. Null: nothing.
extern void (*tickWaitWork)(uint32_t deadline);

void paceTick();
void measureTickRate();
void resetTickPacer();
