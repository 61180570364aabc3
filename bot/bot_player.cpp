// The bot's tick: senses, then a fight or a way to go, then the keys.
#include "bot/bot_player.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "bot/bot_internal.h"
#include "bot/walk_graph.h"
#include "common/game_state.h"
#include "common/input_state.h"
#include "common/units.h"
#include "sim/human.h"
#include "world/ground_weapon_table.h"

BotState bot;

// Reaction 510 ms at skill 1 down to 180 ms at 5 (ticks of 30 ms), about a
// quick person's; the view turns at most 7 radians a second, and even the
// best keeps an aiming error of two thirds of a degree. The best stands out
// by its aim, kept on a moving target, and longer bursts let through by a
// shorter wait for the spread to settle.
const BotSkill botSkills[botSkillMax + 1] = {
    // reaction, aim error, turn, track, lead, burst, pause, patience, still, fetch, retreat, grenade odds
    {0, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0.0f, 0, 1},
    {17, 0.110f, 0.07f, 0.35f, 0.3f, 9, 12, 99, 0, 10.0f, 0, 60},
    {14, 0.075f, 0.10f, 0.45f, 0.6f, 7, 10, 99, 0, 16.0f, 30, 45},
    {11, 0.050f, 0.13f, 0.55f, 0.8f, 5, 9, 10, 0, 22.0f, 40, 30},
    {8, 0.032f, 0.17f, 0.65f, 0.95f, 4, 7, 6, 1, 28.0f, 50, 22},
    {6, 0.012f, 0.21f, 0.85f, 1.0f, 4, 6, 5, 1, 34.0f, 55, 16},
};

int botRand() {
    // xorshift32, never zero.
    uint32_t x = bot.random ? bot.random : 2463534242u;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bot.random = x;
    return (int)((x >> 8) & 0x7FFF);
}

float botSpread() { return (float)botRand() / 16383.5f - 1.0f; }

float wrapPi(float a) {
    while (a > kPi) a -= 2.0f * kPi;
    while (a < -kPi) a += 2.0f * kPi;
    return a;
}

float botYawTo(const Human& h, float x, float z) {
    return wrapPi(atan2Safe(x - h.x, z - h.z) - h.yaw);
}

float botPitchTo(const Human& h, float x, float y, float z) {
    float d = horizontalDistance(h.x, h.z, x, z);
    return atan2Safe(y - (h.y + 1.9f), d) - h.pitch;
}

void botTurn(float yawError, float pitchError, float fraction) {
    const BotSkill& s = botSkills[bot.skill];
    float turn = yawError * fraction, look = pitchError * fraction;
    if (turn > s.turnPerTick) turn = s.turnPerTick;
    if (turn < -s.turnPerTick) turn = -s.turnPerTick;
    if (look > s.turnPerTick) look = s.turnPerTick;
    if (look < -s.turnPerTick) look = -s.turnPerTick;
    // yaw -= dx * scale * 0.017453289 and pitch += dy * scale * 0.017453289
    // in the movement rules.
    float perUnit = mouseScale * 0.017453289f;
    if (perUnit <= 0.0f) return;
    float dx = -turn / perUnit, dy = look / perUnit;
    if (dx > 127.0f) dx = 127.0f;
    if (dx < -127.0f) dx = -127.0f;
    if (dy > 127.0f) dy = 127.0f;
    if (dy < -127.0f) dy = -127.0f;
    mouseDeltaX = (int32_t)lrintf(dx);
    mouseDeltaY = (int32_t)lrintf(dy);
}

uint16_t botMoveKeys(float a) {
    a = wrapPi(a);
    const float eighth = 0.3926991f;  // 22.5 degrees
    if (a > -eighth && a <= eighth) return IN_FORWARD;
    if (a > eighth && a <= 3 * eighth) return IN_FORWARD | IN_STRAFE_RIGHT;
    if (a > 3 * eighth && a <= 5 * eighth) return IN_STRAFE_RIGHT;
    if (a > 5 * eighth && a <= 7 * eighth) return IN_BACK | IN_STRAFE_RIGHT;
    if (a <= -eighth && a > -3 * eighth) return IN_FORWARD | IN_STRAFE_LEFT;
    if (a <= -3 * eighth && a > -5 * eighth) return IN_STRAFE_LEFT;
    if (a <= -5 * eighth && a > -7 * eighth) return IN_BACK | IN_STRAFE_LEFT;
    return IN_BACK;
}

