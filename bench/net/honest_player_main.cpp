// A scripted honest player for the slow-link benchmark: a real client (the
// game's own start-up, network step, client session, movement, weapons and
// tick pacing) whose keys are a script of every action a person has: runs
// and walks in every direction with turns, jumps (on stairs too), fire held
// and tapped, the fire-mode key, reloads of part-full magazines, weapon
// changes, a weapon thrown away and walked over to be picked up again, every
// grenade down to the last, and firing on until the Death arrives. Players
// of one team start side by side and crowd each other; on a mission with
// openings they fall out of the level now and then. Like a careful person it
// throws a grenade only where it sees none of its team near the burst (nor
// itself): with team-mates in the way it holds the throw and turns.
//
//   bench_honest_player PORT NAME SEED
//
// It joins 127.0.0.1:PORT (a slow link in the benchmark) from the working
// directory's data tree and plays until it is stopped or its host goes; at
// the end it prints what its human did, as its own simulation counted it:
// "honest-player: shots S throws T reloads R changes C drops D pickups P
// modes M jumps J deaths X".
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/local_input.h"
#include "app/main_loop.h"
#include "app/tick_pacer.h"
#include "bench/net/careful_throw.h"
#include "common/game_state.h"
#include "common/input_state.h"
#include "front/window_input.h"
#include "fx/effects.h"
#include "match/network_step.h"
#include "net/session.h"
#include "sim/cameras.h"
#include "sim/human.h"
#include "tests/support/scripted_client.h"
#include "window/window.h"
#include "world/weapon_table.h"

