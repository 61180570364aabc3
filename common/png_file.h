#pragma once
// Writing 8-bit PNG pictures (screenshots, mission maps).

// Rows from the top; channels 3 (R, G, B) or 4 (R, G, B, A: the alpha is left
// out, the picture is written as RGB). False when the file cannot be written.
bool writePng(const char* path, const unsigned char* pixels, int width, int height, int channels);
