/*
 * Moves one human through a tick of walking, colliding and falling. moveLocalHuman turns the view,
 * adds the push of the gait, corrects the result against blocks, applies gravity or a landing, and
 * undoes a move that comes out implausible. The steps share the human's velocity and stepCooldown
 * and rely on their order: level travel comes before the wall probes, the fall after them. The
 * position at the start of the tick is kept as the place to fall back to.
 */
#include "sim/movement.h"

#include <cmath>

#include "common/input_state.h"
#include "common/random.h"
#include "common/units.h"
#include "common/vector3.h"
#include "fx/sent_messages.h"
#include "sim/health.h"
#include "sim/human.h"
#include "world/collision.h"

static constexpr float degree = 0.017453289f;
static constexpr float keyTurnStep = 0.013962631f;  // 0.8 degree per tick
static constexpr float pitchLimit = 1.2217302f;     // 70 degrees
static constexpr float steepSlope = 0.87266445f;    // 50 degrees
static constexpr float eighthTurn = 0.785398f;
static constexpr float gravityStep = 0.0066f;       // per vertical sub-step
static constexpr float terminalFall = -0.7f;
// Landing at this speed or slower costs no health.
static constexpr float safeLanding = -0.38f;
static constexpr float jumpSpeed = 0.22f;
static constexpr int slideCooldown = 8;
static constexpr float crowdRadius = 0.5f;

static bool held(const Human& h, uint16_t bit) { return (h.input & bit) != 0; }

// The rate builds up while a key is held: the first tick turns 0.8 degrees, the next 1.44, nearing
// 4 degrees a tick. Letting go, or holding both keys, stops the turn at once.
static void turnByKeys(Human& h) {
    bool up = held(h, IN_LOOK_UP), down = held(h, IN_LOOK_DOWN);
    if (up == down)
        h.lookRate = 0.0f;
    else
        h.lookRate += up ? keyTurnStep : -keyTurnStep;
    bool left = held(h, IN_TURN_LEFT), right = held(h, IN_TURN_RIGHT);
    if (left == right)
        h.turnRate = 0.0f;
    else
        h.turnRate += right ? keyTurnStep : -keyTurnStep;
    h.yaw += h.turnRate;
    h.pitch += h.lookRate;
    h.turnRate *= 0.8f;
    h.lookRate *= 0.8f;
}

static void turnByMouse(Human& h) {
    h.yaw -= (float)mouseDeltaX * mouseScale * degree;
    h.pitch += (float)mouseDeltaY * mouseScale * degree;
    // Limits the key look as well, so the mouse has to be handled after the keys.
    if (h.pitch > pitchLimit) h.pitch = pitchLimit;
    if (h.pitch < -pitchLimit) h.pitch = -pitchLimit;
}

struct Gait {
    uint8_t animKind;
    int8_t animStep;
    int8_t moveSpread;
    float push;       // along yaw + turn
    float turn;       // direction of the push and of the legs, relative to yaw
};

// Walking overrides the direction keys. Going back uses a negative push, so its angles are
// mirrored: back with left pushes by -0.038 along yaw plus 45 degrees, which leads to the left
// rear.
static Gait chooseGait(const Human& h) {
    if (held(h, IN_WALK)) return {2, 1, 4, 0.035f, 0.0f};
    // Opposite keys together count as the first of the pair.
    bool forward = held(h, IN_FORWARD);
    bool back = held(h, IN_BACK) && !forward;
    bool left = held(h, IN_STRAFE_LEFT);
    bool right = held(h, IN_STRAFE_RIGHT) && !left;
    if (forward) {
        if (left) return {1, 4, 8, 0.06f, -eighthTurn};
        if (right) return {1, 4, 8, 0.06f, eighthTurn};
        return {1, 4, 8, 0.07f, 0.0f};
    }
    if (back) {
        if (left) return {1, -2, 6, -0.038f, eighthTurn};
        if (right) return {1, -2, 6, -0.038f, -eighthTurn};
        return {1, -2, 6, -0.038f, 0.0f};
    }
    if (left) return {1, 3, 7, 0.05f, -quarterTurnSixPlaces};
    if (right) return {1, 3, 7, 0.05f, quarterTurnSixPlaces};
    return {0, 0, 0, 0.0f, 0.0f};
}

static void run(Human& h) {
    Gait g = chooseGait(h);
    float a = h.yaw + g.turn;
    h.animKind = g.animKind;
    h.animStep = g.animStep;
    h.moveSpread = g.moveSpread;
    if (g.push != 0.0f) {
        h.velX += g.push * sinf(a);
        h.velZ += g.push * cosf(a);
    }
    h.bodyYaw = 0.85f * h.bodyYaw + 0.15f * a;
    h.x += h.velX;
    h.z += h.velZ;
    // Halving after the move lets the travel settle at twice the push: running straight ahead,
    // 0.07 gives 0.14 units a tick.
    h.velX *= 0.5f;
    h.velZ *= 0.5f;
}

