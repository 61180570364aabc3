#pragma once
// A slow link for real-process runs: a TCP proxy on loopback that holds every
// chunk of bytes for a random delay each way and, now and then, stalls one
// direction altogether, as a congested line to a far-away host does. Bytes
// stay in order; nothing is lost.
#include <cstdint>

struct SlowLinkShape {
    int32_t delayMs = 75;           // mean delay each way
    int32_t jitterMs = 15;          // the delay is drawn from delay +- jitter
    int32_t stallMs = 400;          // a stall holds a direction this long
    int32_t stallEveryMinMs = 5000;  // the time between two stalls of a direction
    int32_t stallEveryMaxMs = 15000;
};

// Starts the proxy's thread: it listens on 127.0.0.1:listenPort and joins
// every connection to 127.0.0.1:targetPort. False when it cannot listen.
bool startSlowLink(int listenPort, int targetPort, const SlowLinkShape& shape);
// Closes every connection and ends the thread.
void stopSlowLink();
// Stalls made so far, both directions of every connection.
int32_t slowLinkStalls();
