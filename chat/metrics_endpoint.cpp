/*
 * Serves the last published text over HTTP from one background thread. publishMetrics copies a
 * text in under textLock, and the thread copies it out under the same lock before sending, so the
 * publisher never waits for a client's network. Connections are handled one after another, each
 * with a single deadline for reading and sending. Closing raises the stopping flag, which every
 * waiting loop checks, and joins the thread; an open endpoint has to be closed before it is opened
 * again.
 */
#include "chat/metrics_endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// A scraper gets this long to send its request and take the answer.
constexpr int32_t requestWaitMs = 2000;
constexpr int32_t requestMax = 2048;

// Guards publishedText and publishedLength together, so a scrape never pairs one text with
// another's length.
std::mutex textLock;
char publishedText[metricsTextMax];
int32_t publishedLength = 0;

int listener = -1;
std::atomic<int32_t> boundPort{0};
std::atomic<bool> stopping{false};
std::thread server;

// What the thread answers with, copied out of the published text.
char answerBody[metricsTextMax];
// Used by the server thread alone, one connection at a time, so it needs no lock. The extra byte
// holds the terminator when the request fills the buffer.
char requestText[requestMax + 1];

// Monotonic, so setting the system clock neither stretches nor shortens a deadline.
int64_t nowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

bool sendAll(int fd, const char* data, size_t length, int64_t deadline) {
    size_t sent = 0;
    while (sent < length) {
        int64_t left = deadline - nowMs();
        if (left <= 0 || stopping.load()) return false;
        pollfd p{fd, POLLOUT, 0};
        // Waits in slices of at most 200 ms, so that a stop is noticed long before the deadline. A
        // slice that runs out falls through to send, which reports EAGAIN and loops.
        if (poll(&p, 1, (int)(left < 200 ? left : 200)) < 0 && errno != EINTR) return false;
        // MSG_NOSIGNAL turns a connection closed by the peer into an error return; otherwise
        // SIGPIPE could end the whole process.
        ssize_t n = send(fd, data + sent, length - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            return false;
        }
        sent += (size_t)n;
    }
    return true;
}

// Reads the request head; false when it does not come in time or is too long.
bool readRequest(int fd, int64_t deadline) {
    int32_t length = 0;
    while (length < requestMax) {
        int64_t left = deadline - nowMs();
        if (left <= 0 || stopping.load()) return false;
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, (int)(left < 200 ? left : 200));
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        ssize_t n = recv(fd, requestText + length, (size_t)(requestMax - length), MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            return false;
        }
        // The peer closed its side before the blank line, so there is no complete request to
        // answer.
        if (n == 0) return false;
        length += (int32_t)n;
        requestText[length] = '\0';
        // Searches from the start each time, because the blank line may arrive split over two
        // reads. Bare line feeds are accepted as well.
        if (strstr(requestText, "\r\n\r\n") || strstr(requestText, "\n\n")) return true;
    }
    return false;
}

