#pragma once
// The host's seats: humans created by the point file that joining players take.
#include <cstdint>

constexpr int seatCount = 12;
extern int32_t humanSeatTable[seatCount];  // human slot, or -1

void resetSeats();
// Stores slot in the first free entry from a random start; false when full.
bool addSeat(int slot);
// Entry i, or -1 for an index outside the table.
int getSeat(int i);
// n random swaps.
void shuffleSeats(int n);
