#pragma once
// What the X server in DISPLAY shows: a rectangle of its root window, read
// back as the screen holds it, so that a window that stopped drawing shows
// whatever was there before.
#include <cstdint>
#include <string>
#include <vector>

struct ScreenGrab {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // rows from the top, three bytes a pixel
    void at(int x, int y, int* r, int* g, int* b) const {
        const uint8_t* p = &rgb[((size_t)y * width + x) * 3];
        *r = p[0];
        *g = p[1];
        *b = p[2];
    }
};

// False when the display cannot be opened or read.
bool grabScreen(int x, int y, int width, int height, ScreenGrab& out);
// How many pixels differ between two grabs of one size.
int differingPixels(const ScreenGrab& a, const ScreenGrab& b);
// The window id (decimal) of the visible window of process pid with the
// given title, "" when none is mapped yet.
std::string findWindowOf(int pid, const std::string& title);
// Maps a small window of the test's own beside the game's (from x 700) and
// gives it the input focus, so that the game's window is in the background;
// releaseFocusWindow() closes it.
bool takeFocusAway();
void releaseFocusWindow();
// The window id xdotool reports as having the input focus.
std::string focusedWindow();
