#pragma once
// A real X server for the tests that draw: an Xvfb started for this test
// program, or the one in DISPLAY when no Xvfb can be started.

// True when DISPLAY names a usable server afterwards.
bool ensureXDisplay();
// An Xvfb of this test program's own, whatever DISPLAY says: for tests that
// move the pointer or type, which must not meet other tests' windows.
bool startOwnXServer();
// The same with a screen of that size.
bool startOwnXServerOfSize(int width, int height);
// A window manager (matchbox, as small as they come, full screen by the
// book) on the server of our own; false when none can be started. Stopped
// with the server.
bool startWindowManager();
void stopOwnXServer();
