/*
 * Gives a bullet's rewind from its shooter's stored lag, checking the slot before indexing.
 */
#include "sim/shooter_view.h"

#include "common/network_settings.h"
#include "sim/position_history.h"

float shooterViewTicks[humanCount];

float bulletRewindTicks(int32_t shooter) {
    if (classicHits || !validHumanSlot(shooter)) return 0.0f;
    return clampRewind(shooterViewTicks[shooter]);
}
