#include "sim/movement_bounds.h"

#include <cmath>
#include <cstring>

#include "common/units.h"
#include "sim/movement.h"
#include "world/collision.h"
#include "world/standing_floors.h"

MovementBound movementBounds[humanCount];

namespace {

constexpr float nothingBelow = -1.0e9f;
// A body stands on a floor a little below its reported feet (the wire
// truncates toward zero) and reaches 0.3 to its sides (its side probes).
constexpr float footReach = 0.3f;
constexpr float floorSlack = 0.15f;
// Climbing a ledge while in the air over the four reports the ground is
// remembered for.
constexpr float climbInRing = climbPerTick * ticksPerReport * 4;
// A body is up in the air when its feet are this far above the floor.
constexpr float airborneHeight = 0.3f;
// How far under the feet the rules look for what they stand on.
constexpr float standingDepth = 0.05f;
// How far under the floor it stood over a report may put the feet.
constexpr float underFloorDepth = 1.0f;
// The wire's truncation: a coordinate arrives up to this much nearer zero.
constexpr float wireCut = 0.02f;

float highestTopBelow(float x, float z, float limit) {
    SolidSpan spans[8];
    int n = solidSpansAt(x, z, spans, 8);
    float best = nothingBelow;
    for (int i = 0; i < n; i++)
        if (spans[i].top <= limit && spans[i].top > best) best = spans[i].top;
    return best;
}

// Whether the point is inside a block wherever, within the wire's
// truncation, the client's value lay.
bool solidForAnyCut(float x, float y, float z) {
    float sx = x < 0 ? -wireCut : wireCut, sy = y < 0 ? -wireCut : wireCut, sz = z < 0 ? -wireCut : wireCut;
    for (int k = 0; k < 8; k++) {
        if (!pointInBlocks(x + (k & 1 ? sx : 0.0f), y + (k & 2 ? sy : 0.0f), z + (k & 4 ? sz : 0.0f))) return false;
    }
    return true;
}

// Whether a body with its feet at (x, y, z) can have come down through an
// opening from the height `from`: the column its body stands in, wherever
// within the wire's cut it lay, free of solids from the waist up to there.
bool openColumnUp(float x, float y, float z, float from) {
    float sx = x < 0 ? -wireCut : wireCut, sz = z < 0 ? -wireCut : wireCut;
    for (int k = 0; k < 4; k++) {
        float cx = x + (k & 1 ? sx : 0.0f), cz = z + (k & 2 ? sz : 0.0f);
        if (!segmentBlocked(Vec3{cx, y + 0.5f, cz}, Vec3{cx, from + 0.5f, cz})) return true;
    }
    return false;
}

// Whether the feet rest on a solid, as the rules have a body stand: a point
// just under them inside a block, wherever within the wire's cut they lay.
// The floor's spans can miss it where the cut puts the feet on the side of
// a block that stands on that floor, as in a corner between two.
bool feetRest(float x, float y, float z) {
    float sx = x < 0 ? -wireCut : wireCut, sz = z < 0 ? -wireCut : wireCut;
    for (int k = 0; k < 4; k++)
        if (pointInBlocks(x + (k & 1 ? sx : 0.0f), y - standingDepth, z + (k & 2 ? sz : 0.0f))) return true;
    return false;
}

// Where the movement rules' ledge may hold the feet up: a solid at their
// height, its top at most a step above them, within the ledge's reach. The
// rules look ahead of the feet along the tick's move, and a move they put
// back leaves the feet where the tick began: a move's length farther.
bool ledgeBeside(float x, float y, float z) {
    const float reaches[3] = {ledgeAhead * 0.5f, ledgeAhead, ledgeAhead + runPerTick};
    const int directions = 16;
    for (float r : reaches) {
        for (int k = 0; k < directions; k++) {
            float a = (float)k * (2.0f * kPi / (float)directions);
            SolidSpan spans[8];
            int n = solidSpansAt(x + r * sinf(a), z + r * cosf(a), spans, 8);
            for (int i = 0; i < n; i++)
                if (spans[i].bottom <= y + wireCut && spans[i].top >= y - wireCut &&
                    spans[i].top <= y + ledgeStep + wireCut)
                    return true;
        }
    }
    return false;
}

}  // namespace

