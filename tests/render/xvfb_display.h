#pragma once
// A real X server for the tests that draw: an Xvfb started for this test
// program, or the one in DISPLAY when no Xvfb can be started.

// True when DISPLAY names a usable server afterwards.
bool ensureXDisplay();
// An Xvfb of this test program's own, whatever DISPLAY says: for tests that
// move the pointer or type, which must not meet other tests' windows.
bool startOwnXServer();
void stopOwnXServer();
