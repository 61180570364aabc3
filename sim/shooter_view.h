#pragma once
// How far each shooter's screen lags behind the host's own picture of the
// other humans. The host's session sets it from its own ping measurements;
// the bullets of that shooter are tested against the bodies of that moment.
#include <cstdint>

#include "sim/human.h"

// Ticks behind, per human slot; 0 for a human no remote player steers.
extern float shooterViewTicks[humanCount];
// The rewind for a bullet of this shooter, in ticks: his lag within the
// rewind limit, and 0 with classic hits or for a slot outside the table.
float bulletRewindTicks(int32_t shooter);
