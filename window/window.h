#pragma once
// The one game window, its events, the keyboard and the mouse.
#include <cstdint>

// Starts the platform; headless runs create no window and touch no display.
// False also when no display answers (no X or Wayland server to show a
// window on, only an off-screen driver nobody would see): platformNoDisplay()
// then tells that apart from other failures.
bool platformStart(bool headless);
bool platformNoDisplay();
void platformStop();

// The window titled "Korvane" with a 640 x 480 client area that cannot be
// resized; full screen fills the desktop at its own shape (see
// pictureViewport); scale > 1 multiplies the windowed size.
bool createMainWindow(bool fullScreen, int scale);
void destroyMainWindow();
// Switches the window between full screen and windowed, and sets the
// windowed size to 640 x 480 times scale (1..8), while the game runs.
void setWindowFullScreen(bool on);
// The largest windowed scale (1..8) whose window, its title bar allowed
// for, fits the first display's usable area; 1 when nothing is known.
int largestFittingWindowScale();
void setWindowScale(int scale);
bool mainWindowExists();

// Removes and handles one waiting window event; false when none was waiting.
bool pumpWindowEvent();
// Window events handled since the start: a screen that waits is drawn again
// after any of them.
uint32_t windowEventCount();
// Blocks until a window event waits to be handled or timeoutMs have passed
// (a plain sleep without a window); true when one waits.
bool waitForWindowEvent(int timeoutMs);
bool isForegroundWindow();
// The window exists and is not minimised: its picture can be seen.
bool isWindowShown();
// Treats the window as the foreground window even without input focus (a
// screenshot run on an X server without a window manager never gets focus).
void setAssumeForeground(bool on);

// Fills the 256-byte virtual-key state (0x80 = down) from the keyboard and mouse.
void readKeyboardState(uint8_t keys[256]);
// The mouse's own counts since the last call while it is captured, whole
// counts (a part of one waits for the next call), the same whatever the
// window's size or scale: from the X server's raw motion where it has it,
// else SDL's relative motion.
void readMouseMotion(int* dx, int* dy);
// The whole counts readMouseMotion would give now, without taking them: what
// a frame drawn before the next tick turns the view by.
void peekMouseMotion(int* dx, int* dy);
// True when the counts come from the X server's raw motion.
bool mouseCountsAreRaw();
// The cursor in 640 x 480 client coordinates.
void readCursorPosition(int* x, int* y);
// Relative mode hides and holds the cursor so the view can turn without
// limit; the cursor is never warped.
void setMouseCaptured(bool captured);
void setCursorVisible(bool visible);
// Puts the cursor on the picture's centre and forgets the motion so far.
void centreMouseCursor();

// Where the picture lands in the window's drawable, in drawable pixels: all
// of it when it is 4:3 or wider, else the widest 4:3 part, centred.
void pictureViewport(int* x, int* y, int* width, int* height);
void drawableSize(int* width, int* height);
void swapWindowBuffers();
// The refresh rate of the display the window is on, in Hz; 60 when it says none.
int displayRefreshRate();
// Asks for the swap to wait for the display's vertical blank (on) or not;
// false when the driver refuses.
bool setSwapWaitsForDisplay(bool on);
// The SDL window (an SDL_Window*) for the renderer and the dialog; null when headless.
void* nativeWindow();
