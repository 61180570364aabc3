#pragma once
// What the host has refused and removed since it started, counted by kind
// for its metrics: the claims of clients its checks refused, the kicks and
// bans by reason, the matches started. Counted on the tick's thread only;
// the metrics read them there too.
#include <cstdint>

constexpr int32_t countedKindsMax = 32;
constexpr int32_t countedKindNameMax = 31;

struct CountedKind {
    char name[countedKindNameMax + 1];
    uint64_t count;
};

// One count per kind name, in the order the kinds were first counted; a kind
// beyond countedKindsMax is counted as "other".
struct KindCounts {
    CountedKind kinds[countedKindsMax];
    int32_t used;
};

extern KindCounts refusedClaims;  // a client claimed what an honest client cannot ("speed", "fire-rate", ...)
extern KindCounts kicksByReason;  // automatic kicks by the reason's name, "operator" for kick commands
extern KindCounts bansByReason;   // address and identity bans by reason, "operator" for ban commands
extern uint64_t matchesStarted;

// A host check refused a claim of a client: call with the check's short name.
void countRefusedClaim(const char* kind);
void countKick(const char* reason);
void countBan(const char* reason);
void countMatchStarted();
// Adds one to kind `name` of counts (the names are kept cut to countedKindNameMax).
void countKind(KindCounts& counts, const char* name);
// Every count back to nothing: a test's fresh start.
void clearServerCounters();
