#pragma once
#include <cstdint>
// The local player's keys and mouse motion, turned into its input word; the
// window room's keyboard and mouse are read by front/window_input.h.

// End of every tick: zoom off without a scope or while reloading; the mouse scale.
void updateZoomAndMouseScale();
// Builds the input bits from the key state (no side effects), for the given
// weapon singleShot flag and active slot.
uint16_t inputBitsFromKeys(bool singleShotWeapon, int activeSlot);
// The mouse deltas from the counts of one tick (right and down positive), all
// of them: no clamp, however far the mouse went.
void setMouseDeltas(int motionX, int motionY);
// Builds the input word of human localSlot from the keys, handles zoom, F2 and Home.
void steerByKeys();
