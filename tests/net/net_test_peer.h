#pragma once
// Raw loopback sockets that play the other end of the game's transport.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

#include "common/network_settings.h"
#include "net/transport.h"
#include "tests/support/loopback.h"

// The port text holds four characters: ports come from 2000..9999.
inline int32_t pickFreePort() { return freeShortPort(); }

inline void usePort(int32_t port) { snprintf(serverPortText, sizeof serverPortText, "%d", port); }

// The limits of these waits are long: they end as soon as what they wait for
// happens, and a loaded machine (or the thread sanitizer) can take seconds.
template <typename Predicate>
bool waitUntil(Predicate predicate, int32_t ms = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (predicate()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return predicate();
}

// A TCP socket with one option (level, name) on and, when asked, a small receive buffer.
inline int rawSocket(int level, int option, int receiveBuffer) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd, level, option, &one, sizeof one);
    if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    return fd;
}

inline int rawConnect(int32_t port, int receiveBuffer = 0) {
    int fd = rawSocket(IPPROTO_TCP, TCP_NODELAY, receiveBuffer);
    sockaddr_in a = loopbackAddress(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

inline int rawListen(int32_t port, int receiveBuffer = 0) {
    int fd = rawSocket(SOL_SOCKET, SO_REUSEADDR, receiveBuffer);
    sockaddr_in a = loopbackAddress(port);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

inline bool writeAll(int fd, const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
        ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Reads exactly n bytes within ms milliseconds.
inline bool readAll(int fd, void* data, size_t n, int32_t ms = 2000) {
    uint8_t* p = static_cast<uint8_t*>(data);
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (n > 0) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        end - std::chrono::steady_clock::now()).count());
        if (left <= 0) return false;
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, left) <= 0) return false;
        ssize_t r = recv(fd, p, n, 0);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

struct RawFrame {
    uint8_t kind;
    int32_t length;
    uint8_t payload[maxPayload];
};

inline bool readFrame(int fd, RawFrame& frame, int32_t ms = 2000) {
    uint8_t header[3];
    if (!readAll(fd, header, 3, ms)) return false;
    frame.length = header[0] | (header[1] << 8);
    frame.kind = header[2];
    if (frame.length > maxPayload) return false;
    return frame.length == 0 || readAll(fd, frame.payload, static_cast<size_t>(frame.length), ms);
}

inline bool writeFrame(int fd, uint8_t kind, const uint8_t* payload, int32_t length) {
    uint8_t header[3] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8), kind};
    return writeAll(fd, header, 3) && (length == 0 || writeAll(fd, payload, static_cast<size_t>(length)));
}

// Waits for a message on slot c of this process's transport.
inline bool takeWithin(int32_t c, uint8_t* payload, int32_t* length, uint8_t* kind, int32_t ms = 10000) {
    return waitUntil([&] { return takeMessage(c, payload, length, kind) == 1; }, ms);
}
