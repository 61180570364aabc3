#include "window/window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/game_state.h"
#include "platform/text_input.h"

static SDL_Window* window = nullptr;
static SDL_GLContext glContext = nullptr;
static bool started = false;
static bool headlessPlatform = true;
static bool mouseCaptured = false;
static bool assumeForeground = false;
// SDL's relative motion since the last read, for a display without the raw counts.
static int mouseAccumX = 0, mouseAccumY = 0;
// Keys and buttons that went down since the last sample: a tap shorter than a
// tick still counts as down in the next sample.
static uint8_t tappedSinceSample[256];

constexpr int pictureWidth = 640;
constexpr int pictureHeight = 480;

static uint8_t virtualKeyOf(SDL_Scancode sc);

static bool noDisplay = false;

static bool setting(const char* name) {
    const char* value = getenv(name);
    return value && value[0];
}

// A driver that shows nothing to anybody; chosen on purpose (SDL_VIDEODRIVER)
// it is the user's business, picked by SDL for want of a display it is not.
static bool invisibleDriver(const char* driver) {
    if (setting("SDL_VIDEODRIVER")) return false;
    return !driver || strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0 ||
           strcmp(driver, "evdev") == 0;
}

bool platformStart(bool headless) {
    headlessPlatform = headless;
    noDisplay = false;
    if (headless) return true;
    // Nothing to connect to: asking SDL would only add its drivers' own
    // complaints to the one line the user needs.
    if (!setting("DISPLAY") && !setting("WAYLAND_DISPLAY") && !setting("SDL_VIDEODRIVER")) {
        noDisplay = true;
        return false;
    }
    // Relative mode by the X server's relative motion, never by warping the
    // cursor back to the centre: a warp loses what lies beyond the window's edge.
    SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_MODE_WARP, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0 ||
        invisibleDriver(SDL_GetCurrentVideoDriver())) {
        SDL_Quit();
        noDisplay = true;
        return false;
    }
    started = true;
    return true;
}

bool platformNoDisplay() { return noDisplay; }

void platformStop() {
    destroyMainWindow();
    if (started) SDL_Quit();
    started = false;
}

// Full screen on an X server with no window manager: SDL takes the window
// to be the display's size (or, back from full screen, its windowed size),
// but only a window manager would make it so, and the window keeps the size
// it had. Sized here by hand instead, so that the window is what SDL (and
// the picture drawn at its size) says.
static void fitWindowWithoutWindowManager() {
    if (!window) return;
    bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    ::Window root = DefaultRootWindow(display);
    // A window manager following the EWMH names its check window on the root.
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        int got = XGetWindowProperty(display, root, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                                     &data);
        if (data) XFree(data);
        if (got == Success && type == XA_WINDOW && count == 1) return;
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (w <= 0 || h <= 0) return;
    if (full)
        XMoveResizeWindow(display, info.info.x11.window, 0, 0, (unsigned)w, (unsigned)h);
    else
        XResizeWindow(display, info.info.x11.window, (unsigned)w, (unsigned)h);
    XSync(display, False);
}


// The mouse's own counts, read from the X server's raw motion events on a
// connection of our own. SDL's relative mode (without a warp: a warp clips a
// move at the window's edge) still hides and holds the cursor, but SDL drops
// a raw event that repeats the one before it in the same millisecond, which
// a fast small move does all the time; and its motion in window points would
// make the turn per count depend on the window's scale.
namespace {

struct RawPointer {
    int device;
    bool absolute[2];  // an absolute valuator (a tablet, a virtual machine's pointer) reports positions
    double last[2];
    bool seen[2];
};
constexpr int rawPointerMax = 8;

Display* rawDisplay = nullptr;
int rawOpcode = -1;
RawPointer rawPointers[rawPointerMax];
int rawPointerCount = 0;
// Counts not yet read, fractions included: a device reporting parts of a
// count keeps the remainder for the next read.
double rawPendingX = 0.0, rawPendingY = 0.0;

RawPointer* rawPointerOf(int device) {
    for (int i = 0; i < rawPointerCount; i++)
        if (rawPointers[i].device == device) return &rawPointers[i];
    RawPointer* p = &rawPointers[rawPointerCount < rawPointerMax ? rawPointerCount++ : rawPointerMax - 1];
    *p = RawPointer{device, {false, false}, {0.0, 0.0}, {false, false}};
    int n = 0;
    XIDeviceInfo* info = XIQueryDevice(rawDisplay, device, &n);
    for (int d = 0; info && d < n; d++)
        for (int c = 0; c < info[d].num_classes; c++) {
            if (info[d].classes[c]->type != XIValuatorClass) continue;
            const XIValuatorClassInfo* v = (const XIValuatorClassInfo*)info[d].classes[c];
            if (v->number == 0 || v->number == 1) p->absolute[v->number] = v->mode == XIModeAbsolute;
        }
    if (info) XIFreeDeviceInfo(info);
    return p;
}

void addRawMotion(const XIRawEvent* e) {
    RawPointer* p = rawPointerOf(e->sourceid);
    const double* value = e->raw_values;
    for (int axis = 0; axis < e->valuators.mask_len * 8; axis++) {
        if (!XIMaskIsSet(e->valuators.mask, axis)) continue;
        double v = *value++;
        if (axis > 1) continue;
        if (p->absolute[axis]) {
            double step = p->seen[axis] ? v - p->last[axis] : 0.0;
            p->last[axis] = v;
            p->seen[axis] = true;
            v = step;
        }
        (axis == 0 ? rawPendingX : rawPendingY) += v;
    }
}

// Takes every raw event waiting on the connection; motion counts only while
// the mouse steers the view in our window.
void drainRawMotion() {
    if (!rawDisplay) return;
    while (XPending(rawDisplay) > 0) {
        XEvent event;
        XNextEvent(rawDisplay, &event);
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != rawOpcode) continue;
        if (!XGetEventData(rawDisplay, cookie)) continue;
        if (cookie->evtype == XI_RawMotion && mouseCaptured) addRawMotion((const XIRawEvent*)cookie->data);
        XFreeEventData(rawDisplay, cookie);
    }
}

