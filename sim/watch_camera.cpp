#include "sim/watch_camera.h"

#include "common/camera_place.h"
#include "common/vector3.h"
#include "sim/cameras.h"
#include "sim/human.h"
#include "sim/humans.h"

int32_t watchedSlot = -1;
int32_t watchingFree = 0;

int32_t nextWatchableSlot(int32_t after, int32_t team) {
    if (!validHumanSlot(after)) after = humanCount - 1;
    for (int32_t k = 1; k <= humanCount; k++) {
        int32_t slot = (after + k) % humanCount;
        const Human& h = humans[slot];
        if (humanAlive(h) && (team < 0 || h.team == team)) return slot;
    }
    return -1;
}

void watchSlot(int32_t slot) {
    watchedSlot = validHumanSlot(slot) ? slot : -1;
    watchingFree = watchedSlot < 0;
}

// Whom the free camera took over from: the one watched again after it.
static int32_t watchedBeforeFree = -1;
// How far behind the watched one's eyes the free camera starts.
static constexpr float freeStartBack = 1.4f;

void watchStep(bool next, bool toggleFree, int32_t team, bool autoFollow) {
    if (toggleFree) {
        if (watchingFree) {
            watchingFree = 0;
            watchedSlot = watchedBeforeFree;
        } else {
            watchedBeforeFree = watchedSlot;
            // The free camera starts a step behind the eyes it sat at, so
            // that it shows the one it watched rather than his inside.
            if (validHumanSlot(watchedSlot)) {
                Vec3 view = directionFromAngles(cameraYaw, cameraPitch);
                cameraX -= freeStartBack * view.x;
                cameraY -= freeStartBack * view.y;
                cameraZ -= freeStartBack * view.z;
            }
            watchSlot(-1);
            return;
        }
    }
    // In the free camera the fire key flies faster and steps nowhere.
    if (watchingFree) {
        watchedSlot = -1;
        return;
    }
    // The one watched is seen through his fall; once he lies dead (or his
    // slot was emptied) the next living team-mate is taken.
    bool stillThere = humanIsAliveOrDying(watchedSlot);
    if (next || (!stillThere && (autoFollow || watchedSlot >= 0))) {
        int32_t found = nextWatchableSlot(watchedSlot, team);
        if (found >= 0 || !stillThere) watchedSlot = found;
    }
}

void placeWatchCamera() {
    if (validHumanSlot(watchedSlot))
        eyeCamera(watchedSlot);
    else
        freeCamera();
}

void resetWatching() {
    watchedSlot = -1;
    watchedBeforeFree = -1;
    watchingFree = 0;
}
