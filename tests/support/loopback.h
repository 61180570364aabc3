#pragma once
// Loopback addresses and ports for tests and benchmarks that open real TCP
// connections: only 127.0.0.x, and ports nothing listens on, so that parallel
// runs do not collide.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>

inline sockaddr_in loopbackAddress(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A port on 127.0.0.1 that nothing listens on just now: the kernel's pick.
inline int freeLoopbackPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopbackAddress(0);
    socklen_t n = sizeof a;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

// The same from 2000..9999, for settings that hold four digits; -1 when none is found.
inline int freeShortPort() {
    std::mt19937 generator(std::random_device{}());
    std::uniform_int_distribution<int> pick(2000, 9999);
    for (int attempt = 0; attempt < 200; attempt++) {
        int port = pick(generator);
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = loopbackAddress(port);
        bool free = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(fd);
        if (free) return port;
    }
    return -1;
}

// A TCP socket bound to the loopback address `from` (127.0.0.x, a port of
// the kernel's), not yet connected, so that a host sees a connection from
// there; -1 when the bind fails.
inline int socketFrom(const char* from) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A connected TCP socket to 127.0.0.1:port, or -1.
inline int connectLoopback(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopbackAddress(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Sends request on the connected socket fd, then reads until the other side
// closes and closes fd: the whole answer (what came before a failure).
inline std::string sendAndReadToEnd(int fd, const std::string& request) {
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[8192];
    ssize_t n;
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<size_t>(n));
    close(fd);
    return answer;
}
