/*
 * Two stateless table lookups, each checking its index first, so any frame or sky number may be
 * passed.
 */
#include "render/scene_rules.h"

int legPoseModel(int animFrame) {
    static const int8_t poses[21] = {1,  56, 2,  51, 3,  52, 4,  53, 5,  54, 6,
                                     55, 7,  50, 17, 47, 18, 48, 19, 49, 20};
    return animFrame >= 0 && animFrame <= 20 ? poses[animFrame] : 1;
}

uint32_t skyFogColour(int sky) {
    static const uint8_t colours[6][3] = {{15, 15, 15}, {60, 90, 80}, {25, 25, 30},
                                          {10, 20, 30}, {30, 10, 10}, {90, 55, 40}};
    if (sky < 0 || sky > 5) return 0xFF000000u;
    // Each entry fills its own byte below a full top byte: sky 1 gives 0xFF3C5A50.
    return 0xFF000000u + colours[sky][0] * 0x10000u + colours[sky][1] * 0x100u + colours[sky][2];
}
