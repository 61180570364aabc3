// A scripted player for the hits-over-a-slow-link benchmark: a real client
// (the game's own start-up, network step, client session, movement and
// remote-human interpolation, tick pacing) whose keys and trigger are a
// script instead of a person.
//
//   bench_lag_player runner  PORT   strafes to and fro along the lane
//   bench_lag_player shooter PORT SHOTS
//                                    stands 10 units in front of the lane and
//                                    fires SHOTS rounds at the runner, aiming
//                                    where its own screen shows him plus the
//                                    lead of the bullet's flight
//
// Both join 127.0.0.1:PORT and run in the working directory's data tree. The
// shooter prints "lag-player: shot N" for every round and "lag-player: hit N"
// or "lag-player: miss N" once the host's word on it is in (a hit report for
// the runner), and at the end "lag-player: done shots S hits H ping P" with
// the round trip the host last measured for it.
//
// The lane lies across the tunnel mission's carriageway (mission 8), on open
// road between the portal barrier and the first cone. Both players run
// there from where the match puts them, by the keys (round their portal's
// barrier and over the raised walkway beside it), and the shooter fires the
// rounds of the weapon in its hand, a magazine at a time: the host is told
// nothing an honest client could not have done.
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/local_input.h"
#include "app/main_loop.h"
#include "app/tick_pacer.h"
#include "chat/message_log.h"
#include "common/game_state.h"
#include "common/input_state.h"
#include "common/units.h"
#include "front/window_input.h"
#include "fx/effects.h"
#include "fx/sent_messages.h"
#include "match/network_step.h"
#include "net/session.h"
#include "net/session_table.h"
#include "sim/cameras.h"
#include "sim/human.h"
#include "tests/support/scripted_client.h"
#include "window/window.h"
#include "world/weapon_table.h"

