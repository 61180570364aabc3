/*
 * Reads the finished picture back from the renderer and passes it on. takeScreenshots serves three
 * requests each time it runs: a caller's buffer, a key press and a chosen tick. The last two go
 * through writeScreenshot and share one static buffer.
 */
#include "render/screenshot.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "common/game_state.h"
#include "common/input_state.h"
#include "common/png_file.h"
#include "render/device.h"

namespace {

int requestedTick = -1;
char requestedPath[256];
int shotNumber = 0;
unsigned char* captureTarget = nullptr;
uint8_t pictureBytes[pictureWidth * pictureHeight * 4];

// The game's key for a picture of the screen: free in every screen state.
constexpr uint8_t screenshotKey = VK_F10;

}  // namespace

void requestScreenshotAtTick(int tick, const char* path) {
    requestedTick = tick;
    snprintf(requestedPath, sizeof requestedPath, "%s", path ? path : "");
}

bool writeScreenshot(const char* path) {
    if (!rendererReady()) return false;
    readPicture(pictureBytes);
    // Makes the saved picture opaque, whatever alpha the drawing left behind.
    for (int i = 0; i < pictureWidth * pictureHeight; i++) pictureBytes[i * 4 + 3] = 255;
    return writePng(path, pictureBytes, pictureWidth, pictureHeight, 4);
}

// The buffer stays the caller's and must remain valid until takeScreenshots has filled it.
void capturePicture(unsigned char* rgba) { captureTarget = rgba; }

void takeScreenshots() {
    if (captureTarget != nullptr) {
        readPicture(captureTarget);
        captureTarget = nullptr;
    }
    if (keyPressed(screenshotKey)) {
        // Pictures of earlier runs stay: the next free number is taken.
        char name[32];
        do {
            // With shot0000.png and shot0001.png on disk this settles on shot0002.png, and the
            // next press starts looking from 3.
            snprintf(name, sizeof name, "shot%04d.png", shotNumber % 10000);
        } while (access(name, F_OK) == 0 && ++shotNumber < 10000);
        shotNumber++;
        if (!writeScreenshot(name)) fprintf(stderr, "screenshot: cannot write %s\n", name);
    }
    // A tick that has already gone by still fires, at the next frame drawn.
    if (requestedTick >= 0 && frameCount >= requestedTick) {
        if (!writeScreenshot(requestedPath)) fprintf(stderr, "screenshot: cannot write %s\n", requestedPath);
        requestedTick = -1;
        running = 0;
    }
}
