/*
 * Lets loose weapons drop to the floor and humans take them. For each occupied entry
 * updateGroundWeapons first runs the fall, on host and client alike, and then, on the host, offers
 * the weapon to the humans in slot order. An entry counts as free once its weapon is WeaponNone.
 */
#include "sim/ground_weapons.h"

#include <cmath>

#include "common/game_state.h"
#include "fx/sent_messages.h"
#include "sim/characters.h"
#include "sim/human.h"
#include "sim/weapon_bounds.h"
#include "sim/weapons.h"
#include "world/collision.h"
#include "world/ground_weapon_table.h"

static constexpr float pickUpReach = 0.38f;
// Minus 20 degrees; updateHumans halves armAngle each tick, so the arms come up smoothly after a
// pick-up.
static constexpr float armsLowered = -0.34906578f;

static void fall(GroundWeapon& g) {
    // Two half steps a tick, each with its own wall and floor test. Gravity is added in both,
    // about 0.03 a tick.
    for (int half = 0; half < 2 && g.falling == 1; half++) {
        float px = g.x, pz = g.z;
        g.x += g.velX * 0.5f;
        g.y += g.velY * 0.5f;
        g.z += g.velZ * 0.5f;
        // Against a wall it stops moving sideways but goes on falling.
        if (pointInBlocks(g.x, g.y, g.z)) {
            g.x = px;
            g.z = pz;
        }
        if (pointInBlocks(g.x, g.y - 0.08f, g.z)) {
            g.falling = 0;
            break;
        }
        g.velY -= 0.015f;
        if (g.velY < -0.18f) g.velY = -0.18f;
        g.velX *= 0.98f;
        g.velZ *= 0.98f;
    }
}

static bool canPickUp(const Human& h, const GroundWeapon& g) {
    if (h.state != Ready || weaponInHand(h) != WeaponNone) return false;
    if (validCharacter(h.character) && characterTable[h.character].kind == KindUnarmed) return false;
    float dx = g.x - h.x, dz = g.z - h.z;
    if (!(sqrtf(dx * dx + dz * dz) < pickUpReach)) return false;
    float dy = g.y - h.y;
    return dy > -0.1f && dy < 2.0f;
}

static void offerToHumans(GroundWeapon& g) {
    // The lowest slot in reach wins, and the return keeps one weapon from going to two humans.
    for (int i = 0; i < humanCount; i++) {
        Human& h = humans[i];
        if (!canPickUp(h, g)) continue;
        sentMessages.weaponPickedUp({.humanSlot = i, .itemId = g.identifier});
        // What the taker may now fire: the rounds the weapon lay there with.
        grantWeapon(i, g.weapon, g.magazine + g.spare);
        int hand = handSlot(h);
        h.weapon[hand] = g.weapon;
        h.armAngle = armsLowered;
        // Cleared last, since the grant and the hand above still read it.
        g.weapon = WeaponNone;
        return;
    }
}

void updateGroundWeapons() {
    for (GroundWeapon& g : groundWeapons) {
        if (g.weapon == WeaponNone) continue;
        fall(g);
        if (netRole == RoleHost) offerToHumans(g);
    }
}
