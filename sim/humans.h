#pragma once
// The 13 human slots and their update.

void updateHumans();
// True when slot holds a human that is alive or still falling (Dying):
// neither Empty nor lying Dead. The host's spectator camera watches these.
bool humanIsAliveOrDying(int slot);
// True when the slot is Empty or Dead.
bool humanIsGone(int slot);
