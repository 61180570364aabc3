#pragma once
// The texture files of the data tree, painted from noise and simple shapes.

// Writes every texture under dataDir and the level textures into levelDir;
// returns the number of files that failed.
int writeAllTextures(const char* dataDir, const char* levelDir);
