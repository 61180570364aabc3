#pragma once
// Start-up, the main loop, one tick and the shutdown, in their fixed order.

bool startUp();
void runMainLoop();
void runTick();
void finishTick();
void returnToMissionSelect();
void shutDown();
// Set from a signal handler: ends the main loop after the current tick.
void requestStop();