void resetBotMemory() {
    bot.tick = 0;
    for (int i = 0; i < humanCount; i++) {
        bot.seenAt[i] = -1;
        bot.knownAt[i] = -1;
        bot.velX[i] = bot.velY[i] = bot.velZ[i] = 0.0f;
        bot.lastX[i] = humans[i].x, bot.lastY[i] = humans[i].y, bot.lastZ[i] = humans[i].z;
    }
    bot.target = -1;
    bot.burstLeft = bot.pauseLeft = 0;
    bot.strafeKeys = 0;
    bot.strafeUntil = 0;
    bot.grenadeStage = 0;
    bot.grenadeAt = -100000;
    bot.burstDueAt = -100000;
    bot.goalKind = BotGoalNone;
    bot.goalRef = -1;
    bot.goalNode = -1;
    bot.pathCount = bot.pathIndex = 0;
    bot.planAt = -100000;
    bot.stuckCheckAt = 0;
    bot.steerNode = -1;
    bot.stuckCount = 0;
    bot.unstickUntil = 0;
    bot.carefulUntil = 0;
    bot.enemyAreaVisited = 0;
    bot.lastHealth = validHumanSlot(localSlot) ? humans[localSlot].health : 0;
    bot.aimErrorUntil = 0;
    bot.fireReleased = 1;
    bot.standSince = 0;
    bot.standKickAt = -100000;
    bot.inAir = 0;
    bot.lastVelY = 0.0f;
    bot.lastLandAt = -100000;
    bot.lastDrop = 0.0f;
    if (validHumanSlot(localSlot)) {
        bot.lastWeapon[0] = humans[localSlot].weapon[0];
        bot.lastWeapon[1] = humans[localSlot].weapon[1];
    }
    // The enemy's area: where the other team stood when the match began.
    float sx = 0, sy = 0, sz = 0;
    int n = 0;
    if (validHumanSlot(localSlot)) {
        for (int i = 0; i < humanCount; i++) {
            const Human& o = humans[i];
            if (i == localSlot || !humanAlive(o) || o.team == humans[localSlot].team) continue;
            sx += o.x, sy += o.y, sz += o.z;
            n++;
        }
    }
    // The mission's fights: about a quarter of the way between the teams.
    float ox = 0, oz = 0;
    int own = 0;
    if (validHumanSlot(localSlot)) {
        for (int i = 0; i < humanCount; i++) {
            const Human& o = humans[i];
            if (!humanAlive(o) || o.team != humans[localSlot].team) continue;
            ox += o.x, oz += o.z;
            own++;
        }
    }
    float apart = n && own ? horizontalDistance(ox / own, oz / own, sx / n, sz / n) : 48.0f;
    bot.fightDistance = apart * 0.25f < 8.0f ? 8.0f : (apart * 0.25f > 24.0f ? 24.0f : apart * 0.25f);
    bot.pickUpSince = -1;
    bot.replaceSlot = 0;
    bot.coverNode = -1;
    bot.coverFrom = -1;
    bot.coverUntil = 0;
    bot.coverPlanAt = 0;
    bot.coverHealth = 1000;
    bot.enemyAreaX = n ? sx / n : 0.0f;
    bot.enemyAreaY = n ? sy / n : 0.0f;
    bot.enemyAreaZ = n ? sz / n : 0.0f;
    if (n == 0) bot.enemyAreaVisited = 1;
}

void startBot(int skill) {
    bot.on = 1;
    bot.skill = skill < botSkillMin ? botSkillMin : (skill > botSkillMax ? botSkillMax : skill);
    bot.random ^= 0x9E3779B9u * (uint32_t)(skill + 1);
    bot.mission = -1;
    bot.slot = -1;
}

