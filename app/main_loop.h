#pragma once
// Start-up, the main loop, one tick and the shutdown, in their fixed order.
#include <cstdint>

bool startUp();
void runMainLoop();
void runTick();
// The world's part of a tick in a match: wall marks, humans, the other
// players' humans, the client's report, grenades, bullets, weapons lying in
// the level, articles, and on the host deaths and the wipe-out test.
void runWorldSteps();
// A playback that jumped back plays the ticks up to one before its moment,
// each with its effects, network step and world step, as the ticks of
// playing on would have.
void catchUpPlayback();
void finishTick();
void shutDown();
// Set from a signal handler: ends the main loop after the current tick.
void requestStop();
// Safe in a signal handler (SIGUSR1): the host drains as "quit after-match" does.
void requestClosing();
// 1 when the main loop ended because a windowed player's connection ended:
// the game goes back to the network dialog.
extern int32_t backToDialog;
