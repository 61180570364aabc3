/*
 * Calls five clear functions in turn, the position history's among them.
 */
#include "fx/fx_tables.h"

#include "fx/bullets.h"
#include "fx/effects.h"
#include "fx/grenades.h"
#include "fx/position_history.h"
#include "fx/wall_marks.h"

void clearFxTables() {
    clearEffects();
    clearWallMarks();
    clearBullets();
    clearGrenades();
    clearPositionHistory();
}
