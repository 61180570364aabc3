#pragma once
// The host's memory of where every human stood over the last second, one
// entry per tick. A shooter's screen shows the other humans as the host had
// them some ticks ago; a bullet of his is tested against the bodies of that
// moment, so that a hit lands where he aimed (lag compensation).
#include <cstdint>

#include "common/units.h"
#include "common/vector3.h"
#include "sim/human.h"

// A little over one second of ticks.
constexpr int32_t historyLength = 34;
// The farthest a bullet's bodies are taken back: 200 ms. A shooter further
// behind leads his target by the rest, as every shooter did before.
constexpr int32_t rewindLimitMs = 200;
constexpr float rewindLimitTicks = (float)rewindLimitMs / (float)tickMs;

// Where the humans stood after one tick's movement.
struct PastPositions {
    float x[humanCount], y[humanCount], z[humanCount];
    uint8_t present[humanCount];  // the slot held a human that could be hit
};

extern PastPositions positionHistory[historyLength];
extern int32_t historyNewest;  // entry of the latest tick
extern int32_t historyFilled;  // entries recorded since the last clear, at most historyLength

// Empties the history (mission start).
void clearPositionHistory();
// Adds the humans as they stand now as the newest entry, the oldest giving way.
void recordPositions();
// Where human h stood ticksAgo ticks before the newest entry, between two
// entries in proportion. False when the history does not reach that far back
// or the slot held no human then: the caller takes the human as it is now.
bool pastPosition(int32_t h, float ticksAgo, Vec3* at);
// A rewind in ticks brought into 0..rewindLimitTicks (a NaN gives 0).
float clampRewind(float ticks);