// Bodies that stand too close push each other apart on the next tick.
static void crowd(Human& h, int slot) {
    for (int j = 0; j < humanCount; j++) {
        const Human& o = humans[j];
        if (j == slot || !humanAlive(o)) continue;
        float dx = h.x - o.x, dz = h.z - o.z;
        float d = sqrtf(dx * dx + dz * dz);
        if (!(d < crowdRadius) || !(fabsf(h.y - o.y) < 1.95f)) continue;
        Vec3 n = vec3(dx, 0.0f, dz);
        normalize3(n);
        // The push grows as the gap shrinks: at distance 0.3 it adds 0.09. Just h is changed; the
        // other body is only read.
        h.velX += n.x * (crowdRadius - d) * 0.45f;
        h.velZ += n.z * (crowdRadius - d) * 0.45f;
    }
}

static bool slide(Human& h, Vec3 q, Vec3 old, int probe, int mode) {
    return slideAgainstBlocks(q, h.x, h.y, h.z, old.x, old.y, old.z, probe, mode);
}

static float slopeOf(int face) {
    float ny = faceNormal(face).y;
    // Rounding can carry a normal slightly past 1, where acosf gives NaN. A flat floor yields 0,
    // an upright wall a quarter turn.
    if (ny > 1.0f) ny = 1.0f;
    if (ny < -1.0f) ny = -1.0f;
    return acosf(ny);
}

static void collide(Human& h, int slot, Vec3 old) {
    Vec3 moved = sub3(vec3(h.x, h.y, h.z), old);
    float dist = length3(moved);
    // A body that neither moved nor has vertical speed needs no probes. The height has not changed
    // yet in this tick, so n is level.
    if (!(dist > 0.0f) && h.velY == 0.0f) return;
    Vec3 n = moved;
    normalize3(n);
    int probe = probeSlotsPerHuman * slot;
    // Each probe point is built from h as the probe before it left it. A hit at the head also ends
    // a rise.
    if (slide(h, vec3(h.x, h.y + 2.0f, h.z), old, probe + 0, 1) && h.velY > 0.0f) h.velY = 0.0f;
    slide(h, vec3(h.x, h.y, h.z), old, probe + 2, 0);
    slide(h, vec3(h.x + 0.28f * n.x, h.y + 1.0f, h.z + 0.28f * n.z), old, probe + 3, 2);
    // The horizontal components swapped, not a perpendicular: this is how bodies
    // have always felt their way along walls.
    slide(h, vec3(h.x + 0.28f * n.z, h.y + 1.0f, h.z + 0.28f * n.x), old, probe + 4, 2);
    slide(h, vec3(h.x - 0.28f * n.z, h.y + 1.0f, h.z - 0.28f * n.x), old, probe + 5, 2);
    slide(h, vec3(h.x, h.y + 0.9f, h.z), old, probe + 1, 2);
    slide(h, vec3(h.x, h.y + 1.3f, h.z), old, probe + 6, 2);

    float ax = h.x + ledgeAhead * n.x, az = h.z + ledgeAhead * n.z;
    // A ledge is solid at foot height and free ledgeStep higher. It is climbed by 0.04 a tick,
    // unless the floor just below the feet slopes 50 degrees or more or stepCooldown is still
    // running.
    bool ledge = pointInBlocks(ax, h.y, az) && !pointInBlocks(ax, h.y + ledgeStep, az);
    bool moving = !(fabsf(h.velX) < 0.02f && fabsf(h.velZ) < 0.02f);
    if (ledge && moving && stepCooldown[slot] <= 0) {
        int f = segmentNearestHit(vec3(h.x, h.y, h.z), vec3(h.x, h.y - 0.12f, h.z));
        if (f == -1 || slopeOf(f) < steepSlope) {
            h.y += 0.04f;
            h.velY *= 0.2f;
        }
    }
    // A block between head and feet means the body is inside it: the sideways move is taken back,
    // the height kept.
    if (segmentBlocked(vec3(h.x, h.y + 1.8f, h.z), vec3(h.x, h.y + 0.2f, h.z))) {
        h.x = old.x;
        h.z = old.z;
    }
    // The head is in a block and would be in one 11 ticks further on at this velocity, so the
    // whole move is dropped.
    if (pointInBlocks(h.x, h.y + 1.94f, h.z) &&
        pointInBlocks(h.x + 11.0f * h.velX, h.y + 1.94f, h.z + 11.0f * h.velZ)) {
        h.x = old.x;
        h.y = old.y;
        h.z = old.z;
    }
}

static bool ringStands(const Human& h, float r) {
    float y = h.y - 0.05f;
    const float turns[4] = {0.0f, kPi, quarterTurnSixPlaces, -quarterTurnSixPlaces};
    for (float t : turns) {
        float a = h.yaw + t;
        if (!pointInBlocks(h.x + r * sinf(a), y, h.z + r * cosf(a))) return false;
    }
    return true;
}

