// In-process tests and benchmarks run matches without the program's start-up;
// linked into those whose rooms reach the network, this puts the network's
// senders into the simulation's table before main, as start-up does in the
// game, so that what the simulation sends is queued and counted as there.
#include "net/sim_messages.h"

namespace {
const bool simMessagesConnected = (connectSimMessages(), true);
}  // namespace
