#include "session_harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "common/game_state.h"
#include "common/network_settings.h"
#include "net/host_state.h"
#include "net/identity.h"
#include "net/protocol.h"
#include "match/host_match.h"
#include "match/network_step.h"
#include "net/session.h"
#include "net/session_table.h"
#include "net/transport.h"
#include "sim/human.h"

bool ScriptedClient::connectTo(int port, int receiveBuffer) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    // Set before connect because TCP settles its window scaling during the handshake; 0 keeps the
    // system's default size.
    if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, (sockaddr*)&a, sizeof a) != 0) return false;
    // Non-blocking only from here on, so connect itself waits for its result while poll never
    // stalls a tick.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return true;
}

// A frame is a two-byte payload length, low byte first, then the kind, then the payload. The
// length leaves out the three header bytes: 258 goes out as 02 01.
void ScriptedClient::send(uint8_t kind, const void* payload, int32_t length) {
    std::vector<uint8_t> bytes(3 + (size_t)length);
    bytes[0] = (uint8_t)(length & 0xFF);
    bytes[1] = (uint8_t)(length >> 8);
    bytes[2] = kind;
    if (length > 0) memcpy(bytes.data() + 3, payload, (size_t)length);
    size_t done = 0;
    while (done < bytes.size()) {
        // The socket may take only part of the frame, so done tracks the rest. A full buffer is
        // retried after a short sleep, any other error drops the remainder, and MSG_NOSIGNAL keeps
        // a closed connection from killing the test with SIGPIPE.
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) done += (size_t)n;
        else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return;
        else std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void ScriptedClient::sendJoin(const char* name, const char* version, int wrongChecksum,
                              bool wrongIdByte, uint8_t idByte0) {
    uint8_t id[3] = {idByte0, 0x22, 0x33};
    uint8_t out[messageLength(JoinRequest)];
    JoinRequestMessage join = joinRequestMessage(name, (uint16_t)(ownWeaponChecksum() + wrongChecksum), id);
    fillTextField(join.version, version);
    int32_t n = encodeMessage(out, join);
    if (wrongIdByte) out[57] = (uint8_t)(out[57] + 1);
    send(JoinRequest, out, n);
}

void ScriptedClient::poll() {
    if (fd < 0) return;
    uint8_t buffer[65536];
    for (;;) {
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            pending.insert(pending.end(), buffer, buffer + n);
            continue;
        }
        // Zero means the host closed its side in order; an error, including "nothing to read yet",
        // leaves the flag alone. Bytes read before the close are still parsed below.
        if (n == 0) closedByPeer = true;
        break;
    }
    size_t at = 0;
    while (pending.size() - at >= 3) {
        size_t length = (size_t)pending[at] | ((size_t)pending[at + 1] << 8);
        // An incomplete frame waits for a later poll: a 5-byte payload needs 8 pending bytes, so
        // with 7 nothing is taken.
        if (pending.size() - at < 3 + length) break;
        Frame f;
        f.kind = pending[at + 2];
        f.payload.assign(pending.begin() + (long)at + 3, pending.begin() + (long)(at + 3 + length));
        frames.push_back(std::move(f));
        at += 3 + length;
    }
    pending.erase(pending.begin(), pending.begin() + (long)at);
}

std::vector<std::string> ScriptedClient::notices() const {
    std::vector<std::string> out;
    for (const Frame& f : frames) {
        if (f.kind != Notice) continue;
        NoticeMessage m = decodeMessage<NoticeMessage>(f.payload.data(), (int32_t)f.payload.size());
        out.push_back(m.text);
    }
    return out;
}

bool ScriptedClient::sawNotice(const std::string& text) const {
    for (const std::string& s : notices()) {
        if (s == text) return true;
    }
    return false;
}

int32_t ScriptedClient::count(uint8_t kind) const {
    int32_t n = 0;
    for (const Frame& f : frames) n += f.kind == kind;
    return n;
}

// Searches from the newest frame back. The pointer refers into frames, so a later poll that
// appends can invalidate it.
const Frame* ScriptedClient::last(uint8_t kind) const {
    for (size_t i = frames.size(); i-- > 0;) {
        if (frames[i].kind == kind) return &frames[i];
    }
    return nullptr;
}

void ScriptedClient::close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

namespace {
int hostPort = 0;
}

bool startTestHost(int32_t maxPlayerCount, int32_t timeLimit) {
    std::random_device seed;
    std::mt19937 pick(seed());
    for (int attempt = 0; attempt < 20; attempt++) {
        // Picks from 20000 to 59999; a port that fails to start costs one of the 20 attempts.
        hostPort = 20000 + (int)(pick() % 40000);
        snprintf(serverPortText, sizeof serverPortText, "%d", hostPort);
        maxPlayers = maxPlayerCount;
        timeLimitTicks = timeLimit;
        netRole = 0;
        replayMode = 0;
        resetNetwork();
        startNetwork(0);
        // Waits at most 400 x 5 ms, about two seconds, for netState to leave 1; only 2 counts as
        // started.
        for (int i = 0; i < 400 && (netState == 1); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (netState == 2) {
            resetSession();
            for (HostConnection& hc : hostConnections) hc = HostConnection{};
            gameState = MissionSelect;
            frameCount = 1;  // away from the ping ticks of slot 0
            clearHumans();
            for (SessionEntry& e : sessionTable) e.humanSlot = noHumanSlot;
            return true;
        }
        stopNetwork();
    }
    return false;
}

void stopTestHost() { stopNetwork(); }
int testHostPort() { return hostPort; }

void hostTick() {
    networkStep();
    if (gameState == Playing) {
        // Deaths are handled before the wipe-out check, so that check sees this tick's result.
        handleDeaths();
        checkWipeOut();
    }
    frameCount += 1;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
}

bool runUntil(const std::vector<ScriptedClient*>& clients, int32_t ticks, bool (*done)(void*),
              void* context) {
    for (int32_t t = 0; t < ticks; t++) {
        hostTick();
        for (ScriptedClient* c : clients) c->poll();
        // Tested after the tick and the polls, so at least one tick runs before success, and with
        // ticks at 0 done is never called.
        if (done(context)) return true;
    }
    return false;
}

void runTicks(const std::vector<ScriptedClient*>& clients, int32_t ticks) {
    for (int32_t t = 0; t < ticks; t++) {
        hostTick();
        for (ScriptedClient* c : clients) c->poll();
    }
}

void startTestMatch(const TestSeat* seats, int32_t count) {
    clearHumans();
    for (int32_t i = 0; i < count; i++) {
        int h = spawnHuman(seats[i].x, seats[i].y, seats[i].z, seats[i].yaw, 0, seats[i].team, -1, -1);
        sessionTable[i].humanSlot = (int16_t)h;
        humans[h].lastAttacker = h;
        hostConnections[i].inMatch = 1;
        hostConnections[i].startX = seats[i].x;
        hostConnections[i].startZ = seats[i].z;
        hostConnections[i].idleYaw = seats[i].yaw;
        hostConnections[i].idlePitch = 0.0f;
        hostConnections[i].idleWarned = 0;
    }
    rebuildControllers();
    setTargetsFromHumans();
    gameState = Playing;
    remainingTicks = timeLimitTicks;
}
