#include "render/between_ticks.h"

#include <cmath>
#include <cstring>

#include "common/camera_place.h"
#include "fx/effects.h"
#include "sim/bullets.h"
#include "sim/grenades.h"
#include "sim/human.h"

namespace {

// What a frame draws from: the tables and the camera.
struct TickPicture {
    Human humans[humanCount];
    Bullet bullets[bulletCount];
    Grenade grenades[grenadeCount];
    Effect effects[effectCount];
    float cameraX, cameraY, cameraZ, cameraYaw, cameraPitch;
};

TickPicture earlier, later, saved;
int keptTicks = 0;  // 0, 1 or 2 (both kept)
bool blending = false;

// Farther than this in one tick is a jump (a spawn, a slot used anew), not a move.
constexpr float humanJump = 1.5f;
constexpr float cameraJump = 3.0f;
constexpr float pitchLimit = 1.2217302f;  // the movement rules' 70 degrees
constexpr float halfTurn = 3.14159265f;

void takePicture(TickPicture& p) {
    memcpy(p.humans, humans, sizeof p.humans);
    memcpy(p.bullets, bullets, sizeof p.bullets);
    memcpy(p.grenades, grenades, sizeof p.grenades);
    memcpy(p.effects, effects, sizeof p.effects);
    p.cameraX = cameraX;
    p.cameraY = cameraY;
    p.cameraZ = cameraZ;
    p.cameraYaw = cameraYaw;
    p.cameraPitch = cameraPitch;
}

void putPicture(const TickPicture& p) {
    memcpy(humans, p.humans, sizeof p.humans);
    memcpy(bullets, p.bullets, sizeof p.bullets);
    memcpy(grenades, p.grenades, sizeof p.grenades);
    memcpy(effects, p.effects, sizeof p.effects);
    cameraX = p.cameraX;
    cameraY = p.cameraY;
    cameraZ = p.cameraZ;
    cameraYaw = p.cameraYaw;
    cameraPitch = p.cameraPitch;
}

float mix(float a, float b, float f) { return a + (b - a) * f; }

// An angle's blend; none across a wrap or a turn of half a circle in one tick.
float mixAngle(float a, float b, float f) { return fabsf(b - a) < halfTurn ? mix(a, b, f) : b; }

float distance2(float ax, float ay, float az, float bx, float by, float bz) {
    float dx = bx - ax, dy = by - ay, dz = bz - az;
    return dx * dx + dy * dy + dz * dz;
}

void mixPosition(float& x, float& y, float& z, float ax, float ay, float az, float f) {
    x = mix(ax, x, f);
    y = mix(ay, y, f);
    z = mix(az, z, f);
}

void blendHumans(float f) {
    for (int i = 0; i < humanCount; i++) {
        const Human& a = earlier.humans[i];
        Human& h = humans[i];
        if (a.state == Empty || h.state == Empty) continue;
        if (distance2(a.x, a.y, a.z, h.x, h.y, h.z) > humanJump * humanJump) continue;
        mixPosition(h.x, h.y, h.z, a.x, a.y, a.z, f);
        h.yaw = mixAngle(a.yaw, h.yaw, f);
        h.pitch = mixAngle(a.pitch, h.pitch, f);
        h.bodyYaw = mixAngle(a.bodyYaw, h.bodyYaw, f);
        h.deathTilt = mix(a.deathTilt, h.deathTilt, f);
        h.armAngle = mix(a.armAngle, h.armAngle, f);
    }
}

// A bullet or a grenade is the same one in both ticks when its id is.
void blendProjectiles(float f) {
    for (int i = 0; i < bulletCount; i++) {
        const Bullet& a = earlier.bullets[i];
        Bullet& b = bullets[i];
        if (a.life == 0 || b.life == 0 || a.id != b.id) continue;
        mixPosition(b.x, b.y, b.z, a.x, a.y, a.z, f);
    }
    for (int i = 0; i < grenadeCount; i++) {
        const Grenade& a = earlier.grenades[i];
        Grenade& g = grenades[i];
        if (!a.active || !g.active || a.id != g.id) continue;
        mixPosition(g.x, g.y, g.z, a.x, a.y, a.z, f);
        g.drawYaw = mixAngle(a.drawYaw, g.drawYaw, f);
    }
}

// An effect has no id: it is the same one when it is of the same texture and
// went about as far as its speed takes it.
void blendEffects(float f) {
    for (int i = 0; i < effectCount; i++) {
        const Effect& a = earlier.effects[i];
        Effect& e = effects[i];
        if (a.life == 0 || e.life == 0 || a.texture != e.texture) continue;
        float speed2 = a.velX * a.velX + a.velY * a.velY + a.velZ * a.velZ;
        float reach = sqrtf(speed2) * 2.0f + 0.05f;
        if (distance2(a.x, a.y, a.z, e.x, e.y, e.z) > reach * reach) continue;
        mixPosition(e.x, e.y, e.z, a.x, a.y, a.z, f);
        e.size = mix(a.size, e.size, f);
        e.angle = mix(a.angle, e.angle, f);
    }
}

void blendCamera(float f) {
    if (distance2(earlier.cameraX, earlier.cameraY, earlier.cameraZ, cameraX, cameraY, cameraZ) >
        cameraJump * cameraJump)
        return;
    mixPosition(cameraX, cameraY, cameraZ, earlier.cameraX, earlier.cameraY, earlier.cameraZ, f);
    cameraYaw = mixAngle(earlier.cameraYaw, cameraYaw, f);
    cameraPitch = mixAngle(earlier.cameraPitch, cameraPitch, f);
}

float limitPitch(float p) { return p > pitchLimit ? pitchLimit : (p < -pitchLimit ? -pitchLimit : p); }

}  // namespace

void keepTickPicture() {
    if (keptTicks > 0) earlier = later;
    takePicture(later);
    if (keptTicks < 2) keptTicks++;
}

void forgetTickPicture() { keptTicks = 0; }

bool tickPictureKept() { return keptTicks == 2; }

void beginBlendedPicture(float fraction, float extraYaw, float extraPitch, bool ownView, int ownSlot) {
    if (blending) endBlendedPicture();
    takePicture(saved);
    blending = true;
    if (!(fraction >= 0.0f)) fraction = 0.0f;
    if (fraction > 1.0f) fraction = 1.0f;
    if (keptTicks == 2) {
        blendHumans(fraction);
        blendProjectiles(fraction);
        blendEffects(fraction);
        // The mouse's turn is the later tick's angle and what came since: not blended.
        float yaw = cameraYaw, pitch = cameraPitch;
        blendCamera(fraction);
        if (ownView) {
            cameraYaw = yaw;
            cameraPitch = pitch;
        }
    }
    if (!ownView) return;
    cameraYaw += extraYaw;
    cameraPitch = limitPitch(cameraPitch + extraPitch);
    if (validHumanSlot(ownSlot) && humans[ownSlot].state != Empty) {
        Human& h = humans[ownSlot];
        h.yaw = saved.humans[ownSlot].yaw + extraYaw;
        h.pitch = limitPitch(saved.humans[ownSlot].pitch + extraPitch);
    }
}

void endBlendedPicture() {
    if (!blending) return;
    putPicture(saved);
    blending = false;
}
