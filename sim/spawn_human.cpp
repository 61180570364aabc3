#include "sim/characters.h"
#include "sim/human.h"
#include "world/weapon_table.h"

static void armSlot(Human& h, int slot, int weapon) {
    h.weapon[slot] = (int8_t)weapon;
    int size = weaponTable[weapon].magazineSize;
    h.magazine[slot] = (uint8_t)size;
    h.reserve[slot] = (uint8_t)(2 * size);
}

int spawnHuman(float x, float y, float z, float yaw, int character, int team, int weaponA,
               int weaponB) {
    // Rows and teams come from point files and the network: a value outside
    // its table would index past the character or weapon table.
    if (!validCharacter(character) || team < 0 || team > 1) return -1;
    const CharacterSpec& soldier = characterTable[character];
    if (weaponA == -1) weaponA = soldier.weapon0;
    if (weaponB == -1) weaponB = soldier.weapon1;
    if (!validWeapon(weaponA) || !validWeapon(weaponB)) return -1;

    for (int i = 0; i < humanCount; i++) {
        Human& h = humans[i];
        if (h.state != Empty) continue;
        h.x = x;
        h.y = y;
        h.z = z;
        h.yaw = yaw;
        h.deathTilt = 0;
        h.pitch = -0.5235987f;  // 30 degrees down
        h.bodyYaw = yaw;
        h.velX = h.velY = h.velZ = 0;
        h.turnRate = h.lookRate = 0;
        h.animFrame = 0;
        h.animCounter = 0;
        h.animKind = 0;
        h.state = Ready;
        h.stateTimer = 0;
        h.character = (int8_t)character;
        h.team = (uint8_t)team;
        h.health = soldier.health;
        h.activeSlot = 1;
        h.fireCooldown = 0;
        h.recoilSpread = 0;
        h.moveSpread = 0;
        armSlot(h, 0, weaponA);
        armSlot(h, 1, weaponB);
        h.input = 0;
        h.hitDirection = noHitDirection;
        // armAngle, animStep, controller and lastAttacker keep their values:
        // the host's seating sets the controller after all spawns.
        return i;
    }
    return -1;
}
