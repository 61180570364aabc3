/*
 * Finds out whether a numeric address takes a TCP connection by starting one without blocking and
 * waiting for its outcome until a deadline; nothing is sent over it.
 */
#include "tools/lobby/port_probe.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

bool portAccepts(const char* address, int port, int timeoutMs) {
    if (port < 1 || port > 65535) return false;
    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_socktype = SOCK_STREAM;
    // Only the requester's own address is ever probed: never a name to look up.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    char service[8];
    snprintf(service, sizeof service, "%d", port);
    addrinfo* found = nullptr;
    if (getaddrinfo(address, service, &hints, &found) != 0 || !found) return false;
    int fd = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    bool accepted = false;
    if (fd >= 0) {
        if (connect(fd, found->ai_addr, found->ai_addrlen) == 0) {
            accepted = true;
        } else if (errno == EINPROGRESS) {
            // The end is fixed before the loop, so a signal that interrupts poll does not restart
            // the wait: interrupted after 300 of 1000 ms, the next poll gets about 700.
            auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
            pollfd waitFor = {fd, POLLOUT, 0};
            int ready;
            do {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now()).count();
                ready = poll(&waitFor, 1, left > 0 ? (int)left : 0);
            } while (ready < 0 && errno == EINTR);
            int error = 0;
            socklen_t length = sizeof error;
            // Writable means only that the attempt has ended, a refusal included; SO_ERROR then
            // reads 0 for a connection made. After a time-out ready is 0.
            accepted = ready == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
        close(fd);
    }
    freeaddrinfo(found);
    return accepted;
}
