#pragma once
// World units, heights and colours that several rooms share.
#include <cstdint>

constexpr float worldScale = 0.1f;     // file units to world units
constexpr float eyeHeight = 1.9f;      // eyes above the feet, world units
constexpr float shoulderHeight = 1.6f; // shoulders above the feet, world units
constexpr float kPi = 3.14159265358979f;
// Half and quarter turns written to six decimal places, as the simulation
// has always turned by them: a few units in the last place short of kPi and
// kPi / 2. Every machine turns by these same bits and recorded matches
// replay only with them, so they keep names of their own.
constexpr float halfTurnSixPlaces = 3.141592f;
constexpr float quarterTurnSixPlaces = 1.570796f;

constexpr uint32_t colourRed = 0xFFFF3C3Cu;   // team RED
constexpr uint32_t colourBlue = 0xFF6464FFu;  // team BLUE
constexpr uint32_t colourWhite = 0xFFFFFFFFu;

// The colour of a team: 0 RED, anything else BLUE.
constexpr uint32_t teamColour(int32_t team) { return team == 0 ? colourRed : colourBlue; }

constexpr int tickMs = 30;  // one tick, milliseconds
