#pragma once
// Frames at the display's pace. In a match the picture is drawn as often as
// the display shows one (its refresh rate, or the max_fps setting), in the
// time the tick pacer would otherwise sleep: each frame shows the world at
// its moment between the last two ticks (render/between_ticks.h) and the own
// view turned by the mouse motion that has arrived since the last tick. A
// frame is begun only when it can end before the next tick is due, so that
// no frame delays a tick; a machine too slow for that still gets a picture
// every frameOverdueMs (the pacer's balance makes the time up).
#include <cstdint>

// Frames are drawn between ticks: a match, a window that can be seen, no
// frame-skip setting, a renderer, and no screen that waits over it.
bool framesFollowTheDisplay();
// The end of a tick: the tables become the later picture to blend toward,
// and the clock of the fraction starts; ownView: the local human is steered
// by the mouse this tick, so a frame turns the view by what has come since.
void endTickForFrames(bool ownView);
// True when no frame has been drawn for frameOverdueMs.
bool frameOverdue();
// Draws one frame now, at the moment between the ticks the clock says.
void drawFrameBetweenTicks();
// The pacer's wait work: frames until the deadline (clockMs) nears.
void drawFramesUntil(uint32_t deadline);
// Draws every frame empty (the clear and the present): the frame
// benchmark's floor.
extern int32_t emptyFrames;

// Frames drawn and how many of them between ticks, since the start; the
// lowest tick rate ratio seen after the first seconds of a match.
extern int64_t framesDrawn;
extern int64_t framesBetweenTicks;
void reportFrames();

constexpr int32_t frameOverdueMs = 100;
