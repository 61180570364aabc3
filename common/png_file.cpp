/*
 * Writes a pixel buffer as an RGB PNG through libpng, one row at a time, and reports success only
 * when closing the file succeeds too.
 */
#include "common/png_file.h"

#include <png.h>

#include <cstdio>

bool writePng(const char* path, const unsigned char* pixels, int width, int height, int channels) {
    if (pixels == nullptr || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return false;
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, so a failure in the calls below ends
    // in this cleanup branch.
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
    // Makes libpng skip the fourth byte of each pixel.
    if (channels == 4) png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int y = 0; y < height; y++) png_write_row(png, (png_bytep)(pixels + (size_t)y * width * channels));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return fclose(f) == 0;
}