namespace {

// The freshest enemy position known, seen or heard, in the last 15 s.
int freshestKnownEnemy(const Human& h) {
    int best = -1;
    int bestAt = bot.tick - 500;
    for (int i = 0; i < humanCount; i++) {
        if (i == localSlot || bot.knownAt[i] < 0 || bot.knownAt[i] <= bestAt) continue;
        const Human& o = humans[i];
        if (!humanAlive(o) || o.team == h.team) continue;
        best = i;
        bestAt = bot.knownAt[i];
    }
    return best;
}

void chooseGoal(const Human& h) {
    // Where the enemy was, and nobody there: that news is spent.
    bool atNews = bot.goalNode >= 0 && bot.pathCount > 0 && bot.pathIndex >= bot.pathCount;
    if (atNews && bot.goalKind == BotGoalEnemy && validHumanSlot(bot.goalRef)) {
        bot.knownAt[bot.goalRef] = -1;
        bot.goalKind = BotGoalNone;
        bot.goalNode = -1;
    }
    int replace = 0;
    int weapon = botWeaponToFetch(h, &replace);
    if (weapon >= 0) {
        const GroundWeapon& g = groundWeapons[weapon];
        if (bot.goalKind != BotGoalWeapon || bot.goalRef != weapon) bot.pickUpSince = -1;
        bot.replaceSlot = replace;
        botSetGoal(BotGoalWeapon, weapon, walkNodeAt(g.x, g.y + 0.1f, g.z));
        return;
    }
    int enemy = freshestKnownEnemy(h);
    if (enemy >= 0) {
        // Re-aim the goal at the newest news only now and then.
        if (bot.goalKind != BotGoalEnemy || bot.goalRef != enemy || bot.tick - bot.planAt > 45)
            botSetGoal(BotGoalEnemy, enemy, walkNodeAt(bot.knownX[enemy], bot.knownY[enemy], bot.knownZ[enemy]));
        return;
    }
    // With a person of the team: near him, wherever he goes.
    int leader = botPersonToFollow(h);
    if (leader >= 0) {
        const Human& l = humans[leader];
        float d = horizontalDistance(h.x, h.z, l.x, l.z);
        if (d > 4.5f) {
            if (bot.goalKind != BotGoalTeamMate || bot.goalRef != leader || bot.tick - bot.planAt > 30)
                botSetGoal(BotGoalTeamMate, leader, walkNodeAt(l.x, l.y, l.z));
            return;
        }
        // Close enough: holds there, looking about.
        botSetGoal(BotGoalTeamMate, leader, -1);
        return;
    }
    if (!bot.enemyAreaVisited) {
        if (horizontalDistance(h.x, h.z, bot.enemyAreaX, bot.enemyAreaZ) < 4.0f) {
            bot.enemyAreaVisited = 1;
        } else {
            if (bot.goalKind != BotGoalRoam)
                botSetGoal(BotGoalRoam, -1, walkNodeAt(bot.enemyAreaX, bot.enemyAreaY, bot.enemyAreaZ));
            if (bot.goalNode >= 0) return;
            bot.enemyAreaVisited = 1;
        }
    }
    // Anywhere far enough away that the walk shows a new part of the level.
    bool arrived = bot.goalNode < 0 || bot.pathIndex >= bot.pathCount;
    if (bot.goalKind != BotGoalRoam || arrived) {
        for (int tries = 0; tries < 12 && walkGraph.nodeCount > 0; tries++) {
            int n = (botRand() * 32768 + botRand()) % walkGraph.nodeCount;
            const WalkNode& w = walkGraph.nodes[n];
            if (horizontalDistance(h.x, h.z, w.x, w.z) < 12.0f) continue;
            botSetGoal(BotGoalRoam, -1, n);
            break;
        }
    }
}

// A landing: the fall stopped, or turned at once into the next jump with
// the jump key held (the movement rules land and take off in one tick); the
// drop is from the highest point since the last landing.
void noteFall(const Human& h) {
    bool landed = bot.inAir && (h.velY == 0.0f || (bot.lastVelY < 0.0f && h.velY > 0.0f));
    if (landed) {
        bot.lastDrop = bot.airPeakY - h.y;
        bot.lastLandAt = bot.tick;
        bot.inAir = 0;
    }
    if (h.velY != 0.0f) {
        if (!bot.inAir || h.y > bot.airPeakY) bot.airPeakY = h.y;
        bot.inAir = 1;
    }
    bot.lastVelY = h.velY;
}

// Measures how long the bot stays within a unit of one spot while it
// presses movement keys (last tick's), how often a team-mate stands within
// 0.7 of it, and the height of its last fall.
void noteStand(const Human& h) {
    const uint16_t moves = IN_FORWARD | IN_BACK | IN_STRAFE_LEFT | IN_STRAFE_RIGHT | IN_WALK;
    bool pressing = (h.input & moves) != 0;
    if (!pressing || bot.standSince <= 0 || horizontalDistance(h.x, h.z, bot.standX, bot.standZ) > 1.0f) {
        bot.standX = h.x;
        bot.standZ = h.z;
        bot.standSince = bot.tick;
    } else if (bot.tick - bot.standSince > bot.longestStand) {
        bot.longestStand = bot.tick - bot.standSince;
        bot.longestStandMission = currentMission;
        bot.longestStandX = h.x, bot.longestStandY = h.y, bot.longestStandZ = h.z;
    }
    bot.aliveTicks++;
    for (int i = 0; i < humanCount; i++) {
        const Human& m = humans[i];
        if (i == localSlot || !humanAlive(m) || m.team != h.team || !(fabsf(m.y - h.y) < 1.9f)) continue;
        if (horizontalDistance(h.x, h.z, m.x, m.z) < 0.7f) {
            bot.crowdedTicks++;
            break;
        }
    }
    noteFall(h);
}

}  // namespace

