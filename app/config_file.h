#pragma once
// Reading config.dat into the configuration image.

// Reads up to 47 bytes of path into configImage; the rest stays 0 and the
// name always ends at the last byte. Shows "config data open failed" and
// returns false when the file cannot be opened.
bool readConfig(const char* path);