namespace {

// The lane: the runner strafes along x at z = laneZ; the shooter stands on
// the lane's middle line, 10 units toward +z, facing it.
constexpr float laneMinX = -4.5f, laneMaxX = 4.5f, laneZ = -41.5f;
constexpr float shooterX = 0.0f, shooterZ = laneZ + 10.0f;
constexpr float chestHeight = 1.4f;  // the middle of the body zone, above the feet
constexpr int roundLife = 40;      // ticks, as every client fires
constexpr int fireInterval = 9;    // ticks between two rounds
// The way out of a portal: along the east walkway (x 5.5 to 7, 0.3 high),
// clear of the barrier (x within 5) and of the wall beyond (from 7).
constexpr float walkwayX = 6.25f, portalZ = 43.0f;
constexpr float arrivedWithin = 0.3f;  // a waypoint is reached this near
constexpr int settleTicks = 40;    // after a match start, before the first round
// Before the first round at all: the host has measured this player's round
// trip at least once (it pings every 150 ticks).
constexpr int firstPingTicks = 180;
constexpr int verdictTicks = 45;   // a round without a hit report by then missed
constexpr int trackTicks = 13;     // positions of the runner kept for its speed
// The runner's steady strafe moves 0.1 a tick; the shooter fires only while
// its screen shows that, in one direction, and the bullet would meet him
// well inside the lane (not at a turn he cannot foresee).
constexpr float steadyLow = 0.07f, steadyHigh = 0.13f, steadyJitter = 0.03f;
constexpr float turnMargin = 1.6f;

volatile sig_atomic_t stopNow = 0;
void onStop(int) { stopNow = 1; }

bool matchRunning = false;
int matchTicks = 0;

// The runner.
int strafe = 1;

// The shooter.
struct Pending {
    int id;
    int firedAt;  // tick counter of the shot
};
int shotsWanted = 0, shotsFired = 0, hitsCounted = 0, missesCounted = 0;
std::vector<Pending> pending;
float trackX[trackTicks], trackZ[trackTicks];
int tracked = 0;
int enemySlot = -1;
int16_t enemyHealth = 0;
int8_t enemyRecoil = 0;
int lastShotAt = -1000;
int tickCounter = 0;
// The weapon in hand: rounds left of what the match gave, rounds in the
// magazine, and the tick its reload ends.
int roundsLeft = 0, inMagazine = 0, reloadedAt = 0;

void say(const char* what, int n) {
    printf("lag-player: %s %d\n", what, n);
    fflush(stdout);
}

// The way from a team's start behind its portal's barrier to (x, z): round
// the barrier, out of the portal, along the middle of the road.
struct Walk {
    float x[5], z[5];
    int count = 0, at = 0;
};
Walk walk;

void planWalk(const Human& me, float x, float z) {
    float side = me.z < 0.0f ? -1.0f : 1.0f;
    walk = Walk{};
    auto add = [](float wx, float wz) {
        walk.x[walk.count] = wx;
        walk.z[walk.count] = wz;
        walk.count++;
    };
    add(walkwayX, me.z);
    add(walkwayX, side * portalZ);
    add(0.0f, side * portalZ);
    add(0.0f, z);  // the middle of the road is clear end to end
    add(x, z);
}

// One tick of the way: facing the next waypoint, the forward key down, as
// a person with the mouse and the keys runs there; true once there, facing
// `yaw` with no key down.
bool walkOn(Human& me, float yaw) {
    me.input = 0;
    while (walk.at < walk.count) {
        float dx = walk.x[walk.at] - me.x, dz = walk.z[walk.at] - me.z;
        if (sqrtf(dx * dx + dz * dz) > arrivedWithin) {
            me.yaw = atan2f(dx, dz);
            me.input = IN_FORWARD;
            return false;
        }
        walk.at++;
    }
    me.yaw = yaw;
    return true;
}

void runnerTick(Human& me) {
    if (matchTicks == 1) {
        planWalk(me, laneMinX, laneZ);
        strafe = 1;
    }
    if (!walkOn(me, 0.0f)) return;  // then facing +z, the shooter; right is +x
    if (me.x >= laneMaxX) strafe = -1;
    if (me.x <= laneMinX) strafe = 1;
    me.yaw = 0.0f;
    me.input = strafe > 0 ? IN_STRAFE_RIGHT : IN_STRAFE_LEFT;
}

int findEnemy(const Human& me) {
    for (int h = 0; h < humanCount; h++)
        if (h != localSlot && humans[h].state != Empty && humans[h].team != me.team) return h;
    return -1;
}

void resolveOldest(bool hit) {
    if (pending.empty()) return;
    int id = pending.front().id;
    pending.erase(pending.begin());
    if (hit) {
        hitsCounted++;
        say("hit", id);
    } else {
        missesCounted++;
        say("miss", id);
    }
}

void shooterTick(Human& me) {
    tickCounter++;
    if (matchTicks == 1) {
        planWalk(me, shooterX, shooterZ);
        tracked = 0;
        int hand = handSlot(me);
        roundsLeft = me.magazine[hand] + me.reserve[hand];
        inMagazine = me.magazine[hand];
        reloadedAt = 0;
        enemySlot = findEnemy(me);
        if (enemySlot >= 0) {
            enemyHealth = humans[enemySlot].health;
            enemyRecoil = humans[enemySlot].recoilSpread;
        }
    }
    bool standing = walkOn(me, kPi);
    if (enemySlot < 0) return;
    const Human& e = humans[enemySlot];
    // The host's word on a round: its hit report hurts the runner here too
    // and shakes his aim; one report at most per round (no penetration).
    if (e.health < enemyHealth || e.recoilSpread > enemyRecoil) resolveOldest(true);
    enemyHealth = e.health;
    enemyRecoil = e.recoilSpread;
    while (!pending.empty() && tickCounter - pending.front().firedAt > verdictTicks)
        resolveOldest(false);
    if (!humanAlive(e)) {
        // Rounds still on their way when he fell have nothing left to hit.
        pending.clear();
        return;
    }
    // Where this screen shows him, the newest first.
    for (int i = trackTicks - 1; i > 0; i--) {
        trackX[i] = trackX[i - 1];
        trackZ[i] = trackZ[i - 1];
    }
    trackX[0] = e.x;
    trackZ[0] = e.z;
    if (tracked < trackTicks) tracked++;
    if (!standing || matchTicks < settleTicks || tickCounter < firstPingTicks || tracked < trackTicks) return;
    // Only at a runner strafing in his lane.
    if (fabsf(trackZ[0] - laneZ) > 0.5f || fabsf(trackZ[12] - laneZ) > 0.5f) return;
    int w = weaponInHand(me);
    const WeaponSpec& round = weaponTable[w];
    if (w == WeaponNone || w == WeaponGrenade || w == WeaponCase || w == WeaponShotgun || roundsLeft <= 0) return;
    if (tickCounter < reloadedAt) return;
    if (inMagazine <= 0) {
        inMagazine = round.magazineSize < roundsLeft ? round.magazineSize : roundsLeft;
        reloadedAt = tickCounter + round.reloadTime;
        return;
    }
    if (hitsCounted + missesCounted + (int)pending.size() >= shotsWanted) return;
    if (tickCounter - lastShotAt < fireInterval) return;
    float speedNow = (trackX[0] - trackX[6]) / 6.0f;
    float speedBefore = (trackX[6] - trackX[12]) / 6.0f;
    float speed = fabsf(speedNow);
    if (speed < steadyLow || speed > steadyHigh) return;
    if ((speedNow > 0.0f) != (speedBefore > 0.0f) || fabsf(speedNow - speedBefore) > steadyJitter)
        return;
    const float eyeX = me.x, eyeY = me.y + eyeHeight, eyeZ = me.z;
    float dx = trackX[0] - eyeX, dz = trackZ[0] - eyeZ;
    float flightTicks = sqrtf(dx * dx + dz * dz) / ((float)round.bulletSpeed * 0.25f);
    float leadX = trackX[0] + speedNow * flightTicks;
    if (speedNow > 0.0f && leadX > laneMaxX - turnMargin) return;
    if (speedNow < 0.0f && leadX < laneMinX + turnMargin) return;
    float tx = leadX - eyeX, ty = e.y + chestHeight - eyeY, tz = trackZ[0] - eyeZ;
    float yaw = atan2f(tx, tz);
    float pitch = atan2f(ty, sqrtf(tx * tx + tz * tz));
    int id = 1000 + shotsFired;
    sentMessages.shot({.x = eyeX, .y = eyeY, .z = eyeZ, .yaw = yaw, .pitch = pitch,
                       .speed = (uint8_t)round.bulletSpeed, .penetration = (uint8_t)round.penetration,
                       .team = (uint8_t)me.team, .life = (uint8_t)roundLife, .power = (uint8_t)round.damage,
                       .shooter = (uint8_t)localSlot, .bulletId = id});
    shotsFired++;
    roundsLeft--;
    inMagazine--;
    lastShotAt = tickCounter;
    pending.push_back({id, tickCounter});
    say("shot", id);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (strcmp(argv[1], "runner") != 0 && strcmp(argv[1], "shooter") != 0)) {
        fprintf(stderr, "usage: bench_lag_player runner|shooter PORT [SHOTS]\n");
        return 2;
    }
    bool shooter = strcmp(argv[1], "shooter") == 0;
    if (shooter) shotsWanted = argc > 3 ? atoi(argv[3]) : 60;
    if (shooter && (shotsWanted < 1 || shotsWanted > 100000)) return 2;
    int start = startScriptedClient("bench_lag_player", argv[2], shooter ? "shooter" : "runner", onStop);
    if (start != 0) return start;
    // The client's tick of the main loop, with the script in the place of
    // the keyboard and mouse.
    while (running && !stopNow) {
        sampleKeyboard(false);
        if (gameState == Playing) updateEffects();
        networkStep();
        if (gameState == Playing) {
            if (!matchRunning) {
                matchRunning = true;
                matchTicks = 0;
            }
            matchTicks++;
            if (validHumanSlot(localSlot) && humanAlive(humans[localSlot])) {
                if (shooter)
                    shooterTick(humans[localSlot]);
                else
                    runnerTick(humans[localSlot]);
            }
            runWorldSteps();
            followCamera();
        } else {
            matchRunning = false;
        }
        finishTick();
        paceTick();
        measureTickRate();
        if (shooter && hitsCounted + missesCounted >= shotsWanted) break;
    }
    if (shooter) {
        // The host's own measurement of this player's round trip, from the
        // session table its pings carry.
        int ping = sessionIndex >= 0 && sessionIndex < sessionCount ? sessionTable[sessionIndex].ping : -1;
        printf("lag-player: done shots %d hits %d ping %d\n", hitsCounted + missesCounted, hitsCounted,
               ping);
        fflush(stdout);
    }
    shutDown();
    platformStop();
    return 0;
}
