#pragma once
// Grenades in flight.

void updateGrenades();
