// The bot among its team: out of an enemy's sight when hurt or reloading
// with the enemy near, a little apart from its team-mates, and one or two of
// a team's bots with each person of the team.
#include <cmath>
#include <cstring>

#include "bot/bot_internal.h"
#include "bot/bot_player.h"
#include "bot/walk_graph.h"
#include "common/game_state.h"
#include "common/input_state.h"
#include "net/session_table.h"
#include "sim/human.h"
#include "world/collision.h"
#include "world/weapon_table.h"

namespace {

constexpr float coverReach = 16.0f;     // the farthest way to cover worth taking, in walk cost
constexpr float threatRange = 28.0f;    // an enemy this near makes a reload a danger
constexpr int coverPlanTicks = 45;      // the hiding place is looked for again this often
constexpr int coverHoldTicks = 100;     // a reload is done out of sight for this long at most
constexpr int hurtHoldTicks = 200;      // a hurt bot waits there this long for the enemy to come
constexpr float apartDistance = 0.95f;  // closer than this a bot steps away from a team-mate

bool namedAsBot(const char* name) { return strncmp(name, "bot-", 4) == 0; }

// The session entry of human slot i, or -1.
int entryOfHuman(int i) {
    int c = humans[i].controller;
    if (c >= 0 && c < sessionCount && sessionTable[c].active && entryHuman(c) == i) return c;
    for (int e = 0; e < sessionCount; e++)
        if (sessionTable[e].active && entryHuman(e) == i) return e;
    return -1;
}

// A person plays human i: a player the host did not name as one of its bots.
bool personAt(int i) {
    int c = entryOfHuman(i);
    return c >= 0 && !namedAsBot(sessionTable[c].name);
}

bool botAt(int i) {
    int c = entryOfHuman(i);
    return c >= 0 && namedAsBot(sessionTable[c].name);
}

// In a reload, or out of rounds in the hand with more to load.
bool reloadingOrDry(const Human& h) {
    int hand = handSlot(h);
    return h.state == Reloading || (h.magazine[hand] == 0 && h.reserve[hand] > 0);
}

}  // namespace

bool botWantsCover(const Human& h, int target) {
    const BotSkill& skill = botSkills[bot.skill];
    if (skill.retreatHealth <= 0 || !validHumanSlot(target)) return false;
    const Human& t = humans[target];
    float d = horizontalDistance(h.x, h.z, t.x, t.z);
    if (d > threatRange) return false;
    bool reloading = reloadingOrDry(h);
    // Hurt: once per wound (and on until it is out of sight), not again
    // until it is hurt more.
    bool hurt = h.health < skill.retreatHealth && (h.health < bot.coverHealth || bot.tick < bot.coverUntil);
    return reloading || hurt;
}

bool botTakeCover(const Human& h, int target) {
    if (bot.coverFrom != target || bot.tick >= bot.coverPlanAt) {
        bot.coverPlanAt = bot.tick + coverPlanTicks;
        bot.coverFrom = target;
        const Human& t = humans[target];
        int from = walkNodeAt(h.x, h.y, h.z);
        int32_t way[botPathLength];
        // Not a spot a team-mate already holds: two hiding in one place
        // stand on each other.
        float taken[2 * humanCount];
        int takenCount = 0;
        for (int i = 0; i < humanCount; i++) {
            const Human& m = humans[i];
            if (i == localSlot || !humanAlive(m) || m.team != h.team) continue;
            taken[2 * takenCount] = m.x;
            taken[2 * takenCount + 1] = m.z;
            takenCount++;
        }
        int n = from >= 0 ? findWalkCover(from, t.x, t.y + 1.9f, t.z, coverReach, taken, takenCount, way, botPathLength)
                          : 0;
        bot.coverNode = n > 0 ? way[n - 1] : -1;
        if (bot.coverNode >= 0) botSetGoal(BotGoalCover, target, bot.coverNode);
    }
    if (bot.coverNode < 0) return false;
    bot.coverUntil = bot.tick + (h.health < botSkills[bot.skill].retreatHealth ? hurtHoldTicks : coverHoldTicks);
    if (h.health < bot.coverHealth) bot.coverHealth = h.health;
    return true;
}

