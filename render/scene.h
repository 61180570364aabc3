#pragma once
#include "sim/cameras.h"
// The 3D scene of a running mission, seen from the camera.
#include <cstdint>

// 1 while the camera sits at the eyes of the followed human (owned by the
// cameras; a weak stand-in lives here until they define it).

// View from the camera variables of sim/cameras.h.
void setCameraView();
// Sky, level, humans, grenades, bullets, weapons on the floor, articles,
// wall marks and effects; ends with fog off in screen space.
void drawScene();
// The level's vertex buffer, made at mission start from block_geometry.h.
void releaseLevelBuffer();
