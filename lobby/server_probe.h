#pragma once
// The server browser's own look at each listed server: on its game port, a
// ServerInfoRequest that never joins, answered by the host with its players,
// its maximum and the running mission, and the round trip as measured here.
// A host that does not know the question (an older build) closes the
// connection: it shows as "?", as does one that gives no answer in time.
#include <cstdint>

#include "lobby/network_dialog.h"

enum ProbeState : int32_t {
    ProbeNone = 0,      // not asked yet
    ProbeAsking = 1,
    ProbeAnswered = 2,
    ProbeSilent = 3,    // closed, refused or no answer in time
};

struct ServerProbe {
    int32_t state;         // a ProbeState
    int32_t players;
    int32_t maxPlayers;
    char mission[32];      // "" between matches
    int32_t roundTripUs;   // from the question sent to the whole answer, microseconds
};

// One per entry of serverList, at the same index; guarded by dialogLock.
extern ServerProbe serverProbes[serverListSize];
constexpr int32_t probeWaitMs = 1000;

// Asks every listed server at once, on the calling thread, for at most
// probeWaitMs; a newer round makes an older one's results void.
void probeServerList();
// The same on a thread of its own.
void startServerProbes();
// What the list shows beside entry i's name: "3/10 BUILDING 0.4 ms", "?" or
// "..." while asking; "" before any question. Call with dialogLock held.
void describeProbe(int32_t i, char* out, int32_t size);
