#pragma once
// Pictures of the screen as PNG files.

// The frame drawn at that tick (frameCount) is written to path and the game
// then stops (running = 0). A negative tick cancels the request.
void requestScreenshotAtTick(int tick, const char* path);
// Writes the current 640 x 480 picture; false when the file cannot be written.
bool writeScreenshot(const char* path);
// The next frame drawn is also read into rgba (640 x 480, rows from the top,
// bytes R, G, B, A) before it goes to the window.
void capturePicture(unsigned char* rgba);
// Called by drawFrame after the picture is complete: the F10 key and the
// requested tick.
void takeScreenshots();