float floorBelow(float x, float y, float z) {
    float limit = y + floorSlack;
    float best = highestTopBelow(x, z, limit);
    const float offsets[4][2] = {{footReach, 0}, {-footReach, 0}, {0, footReach}, {0, -footReach}};
    for (const auto& o : offsets) {
        float top = highestTopBelow(x + o[0], z + o[1], limit);
        if (top > best) best = top;
    }
    return best;
}

void takeMovementBounds(int slot) {
    if (!validHumanSlot(slot)) return;
    const Human& h = humans[slot];
    MovementBound& m = movementBounds[slot];
    memset(&m, 0, sizeof m);
    m.x = h.x;
    m.y = h.y;
    m.z = h.z;
    float ground = floorBelow(h.x, h.y, h.z);
    m.floor = ground;
    // Placed in the air by the mission, it may only fall from there.
    if (ground < h.y - jumpRise) ground = h.y;
    for (float& g : m.ground) g = ground;
    m.bounded = 1;
}

void clearMovementBounds() { memset(movementBounds, 0, sizeof movementBounds); }

MoveVerdict judgeReport(int slot, float x, float y, float z, float* figure) {
    MovementBound& m = movementBounds[slot];
    m.pending += 1;
    *figure = 0;
    float dx = x - m.x, dz = z - m.z;
    float reach = reportReach * (float)m.pending;
    float moved = sqrtf(dx * dx + dz * dz);
    if (!(moved <= reach)) {
        *figure = moved;
        return MoveTooFar;
    }
    float under = floorBelow(x, y, z);
    float ground = under;
    for (float g : m.ground)
        if (g > ground) ground = g;
    // Rising, it must have had ground under it within a jump; coming down
    // (over an opening too, with no ground at all) is always possible.
    bool rising = !(y <= m.y + 0.05f);
    float reference = ground > nothingBelow ? ground : m.y;
    if (rising && !(y <= reference + jumpRise + climbInRing + 0.1f)) {
        *figure = y - reference;
        return MoveTooHigh;
    }
    bool aloft = y > under + airborneHeight && y > m.y - 0.05f && !feetRest(x, y, z) && !ledgeBeside(x, y, z);
    // Over higher ground than at the last report: hopping up stairs or a
    // slope, landing between two reports. Such a report does not count
    // toward hovering, nor does it end the count: a body that goes to and
    // fro over one step's edge comes back down over the lower side.
    bool climbing = under > m.floor + 0.05f;
    if (aloft && !climbing && m.hovering >= hoverReports) {
        *figure = y - (under > nothingBelow ? under : y);
        return MoveHovering;
    }
    if (solidForAnyCut(x, y + 0.9f, z) && solidForAnyCut(x, y + 1.3f, z)) {
        *figure = y;
        return MoveInBlock;
    }
    // Below the floor it stood over: only through an opening. Pressed into
    // a corner, the feet probe may put a body part of the way into a floor
    // for a tick; half the body under it is more than the rules do. A body
    // moves across and then falls, so the way down is the column it is in
    // now: a straight line from the last report grazes the edge it fell
    // past, and the wire's cut may put a body that fell close beside a side
    // just inside it.
    if (y < m.floor - underFloorDepth && !openColumnUp(x, y, z, m.y)) {
        *figure = m.floor - y;
        return MoveUnderFloor;
    }
    if (!aloft) m.hovering = 0;
    else if (!climbing) m.hovering += 1;
    m.x = x;
    m.y = y;
    m.z = z;
    m.floor = under;
    m.ground[m.groundRing] = under;
    m.groundRing = (m.groundRing + 1) % 4;
    m.pending = 0;
    return MoveAllowed;
}
