#pragma once
// Frames at the display's pace. In a match the picture is drawn as often as
// the display shows one (its refresh rate, or the max_fps setting), in the
// time the tick pacer would otherwise sleep: each frame shows the world at
// its moment between the last two ticks (render/between_ticks.h) and the own
// view turned by the mouse motion that has arrived since the last tick.
//
// A tick never draws nor waits for a frame. A frame has two parts on the
// main thread: its drawing, which gives the picture to the rasteriser, and
// its show (the swap), once the rasteriser has finished it. Each part is
// begun only when its expected time (from the recent frames) ends before
// the next tick is due, and the drawing's own wait for the rasteriser (the
// depth read of the scene) is cut short where it would not; between the
// parts the rasteriser works on its own threads, across a tick if it must,
// and the tick goes on meanwhile. A
// machine too slow for even that still gets a picture every frameOverdueMs
// (the pacer's balance makes the time up).
#include <cstdint>

// Frames are drawn between ticks: a match, a window that can be seen, no
// frame-skip setting, a renderer, and no screen that waits over it.
bool framesFollowTheDisplay();
// The end of a tick: the tables become the later picture to blend toward,
// and the clock of the fraction starts; ownView: the local human is steered
// by the mouse this tick, so a frame turns the view by what has come since.
void endTickForFrames(bool ownView);
// Draws and shows one frame now, at the moment between the ticks the clock says.
void drawFrameBetweenTicks();
// The pacer's wait work: frames until the deadline (clockMs) nears; a
// picture still held when frames no longer follow the display is shown
// once the rasteriser has finished it.
void drawFramesUntil(uint32_t deadline);
// True while a frame drawn between ticks is not shown and the rasteriser
// has not finished it: a picture begun now would wait for it.
bool frameStillRasterised();
// Draws every frame empty (the clear and the present): the frame
// benchmark's floor.
extern int32_t emptyFrames;

// Frames drawn and how many of them between ticks, since the start; the
// lowest tick rate ratio seen after the first seconds of a match.
extern int64_t framesDrawn;
extern int64_t framesBetweenTicks;
void reportFrames();

constexpr int32_t frameOverdueMs = 100;

// What the frames between ticks ask of the renderer and the display, a
// table so that the order of a wait's steps can be tried with a stand-in
// device on a test's clock.
struct FrameDevice {
    // Draws one frame, its show held until showPicture().
    void (*drawPicture)();
    // Waits at most waitMicros for the rasteriser; true when the held picture is finished.
    bool (*pictureDrawn)(int64_t waitMicros);
    void (*showPicture)();
    bool (*pictureHeld)();
    // The shortest time from one frame's start to the next.
    int64_t (*gapMicros)();
    // How long the last drawPicture waited for the rasteriser (cut short
    // at the limit the frames set; render/device.h).
    int64_t (*rasteriserWait)();
};
void setFrameDevice(const FrameDevice* device);  // nullptr: the renderer's
// The frames of one wait, without the question whether frames follow the display.
void runFramesUntil(uint32_t deadline);
// Forgets the frames' times (the expected costs, the last frame's start and show).
void resetFramePacing();
