/*
 * Keeps sprites in a fixed pool where a life of zero marks a free slot. spawnEffect fills a slot,
 * updateEffects advances the live ones and frees those that end, and sortEffects lists slot
 * numbers in effectOrder for the current camera. That list is a snapshot, so it needs rebuilding
 * after slots or the camera change.
 */
#include "fx/effects.h"

#include "common/camera_place.h"

Effect effects[effectCount];
int32_t effectOrder[effectCount];

void spawnEffect(float x, float y, float z, float angle, float size, int darkness, int alpha,
                 float velX, float velY, float velZ, float spin, float gravity, float growth,
                 int darkening, int fading, int life, int texture) {
    for (Effect& e : effects) {
        if (e.life != 0) continue;
        e.x = x;
        e.y = y;
        e.z = z;
        e.angle = angle;
        e.size = size;
        e.darkness = (uint8_t)darkness;
        e.alpha = (uint8_t)alpha;
        e.velX = velX;
        e.velY = velY;
        e.velZ = velZ;
        e.spin = spin;
        e.gravity = gravity;
        e.growth = growth;
        e.darkening = (int8_t)darkening;
        e.fading = (int8_t)fading;
        // Stored in 8 bits: 256 would become 0 and leave the slot free.
        e.life = (uint8_t)life;
        e.texture = (uint8_t)texture;
        return;
    }
}

void updateEffects() {
    for (Effect& e : effects) {
        if (e.life == 0) continue;
        // Ending on the step that would fade it out keeps the 8-bit alpha from wrapping
        // back to opaque.
        if ((int)e.alpha + (int)e.fading <= 0) e.life = 1;
        e.x += e.velX;
        e.y += e.velY;
        e.z += e.velZ;
        e.angle += e.spin;
        // Gravity comes after the move, so it first shows in the position one tick later.
        e.velY += e.gravity;
        e.size += e.growth;
        e.darkness = (uint8_t)(e.darkness + e.darkening);
        e.alpha = (uint8_t)(e.alpha + e.fading);
        if (e.life != 255) e.life -= 1;
    }
}

void sortEffects() {
    float depth[effectCount];
    for (int i = 0; i < effectCount; i++) {
        const Effect& e = effects[i];
        if (e.life == 0) {
            depth[i] = -1.0f;
            continue;
        }
        Vec3 v = vec3(e.x - cameraX, e.y - cameraY, e.z - cameraZ);
        rotateToView(v, -cameraYaw, -cameraPitch, 0.0f);
        depth[i] = v.z == v.z ? v.z : -1.0f;  // a NaN position is never drawn
    }
    int listed = 0;
    while (listed < effectCount) {
        int best = 0;
        // The strict comparison lets the lower slot win when depths are equal.
        for (int i = 1; i < effectCount; i++)
            if (depth[i] > depth[best]) best = i;
        // The greatest remaining depth is negative, so nothing drawable is left.
        if (!(depth[best] >= 0.0f)) {
            effectOrder[listed] = -1;
            return;
        }
        effectOrder[listed++] = best;
        depth[best] = -1.0f;
    }
}

void clearEffects() {
    for (Effect& e : effects) e = Effect{};
    // Empties the draw list at once, without waiting for the next sort.
    effectOrder[0] = -1;
}
