#pragma once
// The 2D screens: waiting, the mission menu, and the HUD over a match.

// The ten log lines, oldest first, at (x, y) and 18 pixels apart.
void drawMessageLog(float x, float y);
// The newest n lines, the newest at the bottom.
void drawRecentMessages(float x, float y, int n);
void drawScoreboard(float x, float y);
// By gameState; called between the camera set-up and the end of the frame.
void drawScreen();

// What the screens draw from the rooms above the renderer; app fills the
// table in at start-up (app/room_hooks.cpp), and until then it draws nothing.
struct ScreenHooks {
    // Drawn over every screen, after its own 2D drawing: app's options screen.
    void (*drawOverScreens)();
};
extern ScreenHooks screenHooks;
// The table as it is before start-up: nothing is drawn over the screens.
extern const ScreenHooks noScreenHooks;
