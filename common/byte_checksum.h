#pragma once
// The byte checksum of the game: even offsets added, odd ones subtracted,
// bytes unsigned, wrapping at 16 bits. Maps, their files and the weapon table
// are all compared between host and client this way.
#include <cstddef>
#include <cstdint>

// startOffset is the position of data[0] in a longer run, so that the sums of
// consecutive pieces add up to the sum of the whole.
uint16_t bytesChecksum(const uint8_t* data, size_t size, size_t startOffset = 0);
