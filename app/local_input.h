#pragma once
#include <cstdint>
// The local player's keyboard and mouse, turned into its input word.

// Copies keysNow to keysBefore and reads the whole keyboard state; a window
// in the background reads as no key down, so nothing typed elsewhere acts here.
void sampleKeyboard(bool foreground);
// Builds the input word of human localSlot, handles zoom, F2 and Home, reads the mouse.
void sampleLocalInput();
// End of every tick: zoom off without a scope or while reloading; the mouse scale.
void updateZoomAndMouseScale();
// Builds the input bits from the key state (no side effects), for the given
// weapon singleShot flag and active slot.
uint16_t inputBitsFromKeys(bool singleShotWeapon, int activeSlot);
// The mouse deltas from the counts of one tick (right and down positive), all
// of them: no clamp, however far the mouse went.
void setMouseDeltas(int motionX, int motionY);
