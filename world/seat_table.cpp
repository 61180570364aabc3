/*
 * Keeps a table of human slots with -1 marking a free seat; resetSeats must come first, as the
 * zero-initialised entries otherwise read as taken.
 */
#include "world/seat_table.h"

#include "common/random.h"

int32_t humanSeatTable[seatCount];

void resetSeats() {
    for (int i = 0; i < seatCount; i++) humanSeatTable[i] = -1;
}

bool addSeat(int slot) {
    // Probing wraps and visits each seat at most once: a start of 10 tries 10, 11, 0 and so on.
    int at = gameRand() % seatCount;
    for (int n = 0; n < seatCount; n++) {
        if (humanSeatTable[at] == -1) {
            humanSeatTable[at] = slot;
            return true;
        }
        at = (at + 1) % seatCount;
    }
    return false;
}

int getSeat(int i) { return i >= 0 && i < seatCount ? humanSeatTable[i] : -1; }

void shuffleSeats(int n) {
    for (int k = 0; k < n; k++) {
        int a = gameRand() % seatCount;
        int b = gameRand() % seatCount;
        if (a == b) continue;
        int32_t t = humanSeatTable[a];
        humanSeatTable[a] = humanSeatTable[b];
        humanSeatTable[b] = t;
    }
}
