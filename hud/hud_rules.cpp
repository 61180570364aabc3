/*
 * Works out HUD colours, words, text widths, log rows and wall probes from the arguments, with
 * only the probes consulting the level. Both log layouts walk a ring of ten entries, one forward
 * from the write position, the other backward from the entry before it.
 */
#include "hud/hud_rules.h"

#include <cstring>

#include "common/units.h"
#include "render/transforms.h"
#include "world/collision.h"

uint32_t healthColour(int health) {
    if (health >= 100) return 0xFF00FF00u;
    // Red rises as health falls while green stays full: health 75 gives 25 * 5.1, cut to 127, so
    // 0xFF7FFF00.
    if (health >= 50) return 0xFF00FF00u | ((uint32_t)(int)((float)(100 - health) * 5.1f) << 16);
    if (health > 0) return 0xFFFF0000u | ((uint32_t)(int)((float)health * 5.1f) << 8);
    return 0xFFFF0000u;
}

const char* healthWord(int health, bool deadOrDying) {
    if (health >= 80) return "FINE";
    if (health >= 40) return "CAUTION";
    // The flag counts only below 40, so a dying human with more health still reads CAUTION or
    // FINE.
    return deadOrDying ? "DEAD" : "DANGER";
}

int crosshairSpread(int moveSpread, int spreadMin, int recoilSpread) { return moveSpread - spreadMin + recoilSpread; }

float logGlyphWidth(float x, int length) {
    if (length <= 0) return 14.0f;
    // At x = 5, 50 characters get 12.7 each, while 40 would get 15.875 and are held to 14.
    float w = (640.0f - x) / (float)length;
    return w > 14.0f ? 14.0f : w;
}

void layoutMessageLog(int writePos, float y, LogRow rows[10]) {
    int entry = writePos >= 0 && writePos < 10 ? writePos : 0;
    for (int k = 0; k < 10; k++) {
        rows[k].entry = entry;
        rows[k].y = y + 18.0f * (float)k;
        entry = entry == 9 ? 0 : entry + 1;
    }
}

int layoutRecentMessages(int writePos, float y, int n, LogRow rows[10], float* chatRowY) {
    if (n > 10) n = 10;
    if (n < 0) n = 0;
    int pos = writePos >= 0 && writePos < 10 ? writePos : 0;
    int entry = pos == 0 ? 9 : pos - 1;
    // With y = 28 and n = 4 the newest row is at 82 and the chat row at 100; with n = 0 the chat
    // row is y itself.
    float bottom = y + 18.0f * (float)n - 18.0f;
    for (int k = 0; k < n; k++) {
        rows[k].entry = entry;
        rows[k].y = bottom - 18.0f * (float)k;
        entry = entry == 0 ? 9 : entry - 1;
    }
    if (chatRowY) *chatRowY = bottom + 18.0f;
    return n;
}

uint8_t wallGuardSides(float eyeX, float eyeY, float eyeZ, float yaw, float pitch) {
    const float offAxis = 25.0f * kPi / 180.0f;  // 25 degrees
    const float reach = 0.12f;                           // world units from the eye
    struct Probe {
        float pitch, yaw;
        uint8_t side;
    } probes[4] = {
        {pitch + offAxis, yaw, GuardUp},
        {pitch - offAxis, yaw, GuardDown},
        {pitch, yaw - offAxis, GuardLeft},
        {pitch, yaw + offAxis, GuardRight},
    };
    uint8_t sides = 0;
    for (const Probe& p : probes) {
        // Only the end point is tested, so a block lying wholly between eye and point goes
        // unnoticed.
        Vec3 d = turnByPitchYaw(Vec3{0, 0, reach}, p.pitch, p.yaw);
        if (pointInBlocks(eyeX + d.x, eyeY + d.y, eyeZ + d.z)) sides |= p.side;
    }
    return sides;
}
