/*
 * Moves bytes between a caller's LobbyConnection and a non-blocking TCP socket through two fixed
 * buffers. The record goes through lobbyReset, then lobbyOpen; after that lobbyQueue fills the
 * send buffer, repeated lobbyPump calls do the socket traffic, and the read functions take bytes
 * off the front of the receive buffer. Trouble during pumping shows only in lobbyState, while
 * failure is set by lobbyOpen alone. There is no locking here, so one thread at a time may use a
 * record.
 */
#include "lobby/lobby_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// A lobby that accepts no connection must not hold a lobby thread for the
// system's minutes-long connect timeout.
constexpr int connectTimeoutMs = 5000;

// The five-digit limit is checked before the multiplication, so value can't overflow: "99999" is
// refused by range, "100000" by length. Signs, blanks and empty text fail, and port is then left
// unwritten.
bool parsePort(const char* text, uint16_t& port) {
    int32_t value = 0;
    int digits = 0;
    for (const char* p = text; *p; p++) {
        if (*p < '0' || *p > '9' || ++digits > 5) return false;
        value = value * 10 + (*p - '0');
    }
    if (digits == 0 || value > 65535) return false;
    port = (uint16_t)value;
    return true;
}

// The lobby's address, IPv4 or IPv6, with the port set.
bool resolveHost(const char* host, uint16_t port, sockaddr_storage& out, socklen_t& length) {
    memset(&out, 0, sizeof out);
    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Only the first address found is used; a host with several is not tried further.
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) return false;
    length = found->ai_addrlen <= sizeof out ? found->ai_addrlen : (socklen_t)sizeof out;
    memcpy(&out, found->ai_addr, length);
    freeaddrinfo(found);
    if (out.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in&>(out).sin_port = htons(port);
    else if (out.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6&>(out).sin6_port = htons(port);
    else
        return false;
    return true;
}

// 0, or the errno value that says why no connection came about.
int connectWithTimeout(int fd, const sockaddr_storage& address, socklen_t addressLength) {
    if (connect(fd, (const sockaddr*)&address, addressLength) == 0) return 0;
    // On a non-blocking socket EINPROGRESS means the attempt is still running; other errors are
    // final.
    if (errno != EINPROGRESS) return errno;
    pollfd waitFor = {fd, POLLOUT, 0};
    int ready = poll(&waitFor, 1, connectTimeoutMs);
    if (ready == 0) return ETIMEDOUT;
    if (ready < 0) return errno;
    // Writable only means the attempt has ended; SO_ERROR tells whether it succeeded, with 0 for a
    // connection.
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
}

// Offset of the first line end, or -1. With CR LF, a CR that arrives last doesn't match until its
// LF is there too.
int32_t findLineEnd(const LobbyConnection& c) {
    if (c.lineEndLength <= 0) return -1;
    for (int32_t p = 0; p + c.lineEndLength <= c.receiveLength; p++)
        if (memcmp(c.receiveBuffer + p, c.lineEnd, (size_t)c.lineEndLength) == 0) return p;
    return -1;
}

// Needs 0 <= n <= receiveLength. The ranges can overlap, hence memmove.
void consume(LobbyConnection& c, int32_t n) {
    memmove(c.receiveBuffer, c.receiveBuffer + n, (size_t)(c.receiveLength - n));
    c.receiveLength -= n;
}

}  // namespace

// Overwrites the socket without closing it, so an open connection must go through lobbyClose
// first.
void lobbyReset(LobbyConnection& c) {
    c.socket = -1;
    c.lobbyState = LobbyIdle;
    c.sendLength = 0;
    c.receiveLength = 0;
    c.lineEnd[0] = '\r';
    c.lineEnd[1] = '\n';
    c.lineEndLength = 2;
    c.failure = 0;
}

const char* lobbyFailureText(int32_t failure) {
    if (failure == lobbyNoSuchHost) return "no such host";
    if (failure == ETIMEDOUT) return "no answer within 5 s";
    // One buffer per thread: the text holds until the same thread's next call that gets here.
    static thread_local char text[96];
    snprintf(text, sizeof text, "%s", strerror(failure));
    // Said inside a sentence: "connection refused".
    if (text[0] >= 'A' && text[0] <= 'Z' && !(text[1] >= 'A' && text[1] <= 'Z')) text[0] = (char)(text[0] - 'A' + 'a');
    return text;
}

