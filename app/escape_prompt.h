#pragma once
// Escape asks before it acts: the first press puts the question in the
// message log, a second press within three seconds does what Escape does.
#include <cstdint>

constexpr int32_t escapeConfirmTicks = 100;  // 3 s of 30 ms ticks

// The question the first press asks in the present situation (the host's
// match, the host's menu, everything else).
const char* escapeQuestion();
// Escape went down at tick `now`: true when this press confirms the one
// asked before, within escapeConfirmTicks and about the same thing; false
// when it only asked (the question is then in the log).
bool escapeConfirmed(int32_t now);
// Forgets a pending question (a new run, a test).
void forgetEscapeQuestion();