bool botHoldingCover(const Human& h) {
    if (bot.tick >= bot.coverUntil || bot.coverNode < 0) return false;
    // A reload done and not hurt enough to hide: back to it.
    bool reloading = reloadingOrDry(h);
    if (!reloading && h.health >= botSkills[bot.skill].retreatHealth) {
        bot.coverUntil = 0;
        return false;
    }
    return true;
}

uint16_t botKeepApart(const Human& h, uint16_t keys) {
    // A team-mate's place comes from the host a few ticks late, and two bots
    // running at each other close 0.28 a tick: each is judged where both
    // will be a few ticks on as well as where it is now.
    const float aheadTicks = 4.0f;
    float selfX = h.x + bot.velX[localSlot] * aheadTicks, selfZ = h.z + bot.velZ[localSlot] * aheadTicks;
    int nearest = -1;
    float nearestDistance = apartDistance;
    for (int i = 0; i < humanCount; i++) {
        if (i == localSlot) continue;
        const Human& m = humans[i];
        if (!humanAlive(m) || m.team != h.team || !(fabsf(m.y - h.y) < 1.9f)) continue;
        float now = horizontalDistance(h.x, h.z, m.x, m.z);
        float soon = horizontalDistance(selfX, selfZ, m.x + bot.velX[i] * aheadTicks, m.z + bot.velZ[i] * aheadTicks);
        float d = now < soon ? now : soon;
        if (d < nearestDistance) {
            nearestDistance = d;
            nearest = i;
        }
    }
    if (nearest < 0) return keys;
    const Human& m = humans[nearest];
    float mateX = m.x + bot.velX[nearest] * aheadTicks, mateZ = m.z + bot.velZ[nearest] * aheadTicks;
    // Of the eight ways the keys move the body (backward is slowest), the
    // one that leaves it farthest from where the mate will be, and not into
    // a wall or off an edge.
    static const float ways[8] = {0.0f, 0.7853982f, 1.5707964f, 2.3561945f, 3.1415927f, -2.3561945f, -1.5707964f, -0.7853982f};
    static const float steps[8] = {0.14f, 0.12f, 0.10f, 0.076f, 0.076f, 0.076f, 0.10f, 0.12f};
    int best = -1;
    float bestApart = -1.0f;
    for (int k = 0; k < 8; k++) {
        float a = h.yaw + ways[k];
        float sx = sinf(a), sz = cosf(a);
        // Above a stair's step, and floor no more than a step or two down
        // there: up and down a stair are ways out too.
        Vec3 from{h.x, h.y + 1.0f, h.z}, to{h.x + sx * 0.7f, h.y + 1.0f, h.z + sz * 0.7f};
        if (segmentBlocked(from, to) || !segmentBlocked(to, Vec3{to.x, h.y - 0.7f, to.z})) continue;
        float x = h.x + sx * steps[k] * aheadTicks, z = h.z + sz * steps[k] * aheadTicks;
        float apart = horizontalDistance(x, z, mateX, mateZ);
        if (apart > bestApart) bestApart = apart, best = k;
    }
    // On one spot, either way by the slots; hemmed in, straight away from it.
    float turn = best >= 0 ? ways[best] : wrapPi(atan2Safe(h.x - m.x, h.z - m.z) - h.yaw);
    if (horizontalDistance(h.x, h.z, m.x, m.z) < 0.01f) turn = localSlot < nearest ? 1.57f : -1.57f;
    const uint16_t moves = IN_FORWARD | IN_BACK | IN_STRAFE_LEFT | IN_STRAFE_RIGHT | IN_WALK;
    return (uint16_t)((keys & ~moves) | botMoveKeys(turn));
}

int botPersonToFollow(const Human& h) {
    // The team's persons and bots, each in slot order: the first bot goes
    // with the first person, the second bot with the second person or, with
    // one person, with that one too; the other bots hold or push.
    int persons[humanCount], bots[humanCount];
    int personCount = 0, botCount = 0;
    for (int i = 0; i < humanCount; i++) {
        const Human& o = humans[i];
        if (!humanAlive(o) || o.team != h.team) continue;
        if (i != localSlot && personAt(i)) persons[personCount++] = i;
        else if (i == localSlot || botAt(i)) bots[botCount++] = i;
    }
    if (personCount == 0) return -1;
    int followers = personCount * 2 < botCount ? personCount * 2 : botCount;
    if (followers > 2 && personCount == 1) followers = 2;
    for (int k = 0; k < followers; k++)
        if (bots[k] == localSlot) return persons[k % personCount];
    return -1;
}
