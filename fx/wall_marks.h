#pragma once
// Blood marks on walls.

void updateWallMarks();
