#pragma once
// The client's running totals in ./score.txt.
#include <cstdint>

// Adds the own session entry's score, kills and deaths to ./score.txt.
void writeScoreFile();

// Adds the given numbers to the totals in the file at path and rewrites it
// whole. Returns false when the new file could not be written; the old one is
// then left as it was.
bool addToScoreFile(const char* path, int32_t score, int32_t kills, int32_t deaths);
