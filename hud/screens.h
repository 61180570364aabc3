#pragma once
// The 2D screens: waiting, the mission menu, and the HUD over a match.

// The ten log lines, oldest first, at (x, y) and 18 pixels apart.
void drawMessageLog(float x, float y);
// The newest n lines, the newest at the bottom.
void drawRecentMessages(float x, float y, int n);
void drawScoreboard(float x, float y);
// By gameState; called between the camera set-up and the end of the frame.
// A frame changes nothing: what moves on the screens moves with the ticks.
void drawScreen();

// The fades (the match's stateCounter, the menu's savedScroll) step once a
// tick, at its start, so that a fade lasts as long at any frame rate.
void advanceScreenFades();
// The end of a tick: a hit the local human took in it (its hitDirection, set
// back to none here) lights the red flash in every frame until the next tick.
void latchHitFlash();
extern bool hitFlashOn;

// What the screens draw from the rooms above the renderer; app fills the
// table in at start-up (app/room_hooks.cpp), and until then it draws nothing.
struct ScreenHooks {
    // Drawn over every screen, after its own 2D drawing: app's options screen.
    void (*drawOverScreens)();
};
extern ScreenHooks screenHooks;
// The table as it is before start-up: nothing is drawn over the screens.
extern const ScreenHooks noScreenHooks;
