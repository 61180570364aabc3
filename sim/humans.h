#pragma once
// The 13 human slots and their update.

void updateHumans();
// Host spectator: true when slot holds a human that is neither Empty nor Dead.
bool humanIsActive(int slot);
// True when the slot is Empty or Dead.
bool humanIsGone(int slot);