void openRawMotion() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    rawDisplay = XOpenDisplay(DisplayString(info.info.x11.display));
    if (!rawDisplay) return;
    // From 2.1 on the server sends raw events to every client that asks,
    // also while another (SDL, holding the pointer) has it grabbed.
    int event = 0, error = 0, major = 2, minor = 1;
    if (!XQueryExtension(rawDisplay, "XInputExtension", &rawOpcode, &event, &error) ||
        XIQueryVersion(rawDisplay, &major, &minor) != Success || major * 100 + minor < 201) {
        XCloseDisplay(rawDisplay);
        rawDisplay = nullptr;
        return;
    }
    unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(mask, XI_RawMotion);
    XIEventMask selection{XIAllMasterDevices, (int)sizeof mask, mask};
    XISelectEvents(rawDisplay, DefaultRootWindow(rawDisplay), &selection, 1);
    XSync(rawDisplay, False);
    rawPointerCount = 0;
    rawPendingX = rawPendingY = 0.0;
}

void closeRawMotion() {
    if (rawDisplay) XCloseDisplay(rawDisplay);
    rawDisplay = nullptr;
}

// Whole counts of what is pending, the fractions left behind.
void takeWholeCounts(double& pending, int* counts) {
    double whole = pending < 0.0 ? -floor(-pending) : floor(pending);
    if (whole > 1e9) whole = 1e9;
    if (whole < -1e9) whole = -1e9;
    *counts = (int)whole;
    pending -= whole;
}

}  // namespace

bool mouseCountsAreRaw() { return rawDisplay != nullptr; }

bool createMainWindow(bool fullScreen, int scale) {
    if (headlessPlatform) return false;
    if (scale < 1) scale = 1;
    if (scale > 8) scale = 8;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // No depth in the window: the renderer draws into framebuffers of its
    // own and copies the picture into the window, which a software
    // rasteriser does several times faster into a window without one.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = SDL_CreateWindow("Korvane", 0, 0, pictureWidth * scale,
                              pictureHeight * scale, flags);
    if (!window) return false;
    glContext = SDL_GL_CreateContext(window);
    if (!glContext) {
        SDL_DestroyWindow(window);
        window = nullptr;
        return false;
    }
    SDL_GL_SetSwapInterval(0);  // the frame pacing asks for the display's blank when it wants it
    SDL_RaiseWindow(window);
    fitWindowWithoutWindowManager();
    SDL_StartTextInput();
    openRawMotion();
    return true;
}

void setWindowFullScreen(bool on) {
    if (!window) return;
    SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    fitWindowWithoutWindowManager();
}

int largestFittingWindowScale() {
    if (!started) return 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    // A window manager's title bar and frame take this much above and beside the picture.
    constexpr int frameAllowance = 40;
    int byWidth = (usable.w - frameAllowance / 4) / pictureWidth;
    int byHeight = (usable.h - frameAllowance) / pictureHeight;
    int scale = byWidth < byHeight ? byWidth : byHeight;
    return scale < 1 ? 1 : (scale > 8 ? 8 : scale);
}

void setWindowScale(int scale) {
    if (!window) return;
    if (scale < 1) scale = 1;
    if (scale > 8) scale = 8;
    SDL_SetWindowSize(window, pictureWidth * scale, pictureHeight * scale);
}

void destroyMainWindow() {
    closeRawMotion();
    if (glContext) SDL_GL_DeleteContext(glContext);
    if (window) SDL_DestroyWindow(window);
    glContext = nullptr;
    window = nullptr;
}

