#pragma once
// The window's keyboard and mouse for the local player.

// Copies keysNow to keysBefore and reads the whole keyboard state; a window
// in the background reads as no key down, so nothing typed elsewhere acts here.
void sampleKeyboard(bool foreground);
// Builds the input word of human localSlot, handles zoom, F2 and Home, reads the mouse.
void sampleLocalInput();
