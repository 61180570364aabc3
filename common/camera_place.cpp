/*
 * Storage for the shared camera pose, zero until something places it.
 */
#include "common/camera_place.h"

float cameraX, cameraY, cameraZ;
float cameraYaw, cameraPitch;