bool mainWindowExists() { return window != nullptr; }
void* nativeWindow() { return window; }

static uint32_t eventsHandled = 0;

uint32_t windowEventCount() { return eventsHandled; }

bool waitForWindowEvent(int timeoutMs) {
    if (timeoutMs <= 0) return false;
    if (!window) {
        SDL_Delay((Uint32)timeoutMs);
        return false;
    }
    return SDL_WaitEventTimeout(nullptr, timeoutMs) == 1;
}

bool pumpWindowEvent() {
    if (!window) return false;
    SDL_Event e;
    if (!SDL_PollEvent(&e)) {
        // The raw connection's events pile up unless taken, captured or not.
        drainRawMotion();
        return false;
    }
    eventsHandled++;
    switch (e.type) {
    case SDL_QUIT:
        running = 0;
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) running = 0;
        break;
    case SDL_MOUSEMOTION:
        mouseAccumX += e.motion.xrel;
        mouseAccumY += e.motion.yrel;
        break;
    case SDL_KEYDOWN: {
        uint8_t vk = virtualKeyOf(e.key.keysym.scancode);
        if (vk) tappedSinceSample[vk] = 0x80;
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) tappedSinceSample[0x01] = 0x80;
        if (e.button.button == SDL_BUTTON_RIGHT) tappedSinceSample[0x02] = 0x80;
        if (e.button.button == SDL_BUTTON_MIDDLE) tappedSinceSample[0x04] = 0x80;
        break;
    case SDL_TEXTINPUT:
        pushTypedText(e.text.text);
        break;
    default:
        break;
    }
    return true;
}

bool isForegroundWindow() {
    if (!window) return false;
    Uint32 flags = SDL_GetWindowFlags(window);
    if (flags & SDL_WINDOW_MINIMIZED) return false;
    if (flags & SDL_WINDOW_INPUT_FOCUS) return true;
    return assumeForeground;
}

bool isWindowShown() {
    return window && !(SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED);
}

void setAssumeForeground(bool on) { assumeForeground = on; }

