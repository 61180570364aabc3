// The host's receive path on arbitrary messages: three players connected over
// real loopback TCP, admitted and seated in a running match; the fuzzer's
// messages go into their incoming queues as though they had arrived, and the
// host's network step and match tick run on them.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "fuzz_match.h"
#include "net/transport.h"
#include "world/weapon_table.h"

namespace {

constexpr int32_t players = 3;
constexpr int32_t socketMax = 16;
int clientSockets[socketMax];
int hostPort = 0;

void shortWait() { std::this_thread::sleep_for(std::chrono::microseconds(200)); }

// Reads and forgets whatever the host sent, so its send buffers never fill;
// a socket the host closed is given up.
void drainClients() {
    static uint8_t sink[65536];
    for (int& fd : clientSockets) {
        if (fd < 0) continue;
        ssize_t n;
        while ((n = recv(fd, sink, sizeof sink, MSG_DONTWAIT)) > 0) {
        }
        if (n == 0) {
            close(fd);
            fd = -1;
        }
    }
}

void connectOne() {
    for (int& slot : clientSockets) {
        if (slot >= 0) continue;
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0) abort();
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons((uint16_t)hostPort);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // A refused connect is tried again for a while before it counts.
        int tries = 0;
        while (connect(fd, (sockaddr*)&a, sizeof a) != 0 && ++tries < 200) {
            close(fd);
            fd = socket(AF_INET, SOCK_STREAM, 0);
            if (fd < 0) abort();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (tries >= 200) {
            fprintf(stderr, "fuzz: cannot connect to the host: %s (netState %d)\n", strerror(errno),
                    (int)netState);
            abort();
        }
        slot = fd;
        return;
    }
    abort();
}

bool playersOpen() {
    for (int32_t c = 0; c < players; c++)
        if (connStatus(c) != ConnOpen) return false;
    return true;
}

// A kicked or filled player is replaced by a new connection; one that lands
// in the overflow slot is closed and another one made.
void keepPlayersConnected() {
    for (int round = 0; round < 100 && !playersOpen(); round++) {
        for (int32_t c = 0; c <= players; c++)
            if (connStatus(c) == ConnClosing || (c == players && connStatus(c) == ConnOpen))
                closeConnection(c);
        drainClients();
        int32_t openBefore = 0;
        for (int32_t c = 0; c <= players; c++) openBefore += connStatus(c) == ConnOpen;
        connectOne();
        for (int i = 0; i < 2000; i++) {
            int32_t open = 0;
            for (int32_t c = 0; c <= players; c++) open += connStatus(c) == ConnOpen;
            if (open > openBefore) break;
            shortWait();
        }
    }
    if (!playersOpen()) abort();
}

// Lets the input/output threads send what the step queued.
void flushOutgoing() {
    for (int i = 0; i < 2000; i++) {
        drainClients();
        bool empty = true;
        for (int32_t c = 0; c <= players; c++)
            if (connStatus(c) == ConnOpen && !connectionFlushed(c)) empty = false;
        if (empty) return;
        shortWait();
    }
}

void hostStep() {
    hostConnectionStep();
    runPendingAction();
    fuzzmatch::runMatchTick();
    flushOutgoing();
}

void checkInvariants() {
    for (const SessionEntry& e : sessionTable)
        if (strnlen(e.name, sizeof e.name) >= sizeof e.name) __builtin_trap();
    for (const Human& h : humans) {
        for (int s = 0; s < 2; s++)
            if (h.weapon[s] < 0 || h.weapon[s] >= weaponCount) __builtin_trap();
        if (h.controller < -1 || h.controller >= sessionCount) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    for (int& fd : clientSockets) fd = -1;
    fuzzmatch::makeWorkDir();
    logEcho = 0;
    headlessRun = 1;
    netRole = 0;
    replayMode = 0;
    maxPlayers = players;
    timeLimitTicks = 3000;
    seedGameRand(1);
    for (int attempt = 0; attempt < 20 && netState != 2; attempt++) {
        hostPort = 20000 + (int)((unsigned)getpid() * 7919u + (unsigned)attempt * 104729u) % 40000;
        snprintf(serverPortText, sizeof serverPortText, "%d", hostPort);
        stopNetwork();
        resetNetwork();
        startNetwork(0);
        for (int i = 0; i < 2000 && netState == 1; i++) shortWait();
    }
    if (netState != 2) abort();
    // The transport's threads must be joined before the process ends.
    atexit(stopNetwork);
    keepPlayersConnected();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint8_t selector = data[0];
    data++;
    size--;
    keepPlayersConnected();
    resetSession();
    for (HostConnection& hc : hostConnections) hc = HostConnection{};
    clearLog();
    frameCount = 1 + (selector >> 2);  // the low bits of the selector pick ping ticks
    seedGameRand(selector);
    if (selector & 1) {
        fuzzmatch::startMatchInMemory(players);
    } else {
        clearHumans();
        for (int32_t i = 0; i < players; i++) {
            snprintf(sessionTable[i].name, sizeof sessionTable[i].name, "player%d", (int)i);
            sessionTable[i].active = 1;
            sessionTable[i].humanSlot = noHumanSlot;
        }
        gameState = MissionSelect;
    }
    for (int32_t c = 0; c < players; c++) {
        hostConnections[c].suspicion = 0.9f;
        hostConnections[c].inMatch = selector & 1;
    }

    fuzzmatch::FuzzMessage m;
    while (fuzzmatch::nextMessage(data, size, m)) {
        int32_t c = m.control % players;
        if (!deliverMessage(c, m.payload, m.length, m.kind)) {
            hostStep();
            deliverMessage(c, m.payload, m.length, m.kind);
        }
        if (m.control & 0x80) hostStep();
        checkInvariants();
    }
    for (int i = 0; i < 3; i++) hostStep();
    checkInvariants();
    return 0;
}
