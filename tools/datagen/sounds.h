#pragma once
// The fourteen sound files, synthesised as 16-bit mono PCM WAV.

constexpr int soundRate = 22050;  // samples per second

// Writes every sound under dataDir; returns the number of files that failed.
int writeAllSounds(const char* dataDir);
