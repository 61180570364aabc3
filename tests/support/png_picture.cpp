/*
 * Decodes a PNG through libpng's simplified API; the format is set between its two calls because
 * the buffer size and the final read depend on it.
 */
#include "tests/support/png_picture.h"

#include <png.h>

bool readRgbPng(const std::filesystem::path& path, RgbPicture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    out.width = (int)image.width;
    out.height = (int)image.height;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}
