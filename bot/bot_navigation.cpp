// Finding the way: plans over the walk graph, follows the path by the
// farthest spot ahead it can walk to straight, jumps where the path jumps,
// and gets itself loose when it stops making progress.
#include <cmath>
#include <initializer_list>

#include "bot/bot_internal.h"
#include "bot/bot_player.h"
#include "bot/walk_graph.h"
#include "common/input_state.h"
#include "sim/human.h"
#include "world/collision.h"

namespace {

constexpr int replanTicks = 90;      // a plan is renewed every 2.7 s
constexpr int lookAhead = 8;         // spots ahead tried for a straight walk
constexpr float reachedRadius = 0.45f;
constexpr int stuckWindow = 40;      // ticks between progress checks
constexpr float stuckDistance = 0.35f;
constexpr float bodyHalfWidth = 0.32f;  // the side probes reach 0.28 from the middle
constexpr int steerTicks = 4;         // the corner cutting is worked out this often
constexpr int longStandTicks = 240;
constexpr int standKickAgainTicks = 40;  // the 25 ticks of getting loose and half a second more
constexpr int carefulTicks = 150;     // after getting loose, the path is followed spot by spot this long

void plan(const Human& h) {
    bot.planAt = bot.tick;
    bot.pathCount = bot.pathIndex = 0;
    bot.steerNode = -1;
    if (bot.goalNode < 0) return;
    int from = walkNodeAt(h.x, h.y, h.z);
    if (from < 0) return;
    bot.pathCount = findWalkPath(from, bot.goalNode, bot.path, botPathLength);
    bot.pathIndex = bot.pathCount > 1 ? 1 : bot.pathCount;
}

// A straight walk from the human to spot n: room for the body's width at
// the knees on both sides, nothing at the chest on the middle line, and no
// height change on the way bigger than a step.
bool straightTo(const Human& h, int n) {
    const WalkNode& w = walkGraph.nodes[n];
    if (fabsf(w.y - h.y) > 1.0f) return false;
    float dx = w.x - h.x, dz = w.z - h.z;
    float length = sqrtf(dx * dx + dz * dz);
    if (length < 0.01f) return true;
    float sx = -dz / length * bodyHalfWidth, sz = dx / length * bodyHalfWidth;
    for (float side : {-1.0f, 1.0f}) {
        Vec3 a{h.x + sx * side, h.y + 0.5f, h.z + sz * side};
        Vec3 b{w.x + sx * side, w.y + 0.5f, w.z + sz * side};
        if (segmentBlocked(a, b)) return false;
        // Floor under both sides of the body all the way: no cutting along
        // the edge of a ramp or a ledge, off which it would fall.
        for (float t : {0.34f, 0.67f, 1.0f}) {
            float x = h.x + dx * t + sx * side, z = h.z + dz * t + sz * side;
            float y = h.y + (w.y - h.y) * t;
            if (!pointInBlocks(x, y - 0.25f, z)) return false;
        }
    }
    return !segmentBlocked(Vec3{h.x, h.y + 1.3f, h.z}, Vec3{w.x, w.y + 1.3f, w.z});
}

// Floor under the point reach ahead in the world direction a, no lower
// than a step or two below the feet: no edge to go over on the way there.
bool floorAhead(const Human& h, float a, float reach) {
    float x = h.x + sinf(a) * reach, z = h.z + cosf(a) * reach;
    return segmentBlocked(Vec3{x, h.y + 0.3f, z}, Vec3{x, h.y - 1.0f, z});
}

// Keys to get loose: a diagonal (forward ones first when forwardFirst),
// else straight on, back or aside, whichever keeps the body on the floor,
// with a jump only where it comes down on the floor too. A bot at the rail
// of a landing or the side of a stair would otherwise hop off it, and a
// fall from there can kill a hurt one. 0 when every way leads over an edge.
uint16_t looseKeys(const Human& h, bool forwardFirst) {
    const uint16_t combos[8] = {IN_FORWARD | IN_STRAFE_LEFT, IN_FORWARD | IN_STRAFE_RIGHT, IN_BACK | IN_STRAFE_LEFT,
                                IN_BACK | IN_STRAFE_RIGHT, IN_FORWARD, IN_BACK, IN_STRAFE_LEFT, IN_STRAFE_RIGHT};
    const float turns[8] = {-0.7853982f, 0.7853982f, -2.3561945f, 2.3561945f, 0.0f, 3.1415927f, -1.5707964f, 1.5707964f};
    int first = botRand() & 3;
    if (forwardFirst) first &= 1;
    for (int k = 0; k < 8; k++) {
        // The four diagonals from a random one (the forward pair first when
        // asked), then the four straight ways in order.
        int c = k >= 4 ? k : (forwardFirst ? (k < 2 ? (first + k) & 1 : 2 + ((first + k) & 1)) : (first + k) & 3);
        float a = h.yaw + turns[c];
        if (!floorAhead(h, a, 0.6f) || !floorAhead(h, a, 1.2f)) continue;
        bot.unstickYaw = a;
        return (uint16_t)(combos[c] | (floorAhead(h, a, 2.0f) ? IN_JUMP : 0));
    }
    return 0;
}

// Gives up the goal it could not get to: a weapon it could not reach is
// left alone for a while, or the bot would plan the same way to it again.
void giveUpGoal() {
    if (bot.goalKind == BotGoalWeapon) botForgetWeaponGoal(bot.goalRef);
    bot.goalNode = -1;
    bot.goalKind = BotGoalNone;
    bot.planAt = -100000;
}

}  // namespace

