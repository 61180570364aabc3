#pragma once
// The start of each replay test that drives the game's client in-process: a
// running client that is not headless and does not echo its log lines, on the
// test clock at 1000 ms, with an empty log and no connection.
#include "chat/message_log.h"
#include "common/game_state.h"
#include "common/message_log.h"
#include "net/transport.h"
#include "platform/clock.h"
#include "tests/replay/test_clock.h"

inline void startFreshClient() {
    setClockSource(&testClockSource);
    testNow = 1000;
    headlessRun = 0;
    running = 1;
    logEcho = 0;
    clearLog();
    resetNetwork();
    resetConnection(0);
}
