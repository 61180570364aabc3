/*
 * Sums bytes with signs set by absolute offset: bytes 5, 3 give 2 from offset 0, 65534 from offset
 * 1.
 */
#include "common/byte_checksum.h"

uint16_t bytesChecksum(const uint8_t* data, size_t size, size_t startOffset) {
    uint16_t sum = 0;
    for (size_t i = 0; i < size; i++) {
        if (((startOffset + i) & 1) == 0)
            sum = (uint16_t)(sum + data[i]);
        else
            sum = (uint16_t)(sum - data[i]);
    }
    return sum;
}
