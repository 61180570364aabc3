/*
 * Asks every server on the lobby's list for its players, mission and round trip over non-blocking
 * TCP. probeServerList copies the list under dialogLock, does its network work without the lock,
 * then takes it again to publish the results. One poll loop drives all servers: each connects,
 * goes through sendQuestion and readAnswer, and ends in finish. describeProbe turns a published
 * result into the text for the list.
 */
#include "lobby/server_probe.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "common/byte_packer.h"
#include "lobby/lobby_client.h"
#include "net/protocol.h"
#include "net/transport.h"

ServerProbe serverProbes[serverListSize];

namespace {

// Raised at the start of each round; a round publishes only if the number is still its own at the
// end.
std::atomic<int32_t> probeRound{0};

constexpr int32_t requestLength = RecordDescription<ServerInfoRequestMessage>::length;
constexpr int32_t answerLength = RecordDescription<ServerInfoMessage>::length;

// The steady clock never jumps when the system time is set, so trips and the deadline stay true.
int64_t nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One server being asked.
struct Asking {
    int fd;           // -1 once done
    // Also picks what poll waits for: writable while the connect is pending, readable afterwards.
    bool sent;
    int64_t sentAt;
    // Room for exactly one frame, which bounds what recv may still write.
    uint8_t answer[frameHeaderSize + answerLength];
    int32_t received;
    ServerProbe result;
};

// A numeric address is tried first, so only host names cost a lookup.
bool resolve(const char* host, const char* portText, sockaddr_in* out) {
    memset(out, 0, sizeof *out);
    out->sin_family = AF_INET;
    int32_t port = 0;
    for (const char* p = portText; *p; p++) {
        // Testing the port before it grows keeps it from overflowing: "700000" stops at its sixth
        // digit, as 70000 is already too large. "70000" leaves the loop and fails the range check
        // below, as does an empty text, which gives 0.
        if (*p < '0' || *p > '9' || port > 65535) return false;
        port = port * 10 + (*p - '0');
    }
    if (port < 1 || port > 65535) return false;
    out->sin_port = htons((uint16_t)port);
    if (inet_pton(AF_INET, host, &out->sin_addr) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return false;
    out->sin_addr = ((sockaddr_in*)found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

// Setting fd to -1 takes the server out of the poll set and keeps a second call from closing the
// descriptor again.
void finish(Asking& a, int32_t state) {
    if (a.fd >= 0) close(a.fd);
    a.fd = -1;
    a.result.state = state;
}

// The socket is connected: the question goes out, stamped with our clock.
void sendQuestion(Asking& a) {
    uint8_t frame[frameHeaderSize + requestLength];
    putU16(frame, (uint16_t)requestLength);
    frame[2] = ServerInfoRequest;
    a.sentAt = nowUs();
    encodeMessage(frame + frameHeaderSize, ServerInfoRequestMessage{.stamp = (uint32_t)a.sentAt});
    // MSG_NOSIGNAL turns a connection closed by the host into an error here instead of a SIGPIPE
    // that would end the process.
    if (send(a.fd, frame, sizeof frame, MSG_NOSIGNAL) != (ssize_t)sizeof frame) {
        finish(a, ProbeSilent);
        return;
    }
    a.sent = true;
}

// Bytes of the answer; the whole one is checked and read.
void readAnswer(Asking& a) {
    ssize_t n = recv(a.fd, a.answer + a.received, sizeof a.answer - (size_t)a.received, MSG_DONTWAIT);
    // Nothing to read yet is no failure; the server stays in the poll set.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) {
        finish(a, ProbeSilent);
        return;
    }
    a.received += (int32_t)n;
    // TCP may deliver the frame in pieces, even within the header, so received carries over
    // between calls.
    if (a.received < frameHeaderSize) return;
    if (getU16(a.answer) != answerLength || a.answer[2] != ServerInfo) {
        finish(a, ProbeSilent);
        return;
    }
    if (a.received < (int32_t)sizeof a.answer) return;
    int64_t arrived = nowUs();
    ServerInfoMessage info = decodeMessage<ServerInfoMessage>(a.answer + frameHeaderSize, answerLength);
    // Numbers from the network: only what a host can have.
    if (info.players < 0 || info.players > 12 || info.maxPlayers < 1 || info.maxPlayers > 12) {
        finish(a, ProbeSilent);
        return;
    }
    a.result.players = info.players;
    a.result.maxPlayers = info.maxPlayers;
    int32_t k = 0;
    for (; k < (int32_t)sizeof a.result.mission - 1 && info.mission[k]; k++)
        a.result.mission[k] = (info.mission[k] >= ' ' && info.mission[k] < 127) ? info.mission[k] : '?';
    a.result.mission[k] = 0;
    // The cap, about 33 minutes in microseconds, keeps the value within an int32_t.
    int64_t trip = arrived - a.sentAt;
    a.result.roundTripUs = (int32_t)(trip > 2000000000 ? 2000000000 : trip);
    finish(a, ProbeAnswered);
}

}  // namespace

void probeServerList() {
    // Rounds may overlap on different threads, so each thread has its own array.
    static thread_local Asking asking[serverListSize];
    int32_t round = ++probeRound;
    int32_t count = 0;
    char addresses[serverListSize][128];
    char ports[serverListSize][6];
    {
        std::lock_guard<std::mutex> hold(dialogLock);
        count = listCount;
        for (int32_t i = 0; i < count; i++) {
            memcpy(addresses[i], serverList[i].address, sizeof addresses[i]);
            memcpy(ports[i], serverList[i].port, sizeof ports[i]);
            serverProbes[i] = ServerProbe{};
            serverProbes[i].state = ProbeAsking;
        }
    }
    for (int32_t i = 0; i < count; i++) {
        Asking& a = asking[i];
        a = Asking{};
        // A zeroed fd would be 0, a valid descriptor that finish would close.
        a.fd = -1;
        sockaddr_in address;
        if (!resolve(addresses[i], ports[i], &address)) {
            a.result.state = ProbeSilent;
            continue;
        }
        a.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (a.fd < 0) {
            a.result.state = ProbeSilent;
            continue;
        }
        int one = 1;
        setsockopt(a.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (connect(a.fd, (sockaddr*)&address, sizeof address) == 0)
            sendQuestion(a);
        else if (errno != EINPROGRESS)
            finish(a, ProbeSilent);
    }
    int64_t deadline = nowUs() + (int64_t)probeWaitMs * 1000;
    for (;;) {
        pollfd fds[serverListSize];
        int32_t which[serverListSize];
        nfds_t n = 0;
        for (int32_t i = 0; i < count; i++) {
            if (asking[i].fd < 0) continue;
            fds[n] = pollfd{asking[i].fd, (short)(asking[i].sent ? POLLIN : POLLOUT), 0};
            // Finished servers are skipped, so positions differ: with only servers 0 and 2 open,
            // fds[1] belongs to server 2.
            which[n++] = i;
        }
        int64_t left = deadline - nowUs();
        if (n == 0 || left <= 0) break;
        // Rounded up: with 400 us left poll waits 1 ms, where 0 would make the loop spin until the
        // deadline.
        int ready = poll(fds, n, (int)((left + 999) / 1000));
        if (ready < 0 && errno != EINTR) break;
        for (nfds_t k = 0; k < n && ready > 0; k++) {
            if (!fds[k].revents) continue;
            Asking& a = asking[which[k]];
            if (!a.sent) {
                int error = 0;
                socklen_t length = sizeof error;
                // A failed connect also wakes poll; SO_ERROR tells it from a successful one.
                if (getsockopt(a.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
                    finish(a, ProbeSilent);
                else
                    sendQuestion(a);
            } else {
                readAnswer(a);
            }
        }
    }
    // Whoever is still open at the deadline counts as silent.
    for (int32_t i = 0; i < count; i++)
        if (asking[i].fd >= 0 || asking[i].result.state == ProbeNone) finish(asking[i], ProbeSilent);
    std::lock_guard<std::mutex> hold(dialogLock);
    // A newer round, or a new list, has taken over.
    if (round != probeRound.load()) return;
    for (int32_t i = 0; i < count && i < listCount; i++) serverProbes[i] = asking[i].result;
}

void startServerProbes() {
    std::thread(probeServerList).detach();
}

void describeProbe(int32_t i, char* out, int32_t size) {
    out[0] = 0;
    if (i < 0 || i >= listCount) return;
    const ServerProbe& p = serverProbes[i];
    if (p.state == ProbeAsking) {
        snprintf(out, (size_t)size, "...");
    } else if (p.state == ProbeSilent) {
        snprintf(out, (size_t)size, "?");
    } else if (p.state == ProbeAnswered) {
        char trip[16];
        // Under 10 ms one decimal is shown, cut off: 9960 us gives "9.9 ms". From there on it
        // rounds: 12500 us gives "13 ms".
        if (p.roundTripUs < 10000)
            snprintf(trip, sizeof trip, "%d.%d ms", (int)(p.roundTripUs / 1000), (int)(p.roundTripUs / 100 % 10));
        else
            snprintf(trip, sizeof trip, "%d ms", (int)((p.roundTripUs + 500) / 1000));
        snprintf(out, (size_t)size, "%d/%d %s %s", (int)p.players, (int)p.maxPlayers,
                 p.mission[0] ? p.mission : "MENU", trip);
    }
}
