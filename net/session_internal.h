#pragma once
// The pieces of the client session that the network's own files call.
#include <cstdint>

void sendJoinRequest();
// The human the client controls in this match, -1 for none.
int32_t ownHuman();
