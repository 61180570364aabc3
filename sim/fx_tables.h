#pragma once
// Emptying the bullet, grenade, effect and wall-mark pools and the host's
// history of where the humans stood (mission start).

void clearFxTables();