namespace {

volatile sig_atomic_t stopNow = 0;
void onStop(int) { stopNow = 1; }

uint32_t seed = 1;
int draw(int n) {
    seed = seed * 1103515245u + 12345u;
    return (int)((seed >> 16) % (uint32_t)n);
}

// One action of the script, held for a number of ticks.
enum Action {
    Run,        // a direction key (or two), with turns
    Walk,       // the walk key
    Jump,       // running with the jump key held: hops, and up stairs
    FireHeld,   // the fire key held: automatic weapons fire at their rate
    FireTaps,   // the fire key pressed again and again: single shots
    SwitchMode, // the fire-mode key, then a burst
    Reload,     // a reload, most often of a magazine part full
    Change,     // the other weapon slot
    DropAndTake,// the weapon thrown away, then a walk after it to take it again
    Stand,
    actionCount
};

int action = Stand, actionTicks = 0, moveKeys = 0, turnKeys = 0;

bool sameWeapon4(int a, int b) { return (a == 4 && b == 16) || (a == 16 && b == 4); }

// What the human did, seen from one tick to the next.
struct Done {
    int shots, throws, reloads, changes, drops, pickups, modes, jumps, deaths;
};
Done done{};
Human before{};

void count(const Human& now, bool same) {
    if (!same) {
        before = now;
        return;
    }
    int hand = handSlot(now), was = handSlot(before);
    if (hand == was && now.weapon[hand] == before.weapon[was] && now.magazine[hand] < before.magazine[was])
        (now.weapon[hand] == WeaponGrenade ? done.throws : done.shots) += 1;
    if (now.weapon[hand] == WeaponNone && before.weapon[hand] == WeaponGrenade && before.magazine[hand] == 1) done.throws++;
    if (now.state == Reloading && before.state != Reloading) done.reloads++;
    if (now.state == Changing && before.state != Changing) {
        if (before.weapon[hand] == WeaponNone && now.weapon[hand] != WeaponNone) done.pickups++;
        else done.changes++;
    }
    if (now.weapon[hand] == WeaponNone && before.weapon[hand] != WeaponNone && hand == was &&
        before.weapon[hand] != WeaponGrenade)
        done.drops++;
    if (now.weapon[hand] != before.weapon[hand] && sameWeapon4(now.weapon[hand], before.weapon[hand])) done.modes++;
    if (now.velY > 0.2f && before.velY <= 0.0f) done.jumps++;
    if (humanAlive(before) && !humanAlive(now)) done.deaths++;
    before = now;
}

void nextAction(const Human& me) {
    action = draw(actionCount);
    // Throwing weapons away is rare for a person; most of the time it shoots.
    if (action == DropAndTake && draw(4) != 0) action = FireHeld;
    actionTicks = 20 + draw(60);
    const int directions[] = {IN_FORWARD, IN_BACK, IN_STRAFE_LEFT, IN_STRAFE_RIGHT, IN_FORWARD | IN_STRAFE_LEFT,
                              IN_FORWARD | IN_STRAFE_RIGHT, IN_BACK | IN_STRAFE_LEFT, IN_BACK | IN_STRAFE_RIGHT};
    moveKeys = directions[draw(8)];
    turnKeys = draw(3) == 0 ? IN_TURN_LEFT : (draw(2) == 0 ? IN_TURN_RIGHT : 0);
    if (action == DropAndTake) actionTicks = 45;
    (void)me;
}

uint16_t scriptTick(const Human& me, int mySlot, int tick) {
    if (--actionTicks <= 0) nextAction(me);
    uint16_t keys = 0;
    switch (action) {
    case Run: keys = (uint16_t)(moveKeys | turnKeys); break;
    case Walk: keys = (uint16_t)(IN_WALK | turnKeys); break;
    case Jump: keys = (uint16_t)(moveKeys | IN_JUMP); break;
    case FireHeld: keys = (uint16_t)(IN_FIRE | (tick % 3 == 0 ? moveKeys : 0)); break;
    case FireTaps: keys = (uint16_t)(tick % 4 == 0 ? IN_FIRE : 0); break;
    case SwitchMode: keys = (uint16_t)(actionTicks % 30 == 0 ? IN_SWITCH_MODE : IN_FIRE); break;
    case Reload: keys = (uint16_t)(actionTicks == 5 ? IN_RELOAD : (actionTicks > 5 ? IN_FIRE : 0)); break;
    case Change: keys = (uint16_t)(actionTicks == 10 ? IN_CHANGE_WEAPON : 0); break;
    case DropAndTake:
        // Thrown forward at 0.15 a tick, it lands a few units ahead: run on after it.
        if (actionTicks == 44) keys = IN_DROP_WEAPON;
        else if (actionTicks < 40) keys = IN_FORWARD;
        break;
    default: break;
    }
    // Team-mates, or itself, near where the grenade would burst: no throw
    // now; it turns to look for a clear spot.
    if ((keys & IN_FIRE) && !throwIsCareful(me, mySlot)) {
        keys = (uint16_t)(keys & ~IN_FIRE);
        if (!(keys & (IN_TURN_LEFT | IN_TURN_RIGHT))) keys = (uint16_t)(keys | IN_TURN_LEFT);
    }
    return keys;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: bench_honest_player PORT NAME SEED\n");
        return 2;
    }
    seed = (uint32_t)strtoul(argv[3], nullptr, 10) * 2654435761u + 1u;
    int start = startScriptedClient("bench_honest_player", argv[1], argv[2], onStop);
    if (start != 0) return start;
    int tick = 0, lastSlot = -1;
    // The client's tick of the main loop, with the script at the keys.
    while (running && !stopNow) {
        sampleKeyboard(false);
        if (gameState == Playing) updateEffects();
        networkStep();
        if (gameState == Playing) {
            tick++;
            if (validHumanSlot(localSlot) && humanAlive(humans[localSlot]))
                humans[localSlot].input = scriptTick(humans[localSlot], localSlot, tick);
            runWorldSteps();
            if (validHumanSlot(localSlot)) count(humans[localSlot], localSlot == lastSlot && tick > 1);
            lastSlot = localSlot;
            followCamera();
        } else {
            tick = 0;
        }
        finishTick();
        paceTick();
        measureTickRate();
    }
    printf("honest-player: shots %d throws %d reloads %d changes %d drops %d pickups %d modes %d jumps %d deaths %d\n",
           done.shots, done.throws, done.reloads, done.changes, done.drops, done.pickups, done.modes, done.jumps,
           done.deaths);
    fflush(stdout);
    shutDown();
    platformStop();
    return 0;
}
