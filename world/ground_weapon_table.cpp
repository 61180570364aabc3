#include "world/ground_weapon_table.h"

#include <cmath>

#include "world/weapon_table.h"

GroundWeapon groundWeapons[groundWeaponCount];

int placeGroundWeapon(float x, float y, float z, float yaw, int weaponRow, int magazine, int spare,
                      float moveYaw, float speed, float velY) {
    // Row 0 would look like a free slot; rows past the table would be drawn
    // and picked up from outside it.
    if (weaponRow <= 0 || weaponRow >= weaponCount) return -1;
    for (int i = 0; i < groundWeaponCount; i++) {
        GroundWeapon& g = groundWeapons[i];
        if (g.weapon != 0) continue;
        g.x = x;
        g.y = y;
        g.z = z;
        g.yaw = yaw;
        g.velX = sinf(moveYaw) * speed;
        g.velY = velY;
        g.velZ = cosf(moveYaw) * speed;
        g.weapon = (int8_t)weaponRow;
        g.magazine = (uint8_t)magazine;
        g.spare = (uint8_t)spare;
        g.falling = 1;
        g.identifier = i;
        return i;
    }
    return -1;
}

void clearGroundWeapons() {
    for (int i = 0; i < groundWeaponCount; i++) groundWeapons[i].weapon = 0;
}