void prepareBotMap() {
    // A new life (the next match, perhaps on the same seat of the same
    // mission) starts with a fresh memory.
    bool newLife = bot.lifeOver && validHumanSlot(localSlot) && humanAlive(humans[localSlot]);
    if (bot.mission == currentMission && bot.slot == localSlot && walkGraph.nodeCount > 0 && !newLife) return;
    bot.lifeOver = 0;
    // A new mission: its map, and a fresh memory.
    if (bot.mission != currentMission || walkGraph.nodeCount == 0) buildWalkGraph();
    bot.mission = currentMission;
    bot.slot = localSlot;
    resetBotMemory();
}

void noteBotAct(const char* what, int row) {
    if (!bot.reportActs) return;
    if (row >= 0)
        printf("bot acts: %s %d\n", what, row);
    else
        printf("bot acts: %s\n", what);
    fflush(stdout);
}

const char* const botGrenadeVerdictNames[botGrenadeVerdictCount] = {
    "none held", "too close", "too far", "mate near", "not worth", "no flight", "unsafe", "chosen",
    "called off", "thrown"};

void reportBotStand() {
    fprintf(stderr, "bot stand: longest %.1f s within 1 unit of one spot while pressing movement keys, on mission %d at %.2f %.2f %.2f\n",
            (double)bot.longestStand * 0.03, (int)bot.longestStandMission, (double)bot.longestStandX,
            (double)bot.longestStandY, (double)bot.longestStandZ);
    fprintf(stderr, "bot crowding: %.2f %% of %d ticks with a team-mate within 0.7\n",
            bot.aliveTicks ? 100.0 * bot.crowdedTicks / bot.aliveTicks : 0.0, (int)bot.aliveTicks);
    fprintf(stderr, "bot grenades:");
    for (int v = 0; v < botGrenadeVerdictCount; v++)
        fprintf(stderr, "%s %s %d", v ? "," : "", botGrenadeVerdictNames[v], (int)bot.grenadeVerdicts[v]);
    fprintf(stderr, "\n");
    fflush(stderr);
}

