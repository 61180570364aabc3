#pragma once
// Weapons lying in the level.

void updateGroundWeapons();
