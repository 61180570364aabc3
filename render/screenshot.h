#pragma once
// Writing the current picture to a PNG file.

// Writes the picture drawn at tick `tick` to path, then ends the run.
void requestScreenshotAtTick(int tick, const char* path);
