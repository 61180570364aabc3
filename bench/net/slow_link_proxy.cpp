/*
 * Relays bytes between paired loopback sockets on one background thread, holding each piece read
 * in a queue until its due time. Every pass of the loop polls the sockets, accepts a waiting
 * client, then reads and sends for each open link. Starting stores the settings and opens the
 * listener before the thread exists; stopping joins the thread before the links are freed. The
 * list of links therefore needs no lock, and just the run flag and the stall count are atomic.
 */
#include "bench/net/slow_link_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The bytes of one recv. `sent` marks how far a partial send got, so the next attempt resumes
// there.
struct Chunk {
    Clock::time_point due;
    std::vector<uint8_t> bytes;
    size_t sent = 0;
};

// One direction of one connection.
struct Direction {
    int from = -1, to = -1;
    std::deque<Chunk> waiting;
    // Due time of the newest chunk queued, the earliest moment allowed for the next one.
    Clock::time_point lastDue{};
    Clock::time_point stalledUntil{};
    Clock::time_point nextStall{};
};

// Both directions share the same two sockets, crosswise. A closed link stays in the list, skipped,
// until stopSlowLink deletes it.
struct Link {
    Direction up, down;  // client to host, host to client
    bool open = true;
};

SlowLinkShape shape;
int listener = -1;
int target = 0;
std::vector<Link*> links;
std::thread proxy;
std::atomic<bool> running{false};
std::atomic<int32_t> stalls{0};
// The fixed seed repeats the same series of draws in every process; which chunk gets which draw
// still depends on arrival order.
std::mt19937 draw(20261218);

int drawMs(int low, int high) { return std::uniform_int_distribution<int>(low, high)(draw); }

void nonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Without TCP_NODELAY the kernel could hold small chunks back and add its own delay to the
    // drawn one.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

void prepare(Direction& d, int from, int to, Clock::time_point now) {
    d.from = from;
    d.to = to;
    d.nextStall = now + std::chrono::milliseconds(drawMs(shape.stallEveryMinMs, shape.stallEveryMaxMs));
}

void acceptOne(Clock::time_point now) {
    int client = accept(listener, nullptr, nullptr);
    if (client < 0) return;
    int host = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(target);
    // Connects while the socket is still blocking, so the outcome is known here; non-blocking mode
    // is set afterwards.
    if (host < 0 || connect(host, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(client);
        if (host >= 0) close(host);
        return;
    }
    nonBlocking(client);
    nonBlocking(host);
    Link* link = new Link;
    prepare(link->up, client, host, now);
    prepare(link->down, host, client, now);
    links.push_back(link);
}

// Reads what has arrived and schedules it; false when the sender closed.
bool takeIn(Direction& d, Clock::time_point now) {
    uint8_t buffer[16384];
    ssize_t n = recv(d.from, buffer, sizeof buffer, 0);
    if (n == 0) return false;
    // This runs on every pass, whether or not poll reported data, so finding nothing to read is a
    // normal result.
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    // A stall starts with an arriving chunk, not by a timer. With the defaults that chunk, drawn
    // at 60 to 90 ms, is put off to 400 ms, while chunks queued earlier keep their times.
    if (now >= d.nextStall) {
        d.stalledUntil = now + std::chrono::milliseconds(shape.stallMs);
        d.nextStall = now + std::chrono::milliseconds(drawMs(shape.stallEveryMinMs, shape.stallEveryMaxMs));
        stalls.fetch_add(1);
    }
    Clock::time_point due = now + std::chrono::milliseconds(drawMs(shape.delayMs - shape.jitterMs,
                                                                   shape.delayMs + shape.jitterMs));
    if (due < d.stalledUntil) due = d.stalledUntil;
    // A chunk read at 0 ms with a delay of 90 is due at 90; one read at 10 with a delay of 60
    // would be due at 70 and is moved to 90.
    if (due < d.lastDue) due = d.lastDue;  // in order
    d.lastDue = due;
    d.waiting.push_back(Chunk{due, std::vector<uint8_t>(buffer, buffer + n)});
    return true;
}

// Sends what is due; false on a send error.
bool giveOut(Direction& d, Clock::time_point now) {
    while (!d.waiting.empty() && d.waiting.front().due <= now) {
        Chunk& c = d.waiting.front();
        ssize_t n = send(d.to, c.bytes.data() + c.sent, c.bytes.size() - c.sent, MSG_NOSIGNAL);
        // A full send buffer leaves the chunk at the front for a later pass. MSG_NOSIGNAL turns a
        // closed receiver into an error here instead of a SIGPIPE that would end the process.
        if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        c.sent += static_cast<size_t>(n);
        if (c.sent < c.bytes.size()) return true;
        d.waiting.pop_front();
    }
    return true;
}

void closeLink(Link& link) {
    if (!link.open) return;
    // The two `from` ends are the client's and the host's socket, so both are closed once. The
    // flag prevents a second close, which could hit a reused descriptor.
    close(link.up.from);
    close(link.down.from);
    link.open = false;
}

void proxyMain() {
    while (running.load()) {
        Clock::time_point now = Clock::now();
        std::vector<pollfd> fds{{listener, POLLIN, 0}};
        // The longest wait, and so also about how long an idle thread takes to notice that it
        // should stop. A chunk due in 30 ms shortens it to 30.
        int timeoutMs = 50;
        for (Link* link : links) {
            if (!link->open) continue;
            for (Direction* d : {&link->up, &link->down}) {
                short events = POLLIN;
                if (!d->waiting.empty()) {
                    // The cast drops fractions, so 0.4 ms left counts as due here; giveOut still
                    // compares the exact time before sending.
                    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(d->waiting.front().due - now);
                    // Due now: poll wakes when the receiver has room.
                    if (wait.count() <= 0) {
                        events |= POLLOUT;
                    } else if (wait.count() < timeoutMs) {
                        timeoutMs = static_cast<int>(wait.count());
                    }
                }
                fds.push_back({d->from, POLLIN, 0});
                if (events & POLLOUT) fds.push_back({d->to, POLLOUT, 0});
            }
        }
        if (poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR) break;
        // Poll may have slept for up to 50 ms; with the old time, chunks that came due meanwhile
        // would wait another pass.
        now = Clock::now();
        if (fds[0].revents & POLLIN) acceptOne(now);
        for (Link* link : links) {
            if (!link->open) continue;
            // The first failure skips the remaining steps and closes the link in both directions.
            bool ok = takeIn(link->up, now) && takeIn(link->down, now) && giveOut(link->up, now) &&
                      giveOut(link->down, now);
            if (!ok) closeLink(*link);
        }
    }
}

}  // namespace

bool startSlowLink(int listenPort, int targetPort, const SlowLinkShape& linkShape) {
    shape = linkShape;
    target = targetPort;
    listener = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = loopback(listenPort);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 16) != 0) {
        if (listener >= 0) close(listener);
        listener = -1;
        return false;
    }
    nonBlocking(listener);
    running.store(true);
    proxy = std::thread(proxyMain);
    return true;
}

void stopSlowLink() {
    running.store(false);
    // The thread must have ended before the links are deleted, since it walks the same list
    // without a lock.
    if (proxy.joinable()) proxy.join();
    for (Link* link : links) {
        closeLink(*link);
        delete link;
    }
    links.clear();
    if (listener >= 0) close(listener);
    listener = -1;
}

// The count isn't reset by stopping or starting, so it can be read after stopSlowLink and adds up
// over several runs in one process.
int32_t slowLinkStalls() { return stalls.load(); }
