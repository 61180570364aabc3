#pragma once
// Bullets in flight.

void updateBullets();
