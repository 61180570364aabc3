#pragma once
// The model files of the game's model table, built from boxes and cylinders.

// Writes every .x file under dataDir; returns the number of files that failed.
int writeAllModels(const char* dataDir);
