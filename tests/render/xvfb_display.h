#pragma once
// A real X server for the tests that draw: the one in DISPLAY when it
// answers, otherwise an Xvfb started for this test program.

// True when DISPLAY names a usable server afterwards.
bool ensureXDisplay();
void stopOwnXServer();
