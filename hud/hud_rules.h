#pragma once
// The rules of the HUD that need no screen: colours, words, widths, rows.
#include <cstdint>

uint32_t healthColour(int health);
// "FINE", "CAUTION", "DANGER" or "DEAD" (dead only when lying or falling).
const char* healthWord(int health, bool deadOrDying);
// How far the crosshair opens: moveSpread - the weapon's spreadMin + recoilSpread.
int crosshairSpread(int moveSpread, int spreadMin, int recoilSpread);
// Glyph width of a log line of length characters starting at x: it ends at
// the right edge, never wider than 14 pixels.
float logGlyphWidth(float x, int length);

// A log entry placed on a row; entry -1 marks a row kept free.
struct LogRow {
    int32_t entry;
    float y;
};
// The ten entries oldest first, from the write position, rows 18 apart.
void layoutMessageLog(int writePos, float y, LogRow rows[10]);
// The newest n (at most 10) entries, the newest on the lowest row; returns
// the row count and sets chatRowY to the row below the newest.
int layoutRecentMessages(int writePos, float y, int n, LogRow rows[10], float* chatRowY);

// Which parts of the screen a camera pressed against a wall blacks out.
enum WallGuardSide : uint8_t { GuardUp = 1, GuardDown = 2, GuardLeft = 4, GuardRight = 8 };
// Tests the four points 0.12 from the eye, 25 degrees off the view up, down,
// left and right, against the level's blocks.
uint8_t wallGuardSides(float eyeX, float eyeY, float eyeZ, float yaw, float pitch);
