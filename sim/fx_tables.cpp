/*
 * Empties the short-lived tables of a mission by calling each one's own clear function.
 */
#include "sim/fx_tables.h"

#include "fx/effects.h"
#include "fx/wall_marks.h"
#include "sim/bullets.h"
#include "sim/grenades.h"
#include "sim/position_history.h"

void clearFxTables() {
    clearEffects();
    clearWallMarks();
    clearBullets();
    clearGrenades();
    clearPositionHistory();
}
