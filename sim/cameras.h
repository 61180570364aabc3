#pragma once
// The camera: follows a human or flies free.

extern float cameraX, cameraY, cameraZ;  // position, world units
extern float cameraYaw, cameraPitch;      // radians

void followCamera();
void freeCamera();
