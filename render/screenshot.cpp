#include "render/screenshot.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "common/game_state.h"
#include "common/input_state.h"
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

bool writePng(const char* path, const unsigned char* rgba, int width, int height) {
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    // The picture is opaque; alpha is left out.
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < height; y++) png_write_row(png, (png_bytep)(rgba + (size_t)y * width * 4));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return fclose(f) == 0;
}

bool writeScreenshot(const char* path) {
    if (!rendererReady()) return false;
    readPicture(pictureBytes);
    for (int i = 0; i < pictureWidth * pictureHeight; i++) pictureBytes[i * 4 + 3] = 255;
    return writePng(path, pictureBytes, pictureWidth, pictureHeight);
}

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