bool humanStands(int slot) {
    if (!validHumanSlot(slot)) return false;
    const Human& h = humans[slot];
    // Either ring is enough: the small one can hold on a narrow edge, the wide one across a small
    // gap under the centre.
    return ringStands(h, 0.015f) || ringStands(h, 0.05f);
}

// Runs on every tick that a human stands, not just at the end of a fall, because fallOrLand finds
// the ground anew each time.
static void land(Human& h, int slot) {
    if (h.velY < safeLanding) {
        // Landing at -0.5 costs about 45 and at the terminal -0.7 about 120, plus 0 to 4 at
        // random.
        int damage = (int)((float)(gameRand() % 5) + (-h.velY - 0.38f) * 375.0f);
        hurtHuman(slot, damage);
        sentMessages.fallDamage({.damage = damage});
    }
    h.velY = 0.0f;
    // The rise starts on the next tick, since fallOrLand returns after landing. On a steep slope
    // the slide below replaces it.
    if (held(h, IN_JUMP) && stepCooldown[slot] <= 0) h.velY = jumpSpeed;
    // Standing still tests the slope only now and then; moving tests it every tick.
    bool chance = gameRand() % 3 == 0;
    const uint16_t moveKeys = IN_FORWARD | IN_BACK | IN_STRAFE_LEFT | IN_STRAFE_RIGHT | IN_WALK;
    if (!chance && !(h.input & moveKeys) && stepCooldown[slot] <= 0) return;
    int f = segmentNearestHit(vec3(h.x, h.y + 0.25f, h.z), vec3(h.x, h.y - 0.1f, h.z));
    if (f == -1) return;
    float s = slopeOf(f);
    if (s < steepSlope) return;
    Vec3 n = faceNormal(f);
    // The level part of a floor's normal points downhill and grows with the slope, so steeper
    // ground slides faster.
    h.velX = 0.12f * n.x;
    h.velZ = 0.12f * n.z;
    h.velY = -0.05f * sinf(s);
    // Looks three ticks ahead: a blocked path loses its downward part first, and if the level path
    // is blocked too the slide stops.
    if (pointInBlocks(h.x + 3.0f * h.velX, h.y + 3.0f * h.velY, h.z + 3.0f * h.velZ)) {
        h.velY = 0.0f;
        if (pointInBlocks(h.x + 3.0f * h.velX, h.y, h.z + 3.0f * h.velZ)) {
            h.velX = 0.0f;
            h.velZ = 0.0f;
        }
    }
    // Set anew on each tick that finds a steep slope, so jumping and climbing ledges return once
    // the count has run down.
    stepCooldown[slot] = slideCooldown;
}

static void fallOrLand(Human& h, int slot) {
    // Short steps with a ground test in each help a fast fall meet the floor: at -0.7 one step
    // covers 0.23 units. Gravity adds up to about 0.02 a tick.
    for (int sub = 0; sub < 3; sub++) {
        h.y += h.velY * 0.33f;
        if (humanStands(slot)) {
            land(h, slot);
            return;
        }
        h.velY -= gravityStep;
        if (h.velY < terminalFall) h.velY = terminalFall;
        h.moveSpread = 22;
    }
}

// Undoes a move the probes made implausibly long, or one whose path at head
// height crosses a wall.
static void checkPlausible(Human& h, Vec3 old) {
    float dx = h.x - old.x, dy = h.y - old.y, dz = h.z - old.z;
    float d = sqrtf(dx * dx + dy * dy + dz * dz);
    float horizontal = sqrtf(dx * dx + dz * dz);
    // run has already halved the velocity, so doubling it gives roughly the distance the body
    // meant to travel. Ending more than 0.1 beyond that is taken as a leap caused by the probes.
    float speed = sqrtf(4.0f * h.velX * h.velX + 4.0f * h.velZ * h.velZ);
    if (d > 1.2f || horizontal - speed > 0.1f) {
        h.x = old.x;
        h.y = old.y;
        h.z = old.z;
        return;
    }
    if (segmentBlocked(vec3(old.x, old.y + 1.7f, old.z), vec3(h.x, h.y + 1.7f, h.z))) {
        h.x = old.x;
        h.z = old.z;
    }
}

void moveLocalHuman(int slot) {
    if (!validHumanSlot(slot)) return;
    Human& h = humans[slot];
    Vec3 old = vec3(h.x, h.y, h.z);
    h.moveSpread = 0;
    turnByKeys(h);
    turnByMouse(h);
    run(h);
    crowd(h, slot);
    collide(h, slot, old);
    if (stepCooldown[slot] > 0) stepCooldown[slot] -= 1;
    fallOrLand(h, slot);
    checkPlausible(h, old);
    // Comes last because run and fallOrLand assign moveSpread outright; a hurt human in the air
    // gets 22 + 3 = 25.
    if (h.health < 40) h.moveSpread = (int8_t)(h.moveSpread + 3);
}
