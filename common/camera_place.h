#pragma once
// Where the camera stands and where it looks. The simulation places it
// (sim/cameras.h); the scene, the sounds and the effects' drawing order are
// taken from it.

extern float cameraX, cameraY, cameraZ;  // position, world units
extern float cameraYaw, cameraPitch;      // radians
