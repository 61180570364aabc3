/*
 * Keeps a fixed pool of flat marks in which life 0 means a free slot. Adding a mark takes the
 * first free slot and derives two in-plane axes from the normal; each update then drifts the mark,
 * counts down its delay and fades it, until alpha or life runs out and frees the slot.
 */
#include "fx/wall_marks.h"

#include "common/game_state.h"
#include "common/random.h"
#include "common/units.h"
#include "fx/effects.h"
#include "fx/sent_messages.h"

WallMark wallMarks[wallMarkCount];

void addWallMark(Vec3 p, const Vec3* drift, Vec3 n, float rotation, float size, float growth,
                 int alpha, int fading, int texture, int life, int delay) {
    WallMark* m = nullptr;
    for (WallMark& candidate : wallMarks)
        if (candidate.life == 0) {
            m = &candidate;
            break;
        }
    if (!m) return;
    // Sent only once a slot is found, so a dropped mark is not announced. The message carries
    // position and normal, not size, rotation or fade.
    if (netRole == RoleHost) sentMessages.wallMarkMade({.x = p.x, .y = p.y, .z = p.z, .dirX = n.x, .dirY = n.y, .dirZ = n.z});
    m->x = p.x;
    m->y = p.y;
    m->z = p.z;
    Vec3 d = drift ? *drift : vec3(0.0f, 0.0f, 0.0f);
    m->driftX = d.x;
    m->driftY = d.y;
    m->driftZ = d.z;
    // Any vector in the face plane will do as the first axis; a floor or ceiling
    // has no horizontal normal part to build it from.
    Vec3 axis = (n.x == 0.0f && n.z == 0.0f) ? vec3(0.0f, 0.0f, -n.y) : vec3(n.z, 0.0f, -n.x);
    normalize3(axis);
    rotateAboutAxis(axis, n, rotation);
    m->axis1 = axis;
    rotateAboutAxis(axis, n, quarterTurnSixPlaces);
    m->axis2 = axis;
    m->size = size;
    m->growth = growth;
    m->alpha = (uint8_t)alpha;
    m->fading = (int8_t)fading;
    m->texture = (uint8_t)texture;
    m->life = (int16_t)life;
    m->delay = (int16_t)delay;
}

void addBloodSplash(Vec3 p, Vec3 n, float size, int alpha, int delay) {
    // Drawn before the slot search, so the random sequence advances even when the pool is full.
    float rotation = (float)(gameRand() % 360);  // whole numbers taken as radians
    addWallMark(p, nullptr, n, rotation, size, 0.0f, alpha, -1, TexBlood, -1, delay);
}

void updateWallMarks() {
    for (WallMark& m : wallMarks) {
        if (m.life == 0) continue;
        // Life also runs during the delay, so a life shorter than the delay ends the mark before
        // it fades.
        if (m.life != -1) m.life -= 1;
        m.x += m.driftX;
        m.y += m.driftY;
        m.z += m.driftZ;
        if (m.delay > 0) {
            m.delay -= 1;
            continue;
        }
        m.size += m.growth;
        // Summed as int: alpha 3 with fading -5 gives -2 and frees the slot, where a byte would
        // wrap to 254.
        if ((int)m.alpha + (int)m.fading > 0)
            m.alpha = (uint8_t)(m.alpha + m.fading);
        else
            m.life = 0;
    }
}

void clearWallMarks() {
    for (WallMark& m : wallMarks) m = WallMark{};
}
