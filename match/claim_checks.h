#pragma once
// The host's judgement of what its players' clients claim (shots, throws,
// drops, the weapon in hand, positions, chat): each claim is held against
// the movement rules, the weapon table and the host's own picture of who
// holds what, and what no honest sequence of inputs explains is refused,
// said once per player and match to the operator with its figures, and
// counted toward the automatic kick.
#include <cstdint>

// The HostClaimHooks entries (net/host_claims.h) this room answers with.
void connectClaimChecks();

// The host's match start, after the seating: every seated human's weapons
// and place become its bounds, and what each player was refused is
// forgotten.
void boundSeatedHumans();
// Admission of connection c: nothing it was refused is remembered.
void forgetClaims(int32_t c);
// The host decided that human h dies now.
void noteHostDeath(int32_t h);

// Suspicion a refused claim adds.
constexpr float refusedClaimSuspicion = 0.3f;
// A sender's chat: a burst of this many lines, then one a second.
constexpr int32_t chatBurst = 5;
constexpr int32_t chatLineMs = 1000;
// The longest line an honest client sends, NUL included: its name (20), the
// brackets and colon of team chat, and a command line's 123 characters
// after "say ".
constexpr int32_t relayedChatMax = 150;
// Weapons one sender may drop: a burst (both at a death and two more), then
// one every two seconds.
constexpr int32_t dropBurst = 6;
constexpr int32_t dropEveryMs = 2000;
// Grenades of one sender in flight: a fuse is 100 ticks (3000 ms), one
// throw every 35 ticks (1050 ms), bunched by up to 700 ms: (3000 + 700) /
// 1050 rounded up.
constexpr int32_t liveGrenadeCap = 4;
