/*
 * Tallies named events in fixed tables, without allocating: countKind looks a name up by its cut
 * form and either raises its count or takes the next free place. The one-line wrappers only choose
 * the table.
 */
#include "match/server_counters.h"

#include <cstring>

KindCounts refusedClaims;
KindCounts kicksByReason;
KindCounts bansByReason;
uint64_t matchesStarted = 0;

void countKind(KindCounts& counts, const char* name) {
    if (!name || !name[0]) name = "unknown";
    char kept[countedKindNameMax + 1];
    size_t n = strnlen(name, countedKindNameMax);
    memcpy(kept, name, n);
    kept[n] = '\0';
    for (int32_t i = 0; i < counts.used; i++) {
        if (strcmp(counts.kinds[i].name, kept) == 0) {
            counts.kinds[i].count += 1;
            return;
        }
    }
    // The last place is kept for every kind that finds no place of its own.
    if (counts.used >= countedKindsMax - 1 && strcmp(kept, "other") != 0) {
        // With 31 places used, a new kind is counted again as "other". The first such call takes
        // place 32 and later ones find it in the loop, so the recursion is one level deep.
        countKind(counts, "other");
        return;
    }
    CountedKind& k = counts.kinds[counts.used++];
    memcpy(k.name, kept, n + 1);
    k.count = 1;
}

void countRefusedClaim(const char* kind) { countKind(refusedClaims, kind); }
void countKick(const char* reason) { countKind(kicksByReason, reason); }
void countBan(const char* reason) { countKind(bansByReason, reason); }
void countMatchStarted() { matchesStarted += 1; }

void clearServerCounters() {
    memset(&refusedClaims, 0, sizeof refusedClaims);
    memset(&kicksByReason, 0, sizeof kicksByReason);
    memset(&bansByReason, 0, sizeof bansByReason);
    matchesStarted = 0;
}
