#include "sim/position_history.h"

PastPositions positionHistory[historyLength];
int32_t historyNewest = 0;
int32_t historyFilled = 0;

void clearPositionHistory() {
    for (PastPositions& p : positionHistory) p = PastPositions{};
    historyNewest = 0;
    historyFilled = 0;
}

void recordPositions() {
    historyNewest = (historyNewest + 1) % historyLength;
    if (historyFilled < historyLength) historyFilled += 1;
    PastPositions& p = positionHistory[historyNewest];
    for (int32_t h = 0; h < humanCount; h++) {
        const Human& s = humans[h];
        p.x[h] = s.x;
        p.y[h] = s.y;
        p.z[h] = s.z;
        p.present[h] = humanAlive(s) ? 1 : 0;
    }
}

// The entry `back` ticks before the newest; back is within 0..historyFilled-1.
static const PastPositions& entryBack(int32_t back) {
    return positionHistory[(historyNewest - back + historyLength) % historyLength];
}

bool pastPosition(int32_t h, float ticksAgo, Vec3* at) {
    if (!validHumanSlot(h) || !(ticksAgo >= 0.0f)) return false;
    if (ticksAgo > (float)(historyLength - 1)) return false;
    int32_t later = (int32_t)ticksAgo;  // truncation: the entry at or after the moment
    float part = ticksAgo - (float)later;
    if (later >= historyFilled) return false;
    const PastPositions& a = entryBack(later);
    if (!a.present[h]) return false;
    Vec3 p = vec3(a.x[h], a.y[h], a.z[h]);
    if (part > 0.0f && later + 1 < historyFilled) {
        const PastPositions& b = entryBack(later + 1);
        // A human that appeared in between is taken from the first tick it was there.
        if (b.present[h])
            p = add3(p, scale3(sub3(vec3(b.x[h], b.y[h], b.z[h]), p), part));
    } else if (part > 0.0f) {
        return false;
    }
    *at = p;
    return true;
}

float clampRewind(float ticks) {
    if (!(ticks > 0.0f)) return 0.0f;
    return ticks > rewindLimitTicks ? rewindLimitTicks : ticks;
}
