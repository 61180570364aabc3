/*
 * Advances the occupied human slots by one tick. updateHumans lets a Dying body fall until
 * fallDown marks it Dead. For a living one it runs movement and weapon actions if the slot is the
 * client's own, then steps the legs by the animation kind and step stored in the human. stateTimer
 * is raised last, so a state that begins at 0 is handled once with the timer still at 0.
 */
#include "sim/humans.h"

#include <cmath>

#include "common/game_state.h"
#include "common/units.h"
#include "fx/effect_presets.h"
#include "sim/characters.h"
#include "sim/human.h"
#include "sim/movement.h"
#include "sim/weapons.h"

static constexpr float degree = 0.017453289f;
static constexpr int dyingTicks = 15;  // the timer value at which the body lies still
static constexpr int emptyHandsPose = 27;  // hold pose of an empty hand

bool humanIsAliveOrDying(int slot) {
    return validHumanSlot(slot) && humans[slot].state != Empty && humans[slot].state != Dead;
}

bool humanIsGone(int slot) { return !humanIsAliveOrDying(slot); }

static void fallDown(Human& h) {
    h.bodyYaw = h.yaw;
    // hitDirection is a world direction toward the source of the hit; less the yaw, it tells front
    // from back.
    float rel = (float)h.hitDirection * degree - h.yaw;
    wrapAngle(rel);
    // The sign chosen on the first tick is kept, and the tilt grows faster each tick. Starting
    // from timer 0 and no tilt, 1 degree and then 0.75 times each of 1 to 15 add up to 91 degrees.
    if (h.deathTilt == 0.0f)
        h.deathTilt = fabsf(rel) < quarterTurnSixPlaces ? degree : -degree;  // a hit from the front falls back
    else if (h.deathTilt > 0.0f)
        h.deathTilt += (float)h.stateTimer * 0.013089966f;
    else
        h.deathTilt -= (float)h.stateTimer * 0.013089966f;
    h.pitch += h.pitch > 0.0f ? 0.104719736f : -0.104719736f;
    if (h.pitch > quarterTurnSixPlaces) h.pitch = quarterTurnSixPlaces;
    if (h.pitch < -quarterTurnSixPlaces) h.pitch = -quarterTurnSixPlaces;
    if (h.stateTimer < dyingTicks) return;
    h.state = Dead;
    h.stateTimer = 0;
    if (validCharacter(h.character) && characterTable[h.character].kind == KindRobot)
        for (int i = 0; i < 3; i++) spawnRobotSmoke(vec3(h.x, h.y, h.z));
}

static int8_t wrapInt8(int v) { return (int8_t)(uint8_t)(v & 0xff); }

static void animateLegs(Human& h) {
    int counter = h.animCounter + h.animStep;
    if (h.animKind == 1) {
        int frame = h.animFrame;
        // With animStep 4 the counter goes 4, 8 and the frame changes every second tick; a step of
        // -2 plays the cycle backwards.
        if (counter > 6) {
            frame = frame >= 12 ? 1 : frame + 1;
            counter = 0;
        }
        if (counter < 0) {
            frame = frame <= 1 ? 12 : frame - 1;
            counter = 6;
        }
        h.animFrame = (uint8_t)frame;
    } else if (h.animKind == 2) {
        // Every third count shows the next walk frame: 3 gives frame 13, 24 gives frame 20, and
        // then the count restarts.
        if (counter > 0 && counter <= 24 && counter % 3 == 0) h.animFrame = (uint8_t)(12 + counter / 3);
        if (counter == 24) counter = 0;
    } else {
        h.animFrame = 0;
    }
    h.animCounter = wrapInt8(counter);
}

void updateHumans() {
    for (int i = 0; i < humanCount; i++) {
        Human& h = humans[i];
        if (h.state == Empty) continue;
        h.armAngle *= 0.5f;
        if (h.state == Dying) {
            fallDown(h);
        } else if (humanAlive(h)) {
            // A client moves only its own human; the others arrive from the host.
            if (netRole == RoleClient && i == localSlot) {
                moveLocalHuman(i);
                applyWeaponActions(i);
            }
            // Tested again in case the calls above changed the state.
            if (humanAlive(h)) {
                animateLegs(h);
                if (h.controller != -1 && (h.state == Ready || h.state == Changing) &&
                    weaponTable[weaponInHand(h)].holdPose == emptyHandsPose)
                    h.armAngle = -1.2217302f - h.pitch;  // the arms hang straight down
            }
        }
        h.stateTimer = (uint8_t)(h.stateTimer + 1);
    }
}
