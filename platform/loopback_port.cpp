#include "platform/loopback_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

sockaddr_in loopback(int32_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

}  // namespace

int32_t freeLoopbackTcpPort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in a = loopback(0);
    socklen_t n = sizeof a;
    int32_t port = 0;
    // Binding to port 0 makes the kernel choose, and getsockname reads the choice back. The socket
    // is closed before returning, so the port is not reserved and another process may take it
    // first.
    if (bind(fd, (sockaddr*)&a, sizeof a) == 0 && getsockname(fd, (sockaddr*)&a, &n) == 0) port = ntohs(a.sin_port);
    close(fd);
    return port;
}

bool loopbackPortAccepts(int32_t port, int32_t waitMs) {
    if (port <= 0 || port > 65535) return false;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    sockaddr_in a = loopback(port);
    bool accepted = connect(fd, (sockaddr*)&a, sizeof a) == 0;
    if (!accepted && errno == EINPROGRESS) {
        pollfd waitFor = {fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        // poll also reports a refused connection as ready, so SO_ERROR decides whether it
        // succeeded.
        accepted = poll(&waitFor, 1, waitMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
                   error == 0;
    }
    close(fd);
    return accepted;
}