// Virtual-key code of each SDL scancode, by the key's position on a US layout.
static uint8_t virtualKeyOf(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return (uint8_t)(0x41 + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return (uint8_t)(0x31 + (sc - SDL_SCANCODE_1));
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return (uint8_t)(0x70 + (sc - SDL_SCANCODE_F1));
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return (uint8_t)(0x61 + (sc - SDL_SCANCODE_KP_1));
    switch (sc) {
    case SDL_SCANCODE_0: return 0x30;
    case SDL_SCANCODE_KP_0: return 0x60;
    case SDL_SCANCODE_BACKSPACE: return 0x08;
    case SDL_SCANCODE_TAB: return 0x09;
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return 0x0D;
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT: return 0x10;
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: return 0x11;
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: return 0x12;
    case SDL_SCANCODE_PAUSE: return 0x13;
    case SDL_SCANCODE_ESCAPE: return 0x1B;
    case SDL_SCANCODE_SPACE: return 0x20;
    case SDL_SCANCODE_PAGEUP: return 0x21;
    case SDL_SCANCODE_PAGEDOWN: return 0x22;
    case SDL_SCANCODE_END: return 0x23;
    case SDL_SCANCODE_HOME: return 0x24;
    case SDL_SCANCODE_LEFT: return 0x25;
    case SDL_SCANCODE_UP: return 0x26;
    case SDL_SCANCODE_RIGHT: return 0x27;
    case SDL_SCANCODE_DOWN: return 0x28;
    case SDL_SCANCODE_INSERT: return 0x2D;
    case SDL_SCANCODE_DELETE: return 0x2E;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x6A;
    case SDL_SCANCODE_KP_PLUS: return 0x6B;
    case SDL_SCANCODE_KP_MINUS: return 0x6D;
    case SDL_SCANCODE_KP_PERIOD: return 0x6E;
    case SDL_SCANCODE_KP_DIVIDE: return 0x6F;
    case SDL_SCANCODE_SEMICOLON: return 0xBA;
    case SDL_SCANCODE_EQUALS: return 0xBB;
    case SDL_SCANCODE_COMMA: return 0xBC;
    case SDL_SCANCODE_MINUS: return 0xBD;
    case SDL_SCANCODE_PERIOD: return 0xBE;
    case SDL_SCANCODE_SLASH: return 0xBF;
    case SDL_SCANCODE_GRAVE: return 0xC0;
    case SDL_SCANCODE_LEFTBRACKET: return 0xDB;
    case SDL_SCANCODE_BACKSLASH: return 0xDC;
    case SDL_SCANCODE_RIGHTBRACKET: return 0xDD;
    case SDL_SCANCODE_APOSTROPHE: return 0xDE;
    case SDL_SCANCODE_NONUSBACKSLASH: case SDL_SCANCODE_INTERNATIONAL1: return 0xE2;
    default: return 0;
    }
}

void readKeyboardState(uint8_t keys[256]) {
    memset(keys, 0, 256);
    if (!window) return;
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    for (int sc = 0; sc < count; sc++) {
        if (!state[sc]) continue;
        uint8_t vk = virtualKeyOf((SDL_Scancode)sc);
        if (vk) keys[vk] = 0x80;
    }
    Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    if (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) keys[0x01] = 0x80;
    if (buttons & SDL_BUTTON(SDL_BUTTON_RIGHT)) keys[0x02] = 0x80;
    if (buttons & SDL_BUTTON(SDL_BUTTON_MIDDLE)) keys[0x04] = 0x80;
    for (int vk = 0; vk < 256; vk++) keys[vk] |= tappedSinceSample[vk];
    memset(tappedSinceSample, 0, sizeof tappedSinceSample);
}

void drawableSize(int* width, int* height) {
    *width = pictureWidth;
    *height = pictureHeight;
    if (window) SDL_GL_GetDrawableSize(window, width, height);
}

void pictureViewport(int* x, int* y, int* width, int* height) {
    int w, h;
    drawableSize(&w, &h);
    // The whole drawable when it is 4:3 or wider (a wide display's full
    // screen: the 3D view wider, the HUD in its corners); a narrower one gets
    // the widest 4:3 picture, centred between bars above and below.
    int vw = w, vh = h;
    if ((int64_t)w * 3 < (int64_t)h * 4) vh = w * 3 / 4;
    *x = (w - vw) / 2;
    *y = (h - vh) / 2;
    *width = vw;
    *height = vh;
}

// Window coordinates (SDL's, in screen points) to 640 x 480 picture pixels:
// the picture's units are its height / 480, and on a picture wider than 4:3
// the 640 units of the screens stand in its middle.
static void windowToPicture(int wx, int wy, int* px, int* py) {
    int ww = pictureWidth, wh = pictureHeight;
    if (window) SDL_GetWindowSize(window, &ww, &wh);
    int dw, dh;
    drawableSize(&dw, &dh);
    float toDrawable = ww > 0 ? (float)dw / (float)ww : 1.0f;
    int vx, vy, vw, vh;
    pictureViewport(&vx, &vy, &vw, &vh);
    float perPixel = (float)pictureHeight / (float)(vh > 0 ? vh : 1);
    float margin = ((float)vw * perPixel - (float)pictureWidth) / 2;
    float fx = ((float)wx * toDrawable - (float)vx) * perPixel - margin;
    float fy = ((float)wy * toDrawable - (float)vy) * perPixel;
    *px = (int)fx;
    *py = (int)fy;
}

void readMouseMotion(int* dx, int* dy) {
    if (rawDisplay) {
        drainRawMotion();
        takeWholeCounts(rawPendingX, dx);
        takeWholeCounts(rawPendingY, dy);
    } else {
        *dx = mouseAccumX;
        *dy = mouseAccumY;
    }
    mouseAccumX = mouseAccumY = 0;
}

void peekMouseMotion(int* dx, int* dy) {
    if (rawDisplay) {
        drainRawMotion();
        double x = rawPendingX, y = rawPendingY;
        takeWholeCounts(x, dx);
        takeWholeCounts(y, dy);
    } else {
        *dx = mouseAccumX;
        *dy = mouseAccumY;
    }
}

void readCursorPosition(int* x, int* y) {
    int wx = 0, wy = 0;
    if (window) SDL_GetMouseState(&wx, &wy);
    windowToPicture(wx, wy, x, y);
}

void setMouseCaptured(bool captured) {
    if (!window || captured == mouseCaptured) return;
    // Motion from before the capture is the cursor's, not the view's.
    drainRawMotion();
    mouseCaptured = captured;
    SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE);
    mouseAccumX = mouseAccumY = 0;
    rawPendingX = rawPendingY = 0.0;
}

void centreMouseCursor() {
    drainRawMotion();
    mouseAccumX = mouseAccumY = 0;
    rawPendingX = rawPendingY = 0.0;
    if (!window || mouseCaptured) return;
    int ww = pictureWidth, wh = pictureHeight;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_WarpMouseInWindow(window, ww / 2, wh / 2);
}

void setCursorVisible(bool visible) {
    if (window) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

int displayRefreshRate() {
    SDL_DisplayMode mode;
    if (window && SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
    return 60;
}

bool setSwapWaitsForDisplay(bool on) { return window && SDL_GL_SetSwapInterval(on ? 1 : 0) == 0; }

void swapWindowBuffers() {
    if (window) SDL_GL_SwapWindow(window);
}
