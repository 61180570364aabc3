/*
 * Reads pixels back from the X server and asks about or moves the input focus. Window ids come
 * from the first line that an xdotool command prints. grabScreen opens and closes a display
 * connection of its own, while takeFocusAway keeps one in thiefDisplay, because its window lasts
 * only as long as that connection.
 */
#include "tests/support/screen_grab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

bool grabScreen(int x, int y, int width, int height, ScreenGrab& out) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, (unsigned)width, (unsigned)height,
                              AllPlanes, ZPixmap);
    bool ok = image != nullptr;
    if (ok) {
        out.width = width;
        out.height = height;
        out.rgb.assign((size_t)width * height * 3, 0);
        for (int py = 0; py < height; py++) {
            for (int px = 0; px < width; px++) {
                unsigned long pixel = XGetPixel(image, px, py);
                uint8_t* p = &out.rgb[((size_t)py * width + px) * 3];
                // The shifts fit a pixel with red in bits 16 to 23, green in 8 to 15 and blue in 0
                // to 7: 0x123456 gives 0x12, 0x34, 0x56.
                p[0] = (uint8_t)((pixel & image->red_mask) >> 16);
                p[1] = (uint8_t)((pixel & image->green_mask) >> 8);
                p[2] = (uint8_t)(pixel & image->blue_mask);
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return ok;
}

int differingPixels(const ScreenGrab& a, const ScreenGrab& b) {
    // -1 keeps grabs of different sizes apart from equal ones, which give 0.
    if (a.rgb.size() != b.rgb.size()) return -1;
    int n = 0;
    for (size_t i = 0; i + 2 < a.rgb.size(); i += 3)
        if (a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2]) n++;
    return n;
}

static std::string firstLineOf(const std::string& command) {
    std::string line;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return line;
    char buffer[64];
    if (fgets(buffer, sizeof buffer, p)) line = buffer;
    pclose(p);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

std::string findWindowOf(int pid, const std::string& title) {
    // --all: xdotool otherwise takes a window of the process or one with the name.
    return firstLineOf("timeout 10 xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name '" +
                       title + "' 2>/dev/null");
}

std::string focusedWindow() { return firstLineOf("timeout 10 xdotool getwindowfocus 2>/dev/null"); }

static Display* thiefDisplay = nullptr;

bool takeFocusAway() {
    if (!thiefDisplay) thiefDisplay = XOpenDisplay(nullptr);
    if (!thiefDisplay) return false;
    Window root = DefaultRootWindow(thiefDisplay);
    Window w = XCreateSimpleWindow(thiefDisplay, root, 700, 0, 64, 64, 0, 0, 0);
    XStoreName(thiefDisplay, w, "focus thief");
    XMapRaised(thiefDisplay, w);
    XSync(thiefDisplay, False);
    // Focus can only go to a viewable window: wait until the map is done.
    for (int i = 0; i < 100; i++) {
        // Up to 100 looks 10 ms apart give the window about a second to appear.
        XWindowAttributes a;
        XGetWindowAttributes(thiefDisplay, w, &a);
        if (a.map_state == IsViewable) break;
        usleep(10000);
    }
    XSetInputFocus(thiefDisplay, w, RevertToParent, CurrentTime);
    XSync(thiefDisplay, False);
    return true;
}

void releaseFocusWindow() {
    // Closing the connection makes the server destroy the window. The null pointer lets
    // takeFocusAway open a new one and makes a second release harmless.
    if (thiefDisplay) XCloseDisplay(thiefDisplay);
    thiefDisplay = nullptr;
}
