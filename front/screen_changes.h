#pragma once
// Screens that wait: the waiting screen, the mission menu, the options
// screen and a paused playback show what the game's state says and nothing
// that moves by itself, so they are drawn again only when that state (or
// the window, or an input event) has changed since the frame last drawn.
// The tick goes on at its pace for the host and the network either way.

// True while the screen shown is one that waits.
bool screenWaits();
// True when the screen may differ from the frame last drawn: its state or
// the window changed, an input event came, or no frame was drawn yet.
bool screenChangedSinceDrawn();
// Remembers the state the frame just drawn shows.
void noteScreenDrawn();
// Forgets it: the next frame is drawn whatever the state.
void forgetDrawnScreen();
