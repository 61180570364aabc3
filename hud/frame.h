#pragma once
// One frame of the game: the renderer's picture with the screen of the
// game state drawn into it.

// Draws one frame of the current screen state.
void drawFrame();
