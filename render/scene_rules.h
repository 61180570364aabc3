#pragma once
// The rules of the scene that need no device: the legs' pose of a frame and
// the fog of a sky.
#include <cstdint>

// Model slot of the legs for an animation frame (0 standing, 1..12 running,
// 13..20 walking); frames outside the table stand.
int legPoseModel(int animFrame);

// Fog colour of a sky number; numbers without a colour of their own give black.
uint32_t skyFogColour(int sky);