// Every failure past the idle check leaves LobbyFailed, so lobbyClose must run before another
// attempt; it also frees a socket whose connect failed. failure survives that close.
bool lobbyOpen(LobbyConnection& c, const char* host, const char* portText) {
    if (c.lobbyState != LobbyIdle) return false;
    c.lobbyState = LobbyConnecting;
    c.failure = 0;
    uint16_t port = 0;
    if (!parsePort(portText, port)) {
        c.failure = EINVAL;
        c.lobbyState = LobbyFailed;
        return false;
    }
    sockaddr_storage address;
    socklen_t addressLength = 0;
    if (!resolveHost(host, port, address, addressLength)) {
        c.failure = lobbyNoSuchHost;
        c.lobbyState = LobbyFailed;
        return false;
    }
    c.socket = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (c.socket < 0) {
        c.failure = errno;
        c.lobbyState = LobbyFailed;
        return false;
    }
    if (int error = connectWithTimeout(c.socket, address, addressLength)) {
        c.failure = error;
        c.lobbyState = LobbyFailed;
        return false;
    }
    // Anything queued before the connection stood is dropped here, so queue only after success.
    c.sendLength = 0;
    c.receiveLength = 0;
    c.lobbyState = LobbyConnected;
    return true;
}

void lobbyClose(LobbyConnection& c) {
    if (c.lobbyState == LobbyIdle) return;
    if (c.socket >= 0) {
        shutdown(c.socket, SHUT_RDWR);
        ::close(c.socket);
    }
    c.socket = -1;
    c.lobbyState = LobbyIdle;
}

bool lobbyQueue(LobbyConnection& c, const char* bytes, int32_t n) {
    // Comparing with the space left avoids overflow in sendLength + n.
    if (n < 0 || n > lobbyBufferSize - c.sendLength) return false;
    memcpy(c.sendBuffer + c.sendLength, bytes, (size_t)n);
    c.sendLength += n;
    return true;
}

void lobbySetLineEnd(LobbyConnection& c, const char* text) {
    c.lineEndLength = 0;
    while (c.lineEndLength < 2 && text[c.lineEndLength]) {
        c.lineEnd[c.lineEndLength] = text[c.lineEndLength];
        c.lineEndLength++;
    }
}

void lobbyPump(LobbyConnection& c) {
    if (c.socket < 0) return;
    if (c.sendLength > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the process.
        ssize_t sent = send(c.socket, c.sendBuffer, (size_t)c.sendLength, MSG_NOSIGNAL);
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            c.lobbyState = LobbyFailed;
            return;
        }
        if (sent > 0) {
            // A send may take only part: of 1000 bytes with 600 sent, the last 400 move to the
            // front for the next pump.
            memmove(c.sendBuffer, c.sendBuffer + sent, (size_t)(c.sendLength - sent));
            c.sendLength -= (int32_t)sent;
        }
    }
    pollfd waitFor = {c.socket, POLLIN, 0};
    timespec wait = {0, 100000};  // 100 us
    int ready = ppoll(&waitFor, 1, &wait, nullptr);
    if (ready < 0) {
        if (errno != EINTR) c.lobbyState = LobbyFailed;
        return;
    }
    // With a full buffer recv would be asked for 0 bytes and return 0, which below would pass for
    // the peer closing.
    if (ready == 0 || c.receiveLength >= lobbyBufferSize) return;
    if (waitFor.revents & (POLLIN | POLLHUP | POLLERR)) {
        ssize_t got = recv(c.socket, c.receiveBuffer + c.receiveLength,
                           (size_t)(lobbyBufferSize - c.receiveLength), 0);
        if (got < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) c.lobbyState = LobbyFailed;
        } else if (got == 0) {
            // Bytes already received stay readable after the peer closes.
            if (c.lobbyState == LobbyConnected) c.lobbyState = LobbyClosedByPeer;
        } else {
            c.receiveLength += (int32_t)got;
        }
    }
}

// An empty line gives 0, not -1. From "OK\r\nabc" it copies 2 bytes, consumes 4 and leaves "abc".
// A line longer than max stays in the buffer.
int32_t lobbyReadLine(LobbyConnection& c, char* dst, int32_t max) {
    int32_t p = findLineEnd(c);
    if (p < 0 || p > max) return -1;
    memcpy(dst, c.receiveBuffer, (size_t)p);
    consume(c, p + c.lineEndLength);
    return p;
}

int32_t lobbyReadRaw(LobbyConnection& c, char* dst, int32_t max) {
    int32_t n = max < c.receiveLength ? max : c.receiveLength;
    if (n <= 0) return 0;
    memcpy(dst, c.receiveBuffer, (size_t)n);
    consume(c, n);
    return n;
}

bool lobbyStalled(const LobbyConnection& c) {
    return c.receiveLength >= lobbyBufferSize && findLineEnd(c) < 0;
}