void runBot() {
    if (!validHumanSlot(localSlot)) return;
    Human& h = humans[localSlot];
    mouseDeltaX = 0;
    mouseDeltaY = 0;
    if (!humanAlive(h)) {
        h.input = 0;
        // Killed by nobody: a fall (how far it came down just before), a
        // grenade of its own, the level's edge.
        if (!bot.lifeOver && bot.tick > 0 && bot.reportActs) {
            bool byItself = h.lastAttacker == localSlot || !validHumanSlot(h.lastAttacker);
            // The host decides the death a round trip after the landing, later
            // on a busy machine; a landing that killed may come with the death.
            noteFall(h);
            float fall = bot.tick - bot.lastLandAt < 100 ? bot.lastDrop : 0.0f;
            bool ownGrenade = byItself && bot.tick - bot.grenadeAt < 150;
            printf("bot acts: died, %s, fall %.1f at %.2f %.2f %.2f\n",
                   ownGrenade ? "own grenade" : (byItself ? "by itself" : "killed"), (double)fall,
                   (double)h.x, (double)h.y, (double)h.z);
            fflush(stdout);
        }
        bot.lifeOver = 1;
        return;
    }
    if (bot.skill < botSkillMin || bot.skill > botSkillMax) bot.skill = botSkillDefault;
    prepareBotMap();
    bot.tick++;
    // A slot that came to hold a weapon: the host gave it the one underfoot.
    for (int s = 0; s < 2; s++) {
        if (h.weapon[s] != bot.lastWeapon[s] && h.weapon[s] != WeaponNone && bot.tick > 1) {
            bot.pickUps++;
            noteBotAct("picked up", h.weapon[s]);
        }
        bot.lastWeapon[s] = h.weapon[s];
    }
    botSense();
    noteStand(h);

    uint16_t keys = 0;
    if (botGrenadeStep(h, &keys)) {
        h.input = botKeepApart(h, keys);
        return;
    }
    int target = botVisibleEnemy();
    bot.target = target;
    keys |= botWeaponUpkeep(h, target >= 0);

    float faceYaw = h.yaw;
    bool jump = false;
    bool wantsToMove = true;
    const uint16_t moveBits = IN_FORWARD | IN_BACK | IN_STRAFE_LEFT | IN_STRAFE_RIGHT | IN_WALK;
    if (target >= 0) {
        keys |= botFight(h, target);
        wantsToMove = false;
        // Hurt or reloading with the enemy near: out of its sight, still
        // facing it, by the walk graph's way to the nearest hidden spot.
        if (botWantsCover(h, target) && botTakeCover(h, target)) {
            uint16_t move = botFollowPath(h, &faceYaw, &jump);
            if (move) {
                keys = (uint16_t)((keys & ~moveBits) | botMoveKeys(wrapPi(faceYaw - h.yaw)));
                if (jump) keys |= IN_JUMP;
                wantsToMove = true;
            }
        } else {
            botMaybeGrenade(h, target);
        }
    } else if (botHoldingCover(h)) {
        // In cover: keeps still there and watches where the enemy was.
        wantsToMove = false;
        int seen = bot.coverFrom;
        if (validHumanSlot(seen) && bot.knownAt[seen] >= 0)
            botTurn(botYawTo(h, bot.knownX[seen], bot.knownZ[seen]), -h.pitch, 0.3f);
    } else {
        chooseGoal(h);
        uint16_t move = botFollowPath(h, &faceYaw, &jump);
        bool direct = false;
        uint16_t pickUp = botPickUpStep(h, &faceYaw, &direct);
        if (direct) {
            // The weapon's own spot, not the walk graph's: the pick-up keys.
            move = 0;
            jump = false;
            keys |= pickUp & (IN_CHANGE_WEAPON | IN_DROP_WEAPON);
            pickUp &= (uint16_t)(IN_FORWARD | IN_WALK);
        }
        if (bot.goalKind == BotGoalTeamMate && (bot.goalNode < 0 || bot.pathIndex >= bot.pathCount)) move = 0;
        wantsToMove = move != 0 || (direct && pickUp != 0);
        // Walking, the view turns to where the way leads; then the keys move
        // toward it relative to the view as it is now.
        float turn = wrapPi(faceYaw - h.yaw);
        // Look ahead, level; a little down on the way down.
        botTurn(turn, -h.pitch - 0.05f, 0.5f);
        if (move) keys |= botMoveKeys(turn);
        // Toward the weapon in the view's terms; the last bit slowly, facing it.
        if (direct && (pickUp & IN_FORWARD)) keys |= botMoveKeys(turn);
        else if (direct && (pickUp & IN_WALK) && fabsf(turn) < 0.4f) keys |= IN_WALK;
        if (jump) keys |= IN_JUMP;
        // An enemy heard right behind: the first look goes there.
        int heard = freshestKnownEnemy(h);
        // One just out of sight: now and then a grenade after it.
        if (heard >= 0 && bot.tick - bot.knownAt[heard] < 150 && bot.seenAt[heard] < 0)
            botMaybeGrenadeAt(h, bot.knownX[heard], bot.knownY[heard], bot.knownZ[heard], true);
        if (heard >= 0 && bot.tick - bot.knownAt[heard] < 20 && bot.seenAt[heard] < 0) {
            float t = botYawTo(h, bot.knownX[heard], bot.knownZ[heard]);
            if (horizontalDistance(h.x, h.z, bot.knownX[heard], bot.knownZ[heard]) < 15.0f)
                botTurn(t, -h.pitch, 0.4f);
        }
    }
    uint16_t unstick = botUnstick(h, wantsToMove);
    if (unstick) keys = (uint16_t)((keys & ~(IN_FORWARD | IN_BACK | IN_STRAFE_LEFT | IN_STRAFE_RIGHT)) | unstick);
    // Last: even a bot getting itself loose steps out of a team-mate's way,
    // and out of its own grenade's burst.
    keys = botKeepApart(h, keys);
    keys = botAwayFromOwnBurst(h, keys);
    h.input = keys;
}
