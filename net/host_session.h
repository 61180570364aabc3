#pragma once
// The host's side of each connection, in the pieces the host's step
// (match/network_step.cpp) runs for every connection slot in turn.
#include <cstdint>

// Player slots and the overflow slot, limited to the connection table.
int32_t playerSlots();
// A connection that only holds a slot: the fifth waiting one from one
// address at once, any one that has not asked to join within
// joinRequestWaitMs. Returns true when c is being closed.
bool closeIdleConnection(int32_t c, int32_t slots);
// Takes and handles connection c's next received message: admission, the
// relay of what players do, the answers to queries and the checks of the
// players' files. False when nothing was waiting.
bool handleNextMessage(int32_t c);
// A client that cannot keep up (its queue still full of what it was given
// before) is closed: returns true when c is being closed for it.
bool closeFilledConnection(int32_t c);
// Every 150 ticks (spread over the slots): the ping with the session table,
// and the close of a connection that left two pings unanswered.
void pingConnection(int32_t c);
// A connection going down: what its player said last, the leave notice
// and the free session entry; the slot is ready for the next connection.
void endHostConnection(int32_t c, int32_t slots);
