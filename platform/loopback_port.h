#pragma once
// Ports on the loopback address for a host the game starts for itself.
#include <cstdint>

// A TCP port on 127.0.0.1 that nothing listens on just now (the kernel's
// pick), 0 when none can be had.
int32_t freeLoopbackTcpPort();
// True when something accepts a connection at 127.0.0.1:port within waitMs.
bool loopbackPortAccepts(int32_t port, int32_t waitMs);
