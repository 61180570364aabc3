#pragma once
// What the host keeps about its session: per connection slot the moderation
// and liveness state, host-wide the match clock, the pending action and the
// bans. Read by the mission menu and the chat commands, written by the host
// session.
#include <atomic>
#include <cstdint>

#include "net/net_address.h"

const int32_t connectionSlotCount = 13;  // maxPlayers player slots and the overflow slot

struct HostConnection {
    float suspicion;          // points; the connection is kicked when it reaches kickSuspicion
    int32_t lastReason;       // KickReason (net/protocol.h) of the latest increase (a client's may be any number)
    int32_t inMatch;          // 1 from a match start until the player's human dies
    float paceBalance;        // + tickRateRatio per PlayerState, - 1 every sixth match tick
    int32_t unansweredPings;  // pings sent since the last Pong
    uint32_t pingSentAt;      // clockMs() of the last ping
    float pingAverage;        // ms, the round trips smoothed; -1 before the first Pong
    int32_t closeAfterFlush;  // 1: close once everything queued is sent
    int32_t teamWish;         // 0 none, 1 RED, 2 BLUE
    char quitReason[64];      // "(fill)" or "(timeout)" when the host drops it
    uint8_t envIdOf[3];       // machine identity sent with the join request
    float startX, startZ;     // the player's human at the match start
    float idleYaw, idlePitch; // the view he reported at the last idle check
    int32_t idleWarned;       // 1 once told that standing idle will get him kicked
    int32_t openSeen;         // 1 once the network step has seen the connection open
    uint32_t openedAt;        // clockMs() when it was first seen open
};

// The moderation score, in points of suspicion. What the host finds while
// it reads a connection's messages is scored here, at once; the match's
// rules (match/moderation.h) add what a player does over time and kick.
// A connection is kicked when its score reaches this.
const float kickSuspicion = 3.0f;
// Where an admitted player starts: a few offences soon after joining kick him.
const float joinSuspicion = 0.9f;
// A join request whose identity check byte is wrong: a kick at once.
const float badIdentitySuspicion = 10.9f;
// Files or a program other than the host's (the mission's map, the weapon
// table, the models, the client's own self check): a kick at once.
const float wrongFilesSuspicion = 10.0f;
// A model more than this many times as large as the host's, along any axis.
const float modelExtentRatioLimit = 2.0f;
// A player who leaves with at least this score (and is not kicked) is named
// with his machine identity in the leave notice.
const float namedLeaveSuspicion = 1.7f;

// A connection that has not sent its join request this long after it opened
// is closed, so that idle sockets cannot hold the player slots.
const uint32_t joinRequestWaitMs = 3000;
// Not-yet-joined connections one address may hold at once; the next one is
// closed at once.
const int32_t waitingPerAddress = 4;
// Connections that have not asked to join wait in a pool of this many at
// most (net/transport.h).
const int32_t prejoinPoolSize = 32;
// 1: connections from 127.0.0.1 (local bots, tests, benchmarks) are not
// limited per address. Read by the listener's thread too.
extern std::atomic<int32_t> loopbackUnlimited;
// Whether connections from address count toward waitingPerAddress: all but
// 127.0.0.1 and ::1 while loopbackUnlimited is on.
bool waitingLimited(const NetAddress& address);

extern HostConnection hostConnections[connectionSlotCount];

extern int32_t autoRotate;        // on at session reset; the "auto" command flips it
enum PendingAction : int32_t {
    PendingNone = 0,
    PendingEndMatch = 1,
    PendingStartMission = 2,  // starts nextMission
};

extern int32_t pendingAction;     // a PendingAction
extern int32_t pendingCountdown;  // ticks until pendingAction runs
extern int32_t nextMission;       // mission pendingAction 2 starts
// Players with an open connection in the last network step; the lobby
// announcer reads it for the fill it shows.
extern std::atomic<int32_t> connectedPlayers;
extern int32_t remainingTicks;    // ticks left in the running match
// 1 while the server drains: new joins are refused with "server is closing",
// and it ends once no match runs.
extern int32_t hostClosing;
// A mission a start file asked for before the server listened, -1 none:
// started as soon as the server is at its menu.
extern int32_t deferredStartMission;
// The address bans are in net/address_bans.h.
extern NetAddress lastKickedAddress;
extern uint16_t weaponTableChecksum;  // the host's own, compared with every join request
extern int16_t hostMapChecksum;       // of the mission started last

// The missions the automatic rotation goes through, in order; with no
// entries it goes through every mission of the table.
constexpr int32_t rotationListMax = 64;
extern int16_t rotationList[rotationListMax];
extern int32_t rotationLength;
// The mission the rotation starts after `last`: the next entry of the list
// after last's first place in it (the first entry when last is not in it),
// or without a list the next mission of the table.
int32_t nextRotationMission(int32_t last);
// 1 once a dedicated host found no mission of the rotation it could start:
// the rotation waits until a match starts again (start N).
extern int32_t rotationStalled;

const int32_t reasonCount = 10;
extern const char* const reasonNames[reasonCount];
// The name of a reason number; numbers a client made up have none of their own.
const char* reasonName(int32_t reason);

// Seconds of a match, for the notices: timeLimitTicks x 0.03 truncated.
int32_t timeLimitSeconds();