void answer(int fd) {
    // Shared by the request and both sends: a client that takes 1500 ms to send its request leaves
    // 500 ms for the answer.
    int64_t deadline = nowMs() + requestWaitMs;
    if (!readRequest(fd, deadline)) return;
    char head[256];
    const char* body = "";
    int32_t bodyLength = 0;
    bool get = strncmp(requestText, "GET ", 4) == 0;
    bool head_ = strncmp(requestText, "HEAD ", 5) == 0;
    const char* target = requestText + (get ? 4 : 5);
    // The ninth character must be a blank or a question mark, so "/metrics?x=1" matches and
    // "/metricsfoo" gets 404.
    bool metrics = (get || head_) && (strncmp(target, "/metrics ", 9) == 0 || strncmp(target, "/metrics?", 9) == 0);
    int headLength;
    if (metrics) {
        {
            // Held for the copy only; sending under the lock would let a slow client block
            // publishMetrics.
            std::lock_guard<std::mutex> hold(textLock);
            memcpy(answerBody, publishedText, (size_t)publishedLength);
            bodyLength = publishedLength;
        }
        body = answerBody;
        headLength = snprintf(head, sizeof head,
                              "HTTP/1.1 200 OK\r\nContent-Type: text/plain; version=0.0.4; charset=utf-8\r\n"
                              "Content-Length: %d\r\nConnection: close\r\n\r\n",
                              (int)bodyLength);
        // Cleared after the header is formatted: HEAD announces the length GET would have, but
        // sends no body.
        if (head_) bodyLength = 0;
    } else {
        const char* text = (get || head_) ? "404 Not Found" : "405 Method Not Allowed";
        headLength = snprintf(head, sizeof head,
                              "HTTP/1.1 %s\r\nContent-Type: text/plain\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                              text);
    }
    if (!sendAll(fd, head, (size_t)headLength, deadline)) return;
    sendAll(fd, body, (size_t)bodyLength, deadline);
}

void serve() {
    while (!stopping.load()) {
        pollfd p{listener, POLLIN, 0};
        // The timeout bounds how long an idle thread takes to see the stopping flag.
        int ready = poll(&p, 1, 200);
        if (ready <= 0) continue;
        int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) continue;
        // One scraper at a time: a scrape is a few kilobytes, and a scraper
        // that dawdles is given up after its time.
        answer(fd);
        shutdown(fd, SHUT_WR);
        close(fd);
    }
}

}  // namespace

bool openMetricsEndpoint(const char* address, int32_t port, char* why, int32_t whySize) {
    sockaddr_storage where{};
    socklen_t whereLength;
    int family;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&where);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&where);
    // inet_pton takes numeric addresses only, so a host name ends in the refusal below.
    if (inet_pton(AF_INET, address, &v4->sin_addr) == 1) {
        family = AF_INET;
        v4->sin_family = AF_INET;
        v4->sin_port = htons((uint16_t)port);
        whereLength = sizeof *v4;
    } else if (inet_pton(AF_INET6, address, &v6->sin6_addr) == 1) {
        family = AF_INET6;
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons((uint16_t)port);
        whereLength = sizeof *v6;
    } else {
        snprintf(why, (size_t)whySize, "metrics: %s is no IPv4 or IPv6 address", address);
        return false;
    }
    int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    // Lets a restarted server bind while old connections on the port are still in TIME_WAIT.
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&where), whereLength) != 0 || listen(fd, 16) != 0) {
        // Formatted before close, which could overwrite errno.
        snprintf(why, (size_t)whySize, "metrics: cannot listen on %s port %d: %s", address, (int)port,
                 strerror(errno));
        if (fd >= 0) close(fd);
        return false;
    }
    sockaddr_storage bound{};
    socklen_t boundLength = sizeof bound;
    // Asks for the actual port, since a requested port 0 is replaced by one the kernel picks.
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength);
    boundPort = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&bound)->sin_port
                                        : reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
    // The listener and the cleared flag must be set before the thread starts, because serve reads
    // both at once.
    listener = fd;
    stopping = false;
    server = std::thread(serve);
    return true;
}

void publishMetrics(const char* text, int32_t length) {
    // Clamped to 0..metricsTextMax, so the copy fits publishedText and, later, answerBody of the
    // same size.
    if (length > metricsTextMax) length = metricsTextMax;
    if (length < 0) length = 0;
    std::lock_guard<std::mutex> hold(textLock);
    memcpy(publishedText, text, (size_t)length);
    publishedLength = length;
}

void closeMetricsEndpoint() {
    // Makes a second close, or one without an open, do nothing.
    if (listener < 0) return;
    stopping = true;
    // The thread must be gone before the socket is closed, or it could poll a descriptor number
    // already reused for something else.
    if (server.joinable()) server.join();
    close(listener);
    listener = -1;
    boundPort = 0;
}

int32_t metricsPort() { return boundPort.load(); }
