#pragma once
// Emptying the bullet, grenade, effect and wall-mark pools (mission start).

void clearFxTables();
