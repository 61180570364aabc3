/*
 * Places the camera in one of three ways: following the local human, looking through the eyes of a
 * given one, or flying freely by mouse and keys. The first two set the camera's angles and then
 * let placeByEyes derive the position from them, so the angles must come first. The free camera
 * instead adds to the angles and position already there, carrying on from wherever the last view
 * left them.
 */
#include "sim/cameras.h"

#include <cmath>

#include "common/config_image.h"
#include "common/input_state.h"
#include "common/game_state.h"
#include "common/units.h"
#include "common/vector3.h"
#include "sim/human.h"
#include "world/collision.h"

int32_t firstPersonView;
float orbitYaw, orbitPitch;
// The view mode followCamera last ran with; a difference from firstPersonView sets the orbit back
// to its start.
static int32_t lastViewMode;

static constexpr float degree = 0.017453289f;
static constexpr float orbitStep = 0.034906577f;  // 2 degrees per tick

// Numeric keypad virtual keys that turn the orbit.
static constexpr uint8_t keyPad4 = 0x64, keyPad5 = 0x65, keyPad6 = 0x66, keyPad8 = 0x68;

void resetCameras() {
    cameraX = cameraY = cameraZ = 0.0f;
    cameraYaw = cameraPitch = 0.0f;
    firstPersonView = 1;
}

// The camera goes to the human's eyes moved by v, turned by the camera's
// angles; a face between the eyes and that point stops it there.
static void placeByEyes(const Human& h, Vec3 v) {
    rotateToWorld(v, 0.0f, cameraPitch, cameraYaw);
    Vec3 eye = vec3(h.x, h.y + eyeHeight, h.z);
    Vec3 wanted = add3(eye, v);
    Vec3 hit;
    // -1 means no face was met.
    Vec3 at = segmentNearestHit(eye, wanted, &hit) != -1 ? hit : wanted;
    cameraX = at.x;
    cameraY = at.y;
    cameraZ = at.z;
}

void followCamera() {
    if (!validHumanSlot(localSlot)) return;
    const Human& h = humans[localSlot];
    if (firstPersonView != lastViewMode) {
        lastViewMode = firstPersonView;
        orbitYaw = 0.0f;
        orbitPitch = firstPersonView == 1 ? 0.0f : -0.34906578f;  // 20 degrees from above
    }
    // The orbit turns only in third person and while the human lives; after death it keeps its
    // last angles.
    if (h.state != Dead && firstPersonView == 0) {
        if (keyDown(keyPad4)) orbitYaw += orbitStep;
        if (keyDown(keyPad6)) orbitYaw -= orbitStep;
        if (keyDown(keyPad8)) orbitPitch -= orbitStep;
        if (keyDown(keyPad5)) orbitPitch += orbitStep;
    }
    Vec3 v;
    if (firstPersonView == 1) {
        cameraYaw = orbitYaw + h.yaw;
        cameraPitch = orbitPitch + h.pitch;
        // A hair's breadth in front of the eyes, along the view.
        v = vec3(0.0f, 0.0f, 0.01f);
    } else {
        // The orbit eases after a turning human instead of swinging with it.
        cameraYaw = 0.8f * cameraYaw + 0.2f * (orbitYaw + h.yaw);
        cameraPitch = 0.8f * cameraPitch + 0.2f * (orbitPitch + h.pitch);
        v = vec3(0.0f, 0.3f, -1.4f);
    }
    placeByEyes(h, v);
}

void eyeCamera(int32_t slot) {
    if (!validHumanSlot(slot)) return;
    const Human& h = humans[slot];
    cameraYaw = h.yaw;
    cameraPitch = h.pitch;
    placeByEyes(h, vec3(0.0f, 0.0f, 0.01f));
}

static bool boundKeyDown(int field) {
    // A field of 0 counts as no key and is never looked up.
    uint8_t vk = boundKey(field);
    return vk != 0 && keyDown(vk);
}

static void flyAlong(float amount, Vec3 d) {
    cameraX += amount * d.x;
    cameraY += amount * d.y;
    cameraZ += amount * d.z;
}

void freeCamera() {
    cameraYaw -= (float)mouseDeltaX * mouseScale * degree;
    cameraPitch += (float)mouseDeltaY * mouseScale * degree;
    float f = boundKeyDown(CfgFire) ? 2.0f : 1.0f;
    // Taken after the mouse has turned the camera, so flight follows this tick's view.
    Vec3 view = directionFromAngles(cameraYaw, cameraPitch);
    // Forward and backward follow the view up and down as well, while strafing stays level. Both
    // held together still creep ahead, by 0.16 - 0.1 = 0.06 a tick.
    if (boundKeyDown(CfgForward)) flyAlong(f * 0.16f, view);
    if (boundKeyDown(CfgBackward)) flyAlong(-f * 0.1f, view);
    if (boundKeyDown(CfgStrafeLeft))
        flyAlong(f * 0.12f, vec3(sinf(cameraYaw - quarterTurnSixPlaces), 0.0f, cosf(cameraYaw - quarterTurnSixPlaces)));
    if (boundKeyDown(CfgStrafeRight))
        flyAlong(f * 0.12f, vec3(sinf(cameraYaw + quarterTurnSixPlaces), 0.0f, cosf(cameraYaw + quarterTurnSixPlaces)));
}
