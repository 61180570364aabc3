// The client's receive path on arbitrary messages: the fuzzer's messages go
// into the incoming queue of the client's connection, which its network step
// applies in a running match (or on the mission select screen, or in a replay
// playback without an own human), with the match tick after it.
#include "fuzz_match.h"
#include "net/transport.h"
#include "world/weapon_table.h"

namespace {

constexpr int32_t players = 4;

void clientTick() {
    clientStep();
    fuzzmatch::runMatchTick();
}

void checkInvariants() {
    for (const SessionEntry& e : sessionTable)
        if (strnlen(e.name, sizeof e.name) >= sizeof e.name) __builtin_trap();
    for (const Human& h : humans) {
        for (int s = 0; s < 2; s++)
            if (h.weapon[s] < 0 || h.weapon[s] >= weaponCount) __builtin_trap();
    }
    if (maxPlayers < 1 || maxPlayers > sessionCount) __builtin_trap();
    if (sessionIndex < -1 || sessionIndex >= sessionCount) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzmatch::makeWorkDir();
    logEcho = 0;
    headlessRun = 1;
    netRole = 1;
    replayMode = 0;
    timeLimitTicks = 3000;
    // No connection: what the client sends is queued and then dropped.
    resetNetwork();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint8_t selector = data[0];
    data++;
    size--;
    resetConnection(0);
    resetSession();
    clearLog();
    maxPlayers = 12;
    replayMode = (selector & 2) ? 2 : 0;
    frameCount = 1 + (selector >> 4);
    seedGameRand(selector);
    fuzzmatch::startMatchInMemory(players);
    // Bits 2..3: which entry is this machine's.
    sessionIndex = (selector >> 2) & 3;
    localSlot = ownHuman() >= 0 ? ownHuman() : 0;
    if (!(selector & 1)) gameState = MissionSelect;

    fuzzmatch::FuzzMessage m;
    while (fuzzmatch::nextMessage(data, size, m)) {
        if (!deliverMessage(0, m.payload, m.length, m.kind)) {
            clientTick();
            deliverMessage(0, m.payload, m.length, m.kind);
        }
        if (m.control & 0x80) clientTick();
        checkInvariants();
    }
    for (int i = 0; i < 3; i++) clientTick();
    checkInvariants();
    replayMode = 0;
    return 0;
}
