#pragma once
// TCP transport: connection slots, message queues, background threads.
#include <cstdint>

extern volatile int32_t netState;  // 0 idle, 1 connecting/listening, 2 up, 3 lost or failed

void resetNetwork();
void startNetwork(int32_t role);
void stopNetwork();
void resetConnection(int32_t index);
