#pragma once
// Small senders the host and client sessions share.
#include <cstdint>

#include "common/units.h"  // colourWhite, colourRed, colourBlue, teamColour

const uint32_t colourGreen = 0xFF00FF00;
const uint32_t colourYellow = 0xFFFFFF00;
const uint32_t colourMagenta = 0xFFFF00FF;
const uint32_t colourOrange = 0xFFFF8000;
const uint32_t colourPink = 0xFFFF6464;
const uint32_t colourPaleGreen = 0xFFC8FFC8;
const uint32_t colourFreeEntry = 0x3CFFFFFF;

// A Notice to one connection; post drops it when the queue is full.
void sendNotice(int32_t slot, const char* text, uint32_t colour);
void postNotice(int32_t slot, const char* text, uint32_t colour);
// Logged here and sent to every open connection.
void announce(const char* text, uint32_t colour);
