#pragma once
// The automatic player: drives the local human instead of keyboard and mouse.
#include <cstdint>

enum AutoMode : int32_t {
    AutoIdle = 0,
    AutoAttack = 1,  // autoTarget: the enemy human
    AutoFetch = 2,   // autoTarget: a ground weapon slot, or -1 while looking
    AutoWander = 3,
    AutoFollow = 4,  // autoTarget: the team-mate
    AutoAlert = 5,   // autoTarget: whole degrees the bullet came from
};

// Kept between ticks and missions; zero at program start.
extern int32_t autoMode;
extern int32_t autoTarget;
extern uint16_t autoKeys;  // held InputBits, reaching the input word from the next tick on

// One tick: writes the input word of localSlot.
void runAutomaticPlayer();
