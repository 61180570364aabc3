#include "render/screenshot.h"

#include <unistd.h>

#include <cstdio>
#include <cstdint>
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
uint8_t pictureBytes[maxPictureWidth * maxPictureHeight * 4];
uint8_t shotBytes[pictureWidth * pictureHeight * 4];

// The game's key for a picture of the screen: free in every screen state.
constexpr uint8_t screenshotKey = VK_F10;

// The picture (width x height) at 640 x 480: each pixel the mean of the
// picture's pixels whose centres fall in it, the nearest one when none does
// (a picture smaller than its units); opaque.
void shrinkToUnits(const uint8_t* picture, int width, int height, uint8_t* out) {
    for (int y = 0; y < pictureHeight; y++) {
        int y1 = (int)(((int64_t)y * height * 2 + pictureHeight - 1) / (2 * pictureHeight));
        int y2 = (int)(((int64_t)(y + 1) * height * 2 + pictureHeight - 1) / (2 * pictureHeight));
        if (y2 <= y1) y2 = y1 + 1;
        if (y2 > height) y2 = height, y1 = y1 < height ? y1 : height - 1;
        for (int x = 0; x < pictureWidth; x++) {
            int x1 = (int)(((int64_t)x * width * 2 + pictureWidth - 1) / (2 * pictureWidth));
            int x2 = (int)(((int64_t)(x + 1) * width * 2 + pictureWidth - 1) / (2 * pictureWidth));
            if (x2 <= x1) x2 = x1 + 1;
            if (x2 > width) x2 = width, x1 = x1 < width ? x1 : width - 1;
            uint32_t sum[3] = {0, 0, 0}, n = 0;
            for (int sy = y1; sy < y2; sy++)
                for (int sx = x1; sx < x2; sx++, n++)
                    for (int c = 0; c < 3; c++) sum[c] += picture[((size_t)sy * width + sx) * 4 + c];
            uint8_t* o = out + ((size_t)y * pictureWidth + x) * 4;
            for (int c = 0; c < 3; c++) o[c] = (uint8_t)((sum[c] + n / 2) / n);
            o[3] = 255;
        }
    }
}

}  // namespace

void requestScreenshotAtTick(int tick, const char* path) {
    requestedTick = tick;
    snprintf(requestedPath, sizeof requestedPath, "%s", path ? path : "");
}

bool writeScreenshot(const char* path) {
    if (!rendererReady()) return false;
    int width = picturePixelWidth(), height = picturePixelHeight();
    readPicture(pictureBytes);
    shrinkToUnits(pictureBytes, width, height, shotBytes);
    return writePng(path, shotBytes, pictureWidth, pictureHeight, 4);
}

// The buffer stays the caller's and must remain valid until takeScreenshots has filled it.
void capturePicture(unsigned char* rgba) { captureTarget = rgba; }

// The key is read once a tick, and a tick may draw several frames: one
// picture a press.
static int32_t keyShotTick = -1;

static bool keyShotDue() { return keyPressed(screenshotKey) && keyShotTick != frameCount; }

bool screenshotWanted() {
    return captureTarget != nullptr || keyShotDue() || (requestedTick >= 0 && frameCount >= requestedTick);
}

void takeScreenshots() {
    if (captureTarget != nullptr) {
        readPicture(captureTarget);
        captureTarget = nullptr;
    }
    if (keyShotDue()) {
        keyShotTick = frameCount;
        // Pictures of earlier runs stay: the next free number is taken.
        char name[32];
        do {
            snprintf(name, sizeof name, "shot%04d.png", shotNumber % 10000);
        } while (access(name, F_OK) == 0 && ++shotNumber < 10000);
        shotNumber++;
        if (!writeScreenshot(name)) fprintf(stderr, "screenshot: cannot write %s\n", name);
    }
    if (requestedTick >= 0 && frameCount >= requestedTick) {
        if (!writeScreenshot(requestedPath)) fprintf(stderr, "screenshot: cannot write %s\n", requestedPath);
        requestedTick = -1;
        running = 0;
    }
}
