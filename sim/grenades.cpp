/*
 * Flies thrown grenades from one fixed pool, where a non-zero active marks a slot in use. Each
 * tick updateGrenades moves the live ones through moveGrenade. On the host it also counts down the
 * fuse, announces the burst and hands the slot to explodeGrenade, which frees it.
 */
#include "sim/grenades.h"

#include <cmath>

#include "common/game_state.h"
#include "common/units.h"
#include "common/vector3.h"
#include "fx/sent_messages.h"
#include "fx/sound_calls.h"
#include "sim/health.h"
#include "world/collision.h"

Grenade grenades[grenadeCount];

void launchGrenade(Grenade& g, float x, float y, float z, float yaw, float pitch, float speed) {
    g.x = x;
    g.y = y;
    g.z = z;
    g.velX = sinf(yaw) * speed * cosf(pitch);
    g.velY = sinf(pitch) * speed;
    g.velZ = cosf(yaw) * speed * cosf(pitch);
}

int spawnGrenade(float x, float y, float z, float yaw, float pitch, float speed, int fuse,
                 int active) {
    // A reused slot keeps the old thrower and id until the caller overwrites them.
    for (int i = 0; i < grenadeCount; i++) {
        Grenade& g = grenades[i];
        if (g.active != 0) continue;
        launchGrenade(g, x, y, z, yaw, pitch, speed);
        g.drawYaw = yaw + halfTurnSixPlaces;
        g.fuse = (uint8_t)fuse;
        g.active = (uint8_t)active;
        return i;
    }
    return -1;
}

int findGrenade(int32_t id) {
    // explodeGrenade clears active but leaves the id, so the id alone could match a burst grenade.
    for (int i = 0; i < grenadeCount; i++)
        if (grenades[i].active != 0 && grenades[i].id == id) return i;
    return -1;
}

static void bounce(Grenade& g, Vec3 old, int face, bool heard) {
    Vec3 v = vec3(g.velX, g.velY, g.velZ);
    if (heard && length3(v) > 0.4f) soundCalls.playAt(g.x, g.y, g.z, SoundGrenadeBounce, 85);
    g.x = old.x;
    g.y = old.y;
    g.z = old.z;
    Vec3 n = faceNormal(face);
    Vec3 dir = v;
    normalize3(dir);
    float a = angleBetween(n, dir);
    // Head-on keeps 0.3 of the speed, a grazing hit 0.7.
    float k = 0.7f - (a - quarterTurnSixPlaces) * 0.6366199f * 0.4f;
    // A half turn about the normal and the minus sign below together mirror v in the face: on a
    // floor (1, -1, 0) turns to (-1, -1, 0) and leaves as (1, 1, 0) times k.
    rotateAboutAxis(v, n, halfTurnSixPlaces);
    g.velX = -k * v.x;
    g.velY = -k * v.y;
    g.velZ = -k * v.z;
}

void moveGrenade(Grenade& g, bool heard) {
    Vec3 old = vec3(g.x, g.y, g.z);
    g.x += g.velX;
    g.y += g.velY;
    g.z += g.velZ;
    int face = segmentNearestHit(old, vec3(g.x, g.y, g.z));
    if (face != -1) bounce(g, old, face, heard);
    g.velY -= 0.017f;
    g.velX *= 0.98f;
    g.velY *= 0.98f;
    g.velZ *= 0.98f;
}

void updateGrenades() {
    for (int i = 0; i < grenadeCount; i++) {
        Grenade& g = grenades[i];
        if (g.active == 0) continue;
        moveGrenade(g, true);
        // Clients keep a grenade flying until the host's burst message names it.
        if (netRole != RoleHost) continue;
        // Lowered before the test, so a fuse of 100 bursts on the 100th host update. The byte must
        // start at 1 to 255.
        g.fuse -= 1;
        if (g.fuse == 0) {
            sentMessages.grenadeBurst({.x = g.x, .y = g.y, .z = g.z, .grenadeId = g.id});
            explodeGrenade(i);
        }
    }
}

void clearGrenades() {
    for (Grenade& g : grenades) g = Grenade{};
}
