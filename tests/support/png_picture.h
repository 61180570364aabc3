#pragma once
// The PNG pictures the real programs write (--screenshot, the mission maps),
// read back for a test to look at.
#include <cstdint>
#include <filesystem>
#include <vector>

struct RgbPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // rows from the top, three bytes a pixel
};

// Reads the file as 8-bit RGB; false when it is missing or no PNG.
bool readRgbPng(const std::filesystem::path& path, RgbPicture& out);
