#pragma once
// The options screen drawn over whatever screen is below it.

// Draws it when it is open; after the screen's own 2D drawing.
void drawOptionsScreen();
