#pragma once
// Movement of the human this machine controls: keys, mouse, running,
// collision with the level, steps, slopes, falling and landing.

// A body moving into a solid whose top is at most ledgeStep above its feet,
// ledgeAhead ahead of them, is lifted onto it a little every tick.
constexpr float ledgeAhead = 0.2f;
constexpr float ledgeStep = 0.32f;

// Steps 1..11 of the local human's tick (the weapon actions follow separately).
void moveLocalHuman(int slot);
// True when the human's feet rest on a block: all four points of one of the
// two small rings just below the feet lie inside blocks.
bool humanStands(int slot);
