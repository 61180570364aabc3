#pragma once
// The camera: follows a human or flies free.
#include <cstdint>

#include "common/camera_place.h"

// 1: the follow camera sits at the eyes; 0: it orbits behind the human.
extern int32_t firstPersonView;
// The orbit's angles relative to the followed human's yaw and pitch.
extern float orbitYaw, orbitPitch;

// Places the camera for localSlot: at its eyes, or orbiting behind it and
// pulled in by any wall between.
void followCamera();
// Places the camera at the eyes of the human in slot, looking where he
// looks: the view of a player watched by one who is out of the match.
void eyeCamera(int32_t slot);
// Flies the camera with the movement keys and the mouse, through walls.
void freeCamera();
// Mission start: camera at the origin, angles 0, first-person view.
void resetCameras();
