#pragma once
// Small data files written by the tests themselves.
#include <string>

// An uncompressed 32-bit DDS of the given size, every texel argb.
void writeSolidDds(const std::string& path, int width, int height, unsigned argb);
// The same with texels of their own, rows from the top.
void writeDds(const std::string& path, int width, int height, const unsigned* argb);
// A text .x box from (x0, y0, z0) to (x1, y1, z1), faces turned outward.
void writeBoxModel(const std::string& path, float x0, float y0, float z0, float x1, float y1, float z1);
// Makes directories up to the file's own.
void makeParentDirectories(const std::string& path);
