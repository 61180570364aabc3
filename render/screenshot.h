#pragma once
// Pictures of the screen as PNG files.

// The frame drawn at that tick (frameCount) is written to path and the game
// then stops (running = 0). A negative tick cancels the request.
void requestScreenshotAtTick(int tick, const char* path);
// Writes the current picture at 640 x 480, its own units, whatever the
// window's size (each pixel the mean of the picture's pixels whose centres
// fall in it); false when the file cannot be written.
bool writeScreenshot(const char* path);
// The next frame drawn is also read into rgba at the picture's own size
// (picturePixelWidth x picturePixelHeight, rows from the top, bytes R, G, B,
// A) before it goes to the window.
void capturePicture(unsigned char* rgba);
// True when the next frame drawn is to be written or read (a capture, the
// requested tick reached).
bool screenshotWanted();
// Called by drawFrame after the picture is complete: the F10 key and the
// requested tick.
void takeScreenshots();
