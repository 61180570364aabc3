#pragma once
// Weapons lying in the level: the fall of thrown-away weapons and, on the
// host, the pick-ups.

void updateGroundWeapons();