void botSetGoal(int kind, int ref, int node) {
    bool changed = node != bot.goalNode || kind != bot.goalKind;
    bot.goalKind = kind;
    bot.goalRef = ref;
    bot.goalNode = node;
    if (changed) bot.planAt = -100000;
}

uint16_t botFollowPath(const Human& h, float* faceYaw, bool* jump) {
    *jump = false;
    if (bot.goalNode < 0 || walkGraph.nodeCount == 0) return 0;
    if (bot.tick - bot.planAt >= replanTicks) plan(h);
    if (bot.pathCount == 0) {
        // No way there: another goal next time.
        bot.goalNode = -1;
        return 0;
    }
    // Spots reached drop behind.
    while (bot.pathIndex < bot.pathCount) {
        const WalkNode& w = walkGraph.nodes[bot.path[bot.pathIndex]];
        if (horizontalDistance(h.x, h.z, w.x, w.z) < reachedRadius && fabsf(w.y - h.y) < 1.2f)
            bot.pathIndex++;
        else
            break;
    }
    if (bot.pathIndex >= bot.pathCount) return 0;
    // The next edge of the path: a jump is taken from near its take-off.
    int next = bot.path[bot.pathIndex];
    int before = bot.pathIndex > 0 ? bot.path[bot.pathIndex - 1] : -1;
    const WalkEdge* edge = before >= 0 ? walkEdgeBetween(before, next) : nullptr;
    int steer = next;
    bool fresh = bot.tick - bot.steerAt >= steerTicks || bot.steerIndex != bot.pathIndex;
    if (!fresh && bot.steerNode >= 0 && !(edge && edge->kind == WalkJump)) {
        steer = bot.steerNode;
    } else if (edge && edge->kind == WalkJump) {
        const WalkNode& off = walkGraph.nodes[before];
        if (horizontalDistance(h.x, h.z, off.x, off.z) < 0.6f || h.y > off.y + 0.1f) *jump = true;
    } else {
        // Cut corners: the farthest spot ahead reachable in a straight walk
        // over plain steps.
        for (int k = bot.pathIndex + 1; k < bot.pathCount && k <= bot.pathIndex + lookAhead; k++) {
            const WalkEdge* e = walkEdgeBetween(bot.path[k - 1], bot.path[k]);
            if (!e || e->kind != WalkStep) break;
            if (!straightTo(h, bot.path[k])) break;
            steer = bot.path[k];
        }
        // Stuck lately: spot by spot, no corners cut, for a while after it
        // got loose too (or it cuts the same corner and sticks again).
        if (bot.stuckCount > 0 || bot.tick < bot.carefulUntil) steer = next;
        bot.steerAt = bot.tick;
        bot.steerIndex = bot.pathIndex;
        bot.steerNode = steer;
    }
    const WalkNode& s = walkGraph.nodes[steer];
    *faceYaw = h.yaw + botYawTo(h, s.x, s.z);
    return IN_FORWARD;
}

uint16_t botUnstick(const Human& h, bool wantsToMove) {
    // The way out is a way in the world: the view may turn meanwhile.
    if (bot.tick < bot.unstickUntil && bot.unstickKeys)
        return (uint16_t)(botMoveKeys(wrapPi(bot.unstickYaw - h.yaw)) | (bot.unstickKeys & IN_JUMP));
    // Pressing keys for seven seconds within a unit of one spot (strafing
    // to and fro in a long exchange, or held at a rail): somewhere else.
    // Still on the spot after that: again soon, another way.
    int again = bot.standKickAt > bot.standSince ? standKickAgainTicks : longStandTicks;
    if (bot.standSince > 0 && bot.tick - bot.standSince > longStandTicks && bot.tick - bot.standKickAt > again) {
        // (The stand itself goes on being measured until the bot is away.)
        bot.standKickAt = bot.tick;
        bot.unstickKeys = looseKeys(h, true);
        bot.unstickUntil = bot.tick + 25;
        bot.carefulUntil = bot.tick + carefulTicks;
        giveUpGoal();
        return (uint16_t)bot.unstickKeys;
    }
    if (bot.tick - bot.stuckCheckAt < stuckWindow) return 0;
    bool stuck = wantsToMove && horizontalDistance(h.x, h.z, bot.stuckX, bot.stuckZ) < stuckDistance;
    bot.stuckCheckAt = bot.tick;
    bot.stuckX = h.x;
    bot.stuckZ = h.z;
    if (!stuck) {
        bot.stuckCount = 0;
        return 0;
    }
    bot.stuckCount++;
    // Sidestep and jump, then plan again from where it ends up; stuck again
    // and again, another goal.
    bot.unstickKeys = looseKeys(h, false);
    bot.unstickUntil = bot.tick + 10 + botRand() % 10;
    bot.carefulUntil = bot.tick + carefulTicks;
    bot.planAt = -100000;
    if (bot.stuckCount >= 3) {
        giveUpGoal();
        bot.stuckCount = 0;
    }
    return (uint16_t)bot.unstickKeys;
}
