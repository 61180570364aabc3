#pragma once
// Where the host believes a seated human can be: its last accepted report of
// position, held against the movement rules. A client moves its own human
// and reports it every sixth tick; a report that no honest sequence of keys
// explains is refused and the last good one stands, so the host's relay,
// its hit tests and its pick-ups all see a body that moved as bodies move.
#include <cstdint>

#include "sim/human.h"

// Ticks a report covers: a client reports every sixth tick, and the host's
// pace check holds it to that rate.
constexpr int32_t ticksPerReport = 6;
// Running settles at 0.14 a tick (a push of 0.07, halved every tick).
constexpr float runPerTick = 0.14f;
// What moves a body faster than running, per report: a crowd pushes up to
// (0.5 - d) x 0.45 a tick until the bodies part (about 0.55 in all), a slide
// off a slope sets 0.12 a tick before the keys add theirs (0.3 over a
// report), and the wire truncates each coordinate by up to 0.02.
constexpr float moveTolerance = 0.7f;
// The farthest a report may lie from the last accepted one, horizontally.
constexpr float reportReach = runPerTick * ticksPerReport + moveTolerance;
// A jump starts at 0.22 up and loses 0.0066 each of three sub-steps a tick
// of 0.33 x the speed: 0.33 x (34 x 0.22 - 0.0066 x 561) = 1.247 above the
// ground. A ledge ahead lifts the body 0.04 a tick on top of that.
constexpr float jumpRise = 1.25f;
constexpr float climbPerTick = 0.04f;
// Falling gains 0.0198 a tick down to 0.7 a tick.
constexpr float fallPerTick = 0.7f;
// Reports in the air in a row, not coming down, before the body must be
// falling: a jump is about 23 ticks in the air, half of them rising. A body
// beside a ledge is not in the air: pressed against one it cannot climb
// onto (a counter under a low ceiling), the ledge lifts it every few ticks
// and it hangs there as long as it presses on. A report over higher ground
// than the last does not count: hopping up a long flight of stairs.
constexpr int32_t hoverReports = 6;

struct MovementBound {
    int8_t bounded;         // 1 once the host's match start placed the human
    float x, y, z;          // feet at the last accepted report
    float floor;            // floorBelow those feet
    float ground[4];        // the floor under each of the latest accepted reports
    int32_t groundRing;     // next place in ground
    int32_t pending;        // reports since the last accepted one
    int32_t hovering;       // accepted reports in a row up in the air, not falling
};

extern MovementBound movementBounds[humanCount];

// The human where the match start put it.
void takeMovementBounds(int slot);
void clearMovementBounds();

enum MoveVerdict : int8_t {
    MoveAllowed = 0,
    MoveTooFar,     // farther than running and the tolerance explain
    MoveTooHigh,    // higher above the ground than a jump
    MoveHovering,   // staying up in the air
    MoveInBlock,    // the body inside a block
    MoveUnderFloor, // through the floor under the last position
};
// Judges a report of the human's feet; an allowed one becomes the last
// accepted. `figure` receives the distance or height that failed.
MoveVerdict judgeReport(int slot, float x, float y, float z, float* figure);
// The highest top of a solid at most a little above y under the body's
// footprint at (x, z); -1e9 over nothing.
float floorBelow(float x, float y, float z);
