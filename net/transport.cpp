// Connection slots, their queues and the background threads that move frames
// between the queues and the sockets.
//
// A host's tick does its connections' socket work itself where it can: it
// reads a connection's socket when it has taken everything queued from it,
// and it writes each connection's messages once, at the end of its sending
// batch. So a frame that arrived between two ticks is read by the next one,
// and a host with twelve players wakes once a tick, for the tick: many hosts
// on few cores spend their time on the ticks instead of on wake-ups that
// each would cost a context switch and could preempt another host's tick.
//
// The host's one input/output thread does the rest: it takes what the
// socket refused (the kernel's buffer was full), notices a peer that closed
// or failed, and reads while no tick reads. Its sockets sit in one epoll set
// that does not wake it for arriving data; the tick names the slots that
// have something for it (a refused write, a close) in a word of slot bits,
// writing the thread's one eventfd only when the word was empty. A client
// has a single connection and keeps a thread of its own for it, reading and
// writing, with its own eventfd.
//
// Locks: each queue has its own mutex, and so has each connection's reading
// of its socket. The tick waits for them; the input/output threads only try
// them and skip the step when they are taken (and try again at once), so a
// slow tick never stalls a thread and one player's locked queue never holds
// up the others.
//
// Within a tick's sending batch the messages are not signalled one by one:
// a client hands them over at the end of the network step and at the end of
// the tick, a host writes them at the end of the tick. A full queue goes out
// at once all the same.
//
// Where a message is wanted on the wire (a send outside a batch, a hand-over,
// the end of a batch, a full queue) the sending thread writes it to the
// socket itself when nothing is in the way, without the hop to the
// input/output thread; whatever the socket refuses stays in the send buffer
// for that thread, which also sees every error. Each connection's sendLock
// keeps the two writers apart.
//
// Receiving reads all the socket holds in one call into a stage and cuts
// the frames from there, so a burst costs one receive, not three per frame.
#include "net/transport.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "common/game_state.h"
#include "common/network_settings.h"
#include "common/byte_packer.h"
#include "net/host_state.h"
#include "net/protocol.h"
#include "net/transport_frames.h"
#include "platform/clock.h"

std::atomic<int32_t> netState{NetIdle};

namespace {

// What one receive call may bring in: several frames, or the most of one.
constexpr int32_t receiveStageSize = 8192;

struct Connection {
    std::atomic<int32_t> status{0};
    std::atomic<int32_t> ioRunning{0};
    std::atomic<int32_t> filled{0};
    std::atomic<bool> sendBusy{false};
    // The kernel refused more data on the last try: the peer is not reading.
    std::atomic<bool> socketFull{false};
    // Host: set by the listener once the slot is open, taken by the
    // input/output thread when it puts the socket into its set.
    std::atomic<bool> adopt{false};
    int socket = -1;
    int wake = -1;
    sockaddr_storage peer{};
    socklen_t peerLength = 0;
    std::thread thread;

    std::mutex outLock;
    std::condition_variable outRoom;  // packing freed entries
    MessageQueue outgoing;
    std::mutex inLock;
    MessageQueue incoming;
    // The incoming queue's count, kept with it under inLock: the tick looks
    // at it without the lock to pass over a connection with nothing new.
    std::atomic<int32_t> incomingWaiting{0};

    // Owned by the sending (main) thread: messages queued in this batch, and
    // of those the ones not yet handed to the input/output path.
    int32_t batchQueued = 0;
    int32_t heldBack = 0;

    // Held by whoever writes to the socket: the input/output thread, or the
    // sending thread writing its messages itself. Guards the send buffer
    // while it is being written out (sendBusy set).
    std::mutex sendLock;
    uint8_t sendBuffer[sendBufferSize];
    int32_t sendLength = 0;
    int32_t sendPosition = 0;
    // Held by whoever reads the socket: the input/output thread, or a
    // host's tick reading for itself. Guards the stage, the reader and
    // peerClosed. The input/output thread only tries it.
    std::mutex receiveLock;
    // Bytes received and not yet taken into frames
    // (stagePosition..stageLength), so that one receive call brings in
    // every frame the socket holds.
    uint8_t stage[receiveStageSize];
    int32_t stageLength = 0;
    int32_t stagePosition = 0;
    FrameReader reader;
    bool peerClosed = false;
};

Connection connections[connectionSlots];
std::atomic<int32_t> connectRunning{0};
std::thread connectThread;
// Written by the connect thread, read by stopNetwork and closeConnection.
std::atomic<int> mainSocket{-1};
// Written by the listen thread before it stores netState 3, read by the tick after.
char listenFailureText[128];

// Every byte the sockets took and gave, for the metrics.
std::atomic<uint64_t> bytesSent{0};
std::atomic<uint64_t> bytesReceived{0};
int connectWake = -1;
std::once_flag wakeOnce;
// Set by the sending thread between beginSendingBatch and endSendingBatch.
std::atomic<bool> batchOpen{false};

// The host's input/output thread. The listener starts it once it listens;
// stopNetwork ends it after the last slot is closed.
std::thread hostIoThread;
std::atomic<bool> hostIoStop{false};
int hostWake = -1;
// Slot bits the tick has news for; the eventfd is written when the word
// goes from empty to not empty, and the thread empties it after each wake.
std::atomic<uint32_t> hostWakeSlots{0};

int32_t loadNetState() { return netState.load(); }
void storeNetState(int32_t value) { netState.store(value); }
// Moves the state from `from` to `to` unless somebody changed it meanwhile (a
// stop that came while the connection was still being made).
bool advanceNetState(int32_t from, int32_t to) {
    int32_t expected = from;
    return netState.compare_exchange_strong(expected, to);
}

bool validSlot(int32_t c) { return c >= 0 && c < connectionSlots; }

void createWakeFds() {
    std::call_once(wakeOnce, [] {
        for (Connection& conn : connections) conn.wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        connectWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        hostWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    });
}

void signal(int fd) {
    if (fd < 0) return;
    uint64_t one = 1;
    ssize_t ignored = write(fd, &one, sizeof one);
    (void)ignored;
}

void drain(int fd) {
    uint64_t value;
    ssize_t ignored = read(fd, &value, sizeof value);
    (void)ignored;
}

// Tells whoever serves the slots in `slots` (bits) that they have news.
void wakeSlots(uint32_t slots) {
    if (slots == 0) return;
    if (netRole == RoleClient) {
        for (int32_t c = 0; c < connectionSlots; c++)
            if (slots & (1u << c)) signal(connections[c].wake);
        return;
    }
    // A word that was not empty has a wake-up on its way already: the thread
    // reads the eventfd before it empties the word.
    if (hostWakeSlots.fetch_or(slots) == 0) signal(hostWake);
}

void wakeSlot(int32_t c) { wakeSlots(1u << c); }

void noDelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A fixed kernel send buffer: a peer that stops reading fills it quickly
    // and for good, instead of the kernel growing it to megabytes first.
    int sendBufferBytes = 128 * 1024;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBufferBytes, sizeof sendBufferBytes);
}

// Pause after an idle pass: the "a" mode runs flat out, the "b" mode slows
// the threads down to watch the game under a laggy link. Normal play waits
// for events instead of pausing.
int32_t idlePauseMs(bool host) {
    if (debugMode == 2) return host ? 18 : 15;
    return 0;
}

bool keepRunning(int32_t c, bool host) {
    if (loadNetState() != NetUp) return false;
    return !host || connections[c].status.load() == ConnOpen;
}

void failConnection(int32_t c, bool host) {
    if (host) {
        int32_t open = ConnOpen;
        connections[c].status.compare_exchange_strong(open, ConnClosing);
    } else {
        storeNetState(NetDown);
    }
}

// Returns false when the outgoing lock was taken by the tick.
bool tryPack(Connection& conn) {
    if (conn.sendBusy.load()) return true;
    std::unique_lock<std::mutex> lock(conn.outLock, std::try_to_lock);
    if (!lock.owns_lock()) return false;
    // The tick may have packed while we waited for the lock.
    if (conn.outgoing.count == 0 || conn.sendBusy.load()) return true;
    int32_t packed = packFrames(conn.outgoing, conn.sendBuffer, sendBufferSize);
    if (packed > 0) {
        conn.sendLength = packed;
        conn.sendPosition = 0;
        conn.sendBusy.store(true);
    }
    lock.unlock();
    conn.outRoom.notify_all();
    return true;
}

// One pass of sending: false on a socket error. The caller holds sendLock.
bool sendPendingLocked(Connection& conn, bool& contended) {
    if (!tryPack(conn)) contended = true;
    while (conn.sendBusy.load()) {
        ssize_t n = send(conn.socket, conn.sendBuffer + conn.sendPosition,
                         static_cast<size_t>(conn.sendLength - conn.sendPosition),
                         MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) conn.socketFull.store(true);
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return true;
            return false;
        }
        conn.socketFull.store(false);
        bytesSent.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
        conn.sendPosition += static_cast<int32_t>(n);
        if (conn.sendPosition >= conn.sendLength) {
            conn.sendBusy.store(false);
            if (!tryPack(conn)) contended = true;
        }
    }
    return true;
}

// The input/output path's pass of sending. While the sending thread writes
// to the socket itself, the pass is tried again after it.
bool sendPending(Connection& conn, bool& contended) {
    std::unique_lock<std::mutex> lock(conn.sendLock, std::try_to_lock);
    if (!lock.owns_lock()) {
        contended = true;
        return true;
    }
    return sendPendingLocked(conn, contended);
}

bool stageEmpty(const Connection& conn) { return conn.stagePosition >= conn.stageLength; }

// Takes the staged bytes into frames and whole frames into the incoming
// queue, under one hold of its lock, until the stage is empty or the queue
// is full. False on an oversized frame.
bool unstageFrames(Connection& conn, bool& contended) {
    std::unique_lock<std::mutex> lock(conn.inLock, std::defer_lock);
    for (;;) {
        if (conn.reader.receiveState == 2) {
            if (!lock.owns_lock() && !lock.try_lock()) {
                contended = true;
                return true;
            }
            handOverFrame(conn.reader, conn.incoming);
            conn.incomingWaiting.store(conn.incoming.count);
            if (conn.reader.receiveState == 2) return true;  // queue full: throttle the peer
        }
        if (stageEmpty(conn)) return true;
        int32_t wanted = frameBytesWanted(conn.reader);
        if (wanted < 0) return false;
        int32_t n = conn.stageLength - conn.stagePosition;
        if (n > wanted) n = wanted;
        memcpy(conn.reader.buffer + conn.reader.receiveCount, conn.stage + conn.stagePosition,
               static_cast<size_t>(n));
        conn.stagePosition += n;
        if (frameBytesArrived(conn.reader, n) < 0) return false;
    }
}

// Reads as much as the socket has while the incoming queue has room: false
// on a socket error or an oversized frame.
bool receivePending(Connection& conn, bool& contended) {
    for (;;) {
        if (!unstageFrames(conn, contended)) return false;
        // A frame waits for room or for the lock: the rest stays staged.
        if (!stageEmpty(conn) || conn.reader.receiveState == 2) return true;
        if (conn.peerClosed) return true;
        ssize_t n = recv(conn.socket, conn.stage, sizeof conn.stage, MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return true;
            return false;
        }
        bytesReceived.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
        if (n == 0) {
            // The peer closed its side: nothing more will arrive, and waiting
            // for a send it refuses would hide that for seconds. Every whole
            // frame before the close is in the incoming queue already.
            conn.peerClosed = true;
            return false;
        }
        conn.stageLength = static_cast<int32_t>(n);
        conn.stagePosition = 0;
    }
}

// How the client's connection ended: 0 it has not, -1 the host closed it,
// else the errno value of the failing call (EPROTO for a bad frame).
std::atomic<int32_t> clientEndCause{0};

// A client's one connection, slot 0, on a thread of its own.
void clientIoMain() {
    pthread_setname_np(pthread_self(), "client io");
    Connection& conn = connections[0];
    // Whether the socket may have something to read: not after a wake-up by
    // the tick alone (a hand-over), which saves a receive call that would
    // only say there is nothing.
    bool mayRead = true;
    while (keepRunning(0, false)) {
        bool contended = false;
        // A frame waiting for room in the incoming queue is tried on every pass.
        bool reading = mayRead || conn.reader.receiveState == 2 || !stageEmpty(conn);
        errno = 0;
        bool sent = sendPending(conn, contended);
        int32_t sendError = errno != 0 ? errno : EPROTO;
        // A host that closed over words of ours it had not read answers them
        // with a reset, which a send may meet before the close is read: what
        // the host said before it, its close among it, is taken first.
        if (!sent) receivePending(conn, contended);
        errno = 0;
        if (!sent || (reading && !receivePending(conn, contended))) {
            clientEndCause.store(conn.peerClosed ? -1 : (!sent ? sendError : (errno != 0 ? errno : EPROTO)));
            failConnection(0, false);
            break;
        }
        if (!keepRunning(0, false)) break;

        pollfd fds[2];
        fds[0].fd = conn.socket;
        fds[0].events = 0;
        if (!conn.peerClosed && conn.reader.receiveState != 2) fds[0].events |= POLLIN;
        if (conn.sendBusy.load()) fds[0].events |= POLLOUT;
        fds[0].revents = 0;
        fds[1].fd = conn.wake;
        fds[1].events = POLLIN;
        fds[1].revents = 0;
        int32_t pause = idlePauseMs(false);
        if (pause > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        // A contended lock is retried after a yield; otherwise a missed wake
        // costs at most the safety timeout.
        int timeout = contended ? 0 : 100;
        if (contended) std::this_thread::yield();
        int ready = poll(fds, 2, timeout);
        if (ready > 0 && (fds[1].revents & POLLIN)) drain(conn.wake);
        // After the safety time-out or a contended pass everything is tried again.
        mayRead = ready <= 0 || contended || (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
        if (ready > 0 && (fds[0].revents & (POLLERR | POLLNVAL))) {
            int error = 0;
            socklen_t length = sizeof error;
            if (getsockopt(conn.socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error == 0) error = EIO;
            // The same reset after a close: what came before it is read first.
            receivePending(conn, contended);
            clientEndCause.store(conn.peerClosed ? -1 : error);
            failConnection(0, false);
            break;
        }
    }
    conn.ioRunning.store(0);
}

void startClientIo() {
    Connection& conn = connections[0];
    if (conn.ioRunning.load() != 0) return;
    // A thread that ended by itself (a lost connection) is joined here.
    if (conn.thread.joinable()) conn.thread.join();
    conn.ioRunning.store(1);
    conn.thread = std::thread(clientIoMain);
}

// The host's input/output thread gives slot c back: its socket leaves the
// set and is not touched again, so the tick may close it and the listener
// may fill the slot anew.
void letGo(int epoll, bool* inSet, int32_t c) {
    Connection& conn = connections[c];
    if (inSet[c]) epoll_ctl(epoll, EPOLL_CTL_DEL, conn.socket, nullptr);
    inSet[c] = false;
    conn.ioRunning.store(0);
    conn.ioRunning.notify_all();
}

// One pass of the host's input/output thread over slot c. Returns true when
// a queue's lock was taken by the tick and the slot must be tried again.
bool serveSlot(int epoll, bool* inSet, int32_t c, bool mayRead, bool broken) {
    Connection& conn = connections[c];
    if (!inSet[c]) {
        // Only a slot the listener has handed over is taken; any other news
        // for a slot outside the set is old.
        if (!conn.adopt.exchange(false)) return false;
        if (!keepRunning(c, true)) {
            letGo(epoll, inSet, c);
            return false;
        }
        // Arriving data does not wake the thread: the tick reads it. A
        // close or an error does, and so, edge-triggered, does room in a
        // socket that refused a write (it is written until the kernel
        // refuses, so no change is missed).
        epoll_event event{};
        event.events = EPOLLOUT | EPOLLRDHUP | EPOLLET;
        event.data.u32 = static_cast<uint32_t>(c);
        if (epoll_ctl(epoll, EPOLL_CTL_ADD, conn.socket, &event) != 0) {
            failConnection(c, true);
            letGo(epoll, inSet, c);
            return false;
        }
        inSet[c] = true;
        mayRead = true;
    }
    if (!keepRunning(c, true) || broken) {
        if (broken) failConnection(c, true);
        letGo(epoll, inSet, c);
        return false;
    }
    bool contended = false;
    bool failed = !sendPending(conn, contended);
    if (!failed) {
        // While the tick reads the socket itself the pass is tried again after it.
        std::unique_lock<std::mutex> reading(conn.receiveLock, std::try_to_lock);
        if (!reading.owns_lock()) {
            contended = true;
        } else if (mayRead || conn.reader.receiveState == 2 || !stageEmpty(conn)) {
            failed = !receivePending(conn, contended);
        }
    }
    if (failed) {
        failConnection(c, true);
        letGo(epoll, inSet, c);
        return false;
    }
    if (!keepRunning(c, true)) {
        letGo(epoll, inSet, c);
        return false;
    }
    return contended;
}

// How long the host's input/output thread sleeps when nothing wakes it; it
// then tries every slot both ways. The tick reads every connection each
// tick, so this pass only finds what arrived while no tick read (a host
// stuck in a long tick) or news whose wake-up was lost. While a socket
// holds back data it refused, the pass comes sooner: the kernel tells of
// room only once half its buffer is free, and a slow reader's trickle
// should not wait that long.
constexpr int hostIdlePassMs = 1000;
constexpr int refusedRetryMs = 100;

void hostIoMain(int epoll) {
    pthread_setname_np(pthread_self(), "host io");
    // Slots whose socket is in the set; this thread's own.
    bool inSet[connectionSlots] = {};
    epoll_event wakeEvent{};
    wakeEvent.events = EPOLLIN;
    wakeEvent.data.u32 = connectionSlots;
    epoll_ctl(epoll, EPOLL_CTL_ADD, hostWake, &wakeEvent);
    constexpr uint32_t everySlot = (1u << connectionSlots) - 1;
    // Slots to try again at once, after a contended lock.
    uint32_t retry = 0;
    while (!hostIoStop.load()) {
        int32_t pause = idlePauseMs(true);
        if (pause > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        // A contended lock is retried after a yield.
        bool refused = false;
        for (int32_t c = 0; c < connectionSlots; c++) refused = refused || (inSet[c] && connections[c].sendBusy.load());
        int timeout = retry != 0 ? 0 : refused ? refusedRetryMs : hostIdlePassMs;
        if (retry != 0) std::this_thread::yield();
        epoll_event events[connectionSlots + 1];
        int ready = epoll_wait(epoll, events, connectionSlots + 1, timeout);
        if (ready < 0) {
            if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ready = 0;
        }
        // A contended pass is tried again in full.
        uint32_t due = retry;
        uint32_t reading = retry;
        uint32_t broken = 0;
        retry = 0;
        // After the idle time-out everything is tried again.
        if (ready == 0 && timeout > 0) due = reading = everySlot;
        for (int i = 0; i < ready; i++) {
            uint32_t slot = events[i].data.u32;
            if (slot >= static_cast<uint32_t>(connectionSlots)) {
                drain(hostWake);
                due |= hostWakeSlots.exchange(0);
                continue;
            }
            uint32_t bit = 1u << slot;
            due |= bit;
            if (events[i].events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) reading |= bit;
            if (events[i].events & EPOLLERR) broken |= bit;
        }
        for (int32_t c = 0; c < connectionSlots; c++) {
            uint32_t bit = 1u << c;
            if ((due & bit) && serveSlot(epoll, inSet, c, (reading & bit) != 0, (broken & bit) != 0)) retry |= bit;
        }
    }
    for (int32_t c = 0; c < connectionSlots; c++)
        if (inSet[c] || connections[c].adopt.exchange(false)) letGo(epoll, inSet, c);
    close(epoll);
}

// The listener hands a freshly accepted slot to the input/output thread.
// The slot is published as open only now that its server exists: the tick
// may close it from here on, and closing waits for that server to let go.
void handOverSlot(int32_t c) {
    Connection& conn = connections[c];
    conn.peerClosed = false;
    conn.sendLength = 0;
    conn.sendPosition = 0;
    conn.ioRunning.store(1);
    conn.status.store(ConnOpen);
    conn.adopt.store(true);
    wakeSlot(c);
}

void stopHostIo() {
    if (!hostIoThread.joinable()) return;
    hostIoStop.store(true);
    signal(hostWake);
    hostIoThread.join();
    hostIoStop.store(false);
}

void lowerPriority() {
    pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (errno == 0) setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice + 1);
}

// Waits until fd is ready for `events` or the connect thread is told to stop.
bool waitOrStop(int fd, short events) {
    pollfd fds[2] = {{fd, events, 0}, {connectWake, POLLIN, 0}};
    for (;;) {
        int ready = poll(fds, 2, 200);
        if (ready < 0 && errno != EINTR) return false;
        if (loadNetState() != NetStarting && loadNetState() != NetUp) return false;
        if (ready > 0 && (fds[1].revents & POLLIN)) {
            drain(connectWake);
            if (loadNetState() != NetStarting && loadNetState() != NetUp) return false;
        }
        if (ready > 0 && fds[0].revents) return true;
    }
}

// The lowest slot in 0..maxPlayers that is free and let go of by the
// input/output thread, or -1.
int32_t lowestFreeSlot() {
    int32_t players = maxPlayers.load();
    int32_t last = players < 0 ? 0 : (players > connectionSlots - 1 ? connectionSlots - 1 : players);
    for (int32_t c = 0; c <= last; c++)
        if (connections[c].status.load() == ConnFree && connections[c].ioRunning.load() == 0) return c;
    return -1;
}

void connectFailed() {
    storeNetState(NetDown);
    connectRunning.store(0);
}

// The host's pool of connections that have not asked to join (see
// holdJoinersInPool): owned by the listener thread alone.
std::atomic<int32_t> poolJoinKind{0};
struct Waiting {
    int fd;
    sockaddr_storage peer;
    socklen_t peerLength;
    uint32_t since;  // clockMs() when accepted
    bool asked;      // its first frame, a whole join request, is in
};
Waiting pool[prejoinPoolSize];
int32_t pooled = 0;

void dropWaiting(int32_t i, bool closeIt) {
    if (closeIt) close(pool[i].fd);
    for (int32_t k = i + 1; k < pooled; k++) pool[k - 1] = pool[k];
    pooled--;
}

void takeIntoPool(int fd, const sockaddr_storage& peer, socklen_t peerLength) {
    NetAddress address = netAddressOf(peer);
    if (waitingLimited(address)) {
        int32_t fromThere = 0;
        for (int32_t i = 0; i < pooled; i++) fromThere += sameNetAddress(netAddressOf(pool[i].peer), address);
        if (fromThere >= waitingPerAddress) {
            close(fd);
            return;
        }
    }
    // Full: the one that has waited longest makes room.
    if (pooled == prejoinPoolSize) dropWaiting(0, true);
    pool[pooled++] = Waiting{fd, peer, peerLength, clockMs(), false};
}

// What a server browser is told: written by the tick, read by the listener,
// which only tries the lock and otherwise answers with its last copy.
std::mutex serverInfoLock;
ServerInfoMessage publishedInfo{};
ServerInfoMessage listenerInfo{};

// The addresses the listener answered lately (the listener's alone): each
// gets serverInfoAnswersPerSecond answers a second, so that the port cannot
// be used to make the host send to a forged address in bulk.
struct InfoAsker {
    NetAddress address;
    uint32_t since;  // clockMs() at the start of its second
    int32_t answered;
};
constexpr int32_t infoAskerCount = 32;
InfoAsker infoAskers[infoAskerCount];

bool infoAnswerAllowed(const NetAddress& address, uint32_t now) {
    int32_t oldest = 0;
    for (int32_t i = 0; i < infoAskerCount; i++) {
        InfoAsker& a = infoAskers[i];
        if (a.answered > 0 && sameNetAddress(a.address, address)) {
            if (now - a.since >= 1000) {
                a.since = now;
                a.answered = 0;
            }
            if (a.answered >= serverInfoAnswersPerSecond) return false;
            a.answered++;
            return true;
        }
        if (infoAskers[i].answered == 0 || now - infoAskers[i].since > now - infoAskers[oldest].since) oldest = i;
    }
    infoAskers[oldest] = InfoAsker{address, now, 1};
    return true;
}

// Takes the whole request off the socket (a close with unread bytes would
// reset the connection and could lose the answer), then answers it.
void answerServerInfo(const Waiting& w) {
    uint8_t request[frameHeaderSize + 4];
    if (recv(w.fd, request, sizeof request, MSG_DONTWAIT) != (ssize_t)sizeof request) return;
    if (!infoAnswerAllowed(netAddressOf(w.peer), clockMs())) return;
    {
        std::unique_lock<std::mutex> hold(serverInfoLock, std::try_to_lock);
        if (hold.owns_lock()) listenerInfo = publishedInfo;
    }
    ServerInfoMessage info = listenerInfo;
    // Before the tick's first word the host has nobody and its maximum.
    if (info.maxPlayers <= 0) info.maxPlayers = maxPlayers.load();
    info.stamp = getU32(request + frameHeaderSize);
    uint8_t frame[frameHeaderSize + RecordDescription<ServerInfoMessage>::length];
    putU16(frame, (uint16_t)RecordDescription<ServerInfoMessage>::length);
    frame[2] = ServerInfo;
    encodeMessage(frame + frameHeaderSize, info);
    if (send(w.fd, frame, sizeof frame, MSG_NOSIGNAL | MSG_DONTWAIT) == (ssize_t)sizeof frame)
        shutdown(w.fd, SHUT_WR);
}

// Whether the pooled connection's first frame is all there and is a join
// request; false with `gone` set when it is anything else or the peer left.
// A server browser's whole question is answered, and the connection is gone.
bool firstFrameAsks(const Waiting& w, bool* gone) {
    static uint8_t peeked[maxFrameSize];
    ssize_t n = recv(w.fd, peeked, sizeof peeked, MSG_PEEK | MSG_DONTWAIT);
    *gone = false;
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        *gone = true;
        return false;
    }
    if (n < frameHeaderSize) return false;
    int32_t length = getU16(peeked);
    if (peeked[2] == ServerInfoRequest && length == RecordDescription<ServerInfoRequestMessage>::length) {
        if (n < frameHeaderSize + length) return false;
        answerServerInfo(w);
        *gone = true;
        return false;
    }
    if (peeked[2] != poolJoinKind.load() || length > maxPayload) {
        *gone = true;
        return false;
    }
    return n >= frameHeaderSize + length;
}

// The slot for an accepted socket, as the plain listener fills it.
void openSlot(int32_t slot, int fd, const sockaddr_storage& peer, socklen_t peerLength) {
    Connection& conn = connections[slot];
    noDelay(fd);
    conn.socket = fd;
    conn.peer = peer;
    conn.peerLength = peerLength;
    resetConnection(slot);
    conn.filled.store(0);
    handOverSlot(slot);
}

// How long the listener may sleep: until a new connection, a pooled one's
// first frame or the stop, unless a pooled connection's wait runs out
// sooner, or one that asked waits for a seat, which only the tick frees
// and does not tell: that is looked at every 50 ms. An idle host's
// listener does not wake at all.
int poolWaitMs(uint32_t now) {
    int wait = -1;
    for (int32_t i = 0; i < pooled; i++) {
        int32_t left = pool[i].asked ? 50 : (int32_t)(pool[i].since + joinRequestWaitMs - now);
        if (left < 1) left = 1;
        if (wait < 0 || left < wait) wait = left;
    }
    return wait;
}

// The listener with the pre-join pool: every connection is accepted at once
// into the pool and takes a slot only when its join request is all there,
// so that idle or slow sockets never hold a player slot; a pooled one is
// closed after joinRequestWaitMs.
void listenWithPool(int fd) {
    pollfd fds[2 + prejoinPoolSize];
    while (loadNetState() == NetUp) {
        fds[0] = pollfd{fd, POLLIN, 0};
        fds[1] = pollfd{connectWake, POLLIN, 0};
        int32_t watched[prejoinPoolSize];
        int32_t n = 2;
        for (int32_t i = 0; i < pooled; i++)
            if (!pool[i].asked) {
                watched[n - 2] = i;
                fds[n++] = pollfd{pool[i].fd, POLLIN, 0};
            }
        int ready = poll(fds, (nfds_t)n, poolWaitMs(clockMs()));
        if (ready < 0 && errno != EINTR) break;
        if (loadNetState() != NetUp) break;
        if (ready > 0 && (fds[1].revents & POLLIN)) drain(connectWake);
        for (int32_t k = 2; k < n; k++)
            if (fds[k].revents) {
                bool gone = false;
                Waiting& w = pool[watched[k - 2]];
                w.asked = firstFrameAsks(w, &gone);
                if (gone) w.since = clockMs() - joinRequestWaitMs;  // closed below
            }
        // Those that asked take the free slots, the longest waiting first;
        // those that waited too long go.
        uint32_t now = clockMs();
        for (int32_t i = 0; i < pooled;) {
            Waiting& w = pool[i];
            int32_t slot = w.asked ? lowestFreeSlot() : -1;
            if (slot >= 0) {
                openSlot(slot, w.fd, w.peer, w.peerLength);
                dropWaiting(i, false);
            } else if (now - w.since >= joinRequestWaitMs) {
                dropWaiting(i, true);
            } else {
                i++;
            }
        }
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            // Every waiting connection, at once: a backlog of idle sockets
            // must not keep the next player's connect waiting.
            for (int32_t taken = 0; taken < 256; taken++) {
                sockaddr_storage peer{};
                socklen_t peerLength = sizeof peer;
                int accepted = accept4(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (accepted < 0) break;
                takeIntoPool(accepted, peer, peerLength);
            }
        }
    }
    for (int32_t i = pooled - 1; i >= 0; i--) dropWaiting(i, true);
    connectRunning.store(0);
}

// The main socket of the connect thread, of the family its address needs;
// -1 when none can be made.
int openMainSocket(int family) {
    int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    noDelay(fd);
    mainSocket = fd;
    return fd;
}

// Where the host listens: every IPv4 address, or the address given with
// --bind (IPv4 or IPv6; "::" is every address of both families), or a
// practice host's loopback.
bool listenAddress(sockaddr_storage* out, socklen_t* length) {
    memset(out, 0, sizeof *out);
    uint16_t port = htons(static_cast<uint16_t>(serverPort()));
    auto* v4 = reinterpret_cast<sockaddr_in*>(out);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(out);
    if (practiceHost || !bindAddress[0]) {
        v4->sin_family = AF_INET;
        v4->sin_port = port;
        // A practice host is the game's own and nobody else's to join.
        v4->sin_addr.s_addr = htonl(practiceHost ? INADDR_LOOPBACK : INADDR_ANY);
        *length = sizeof *v4;
        return true;
    }
    if (inet_pton(AF_INET, bindAddress, &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = port;
        *length = sizeof *v4;
        return true;
    }
    if (inet_pton(AF_INET6, bindAddress, &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = port;
        *length = sizeof *v6;
        return true;
    }
    return false;
}

void hostListen() {
    sockaddr_storage address;
    socklen_t addressLength = 0;
    if (!listenAddress(&address, &addressLength)) {
        snprintf(listenFailureText, sizeof listenFailureText, "cannot listen on %.64s: no IPv4 or IPv6 address",
                 bindAddress);
        connectFailed();
        return;
    }
    int fd = openMainSocket(address.ss_family);
    if (fd < 0) {
        snprintf(listenFailureText, sizeof listenFailureText, "cannot listen on port %d: %s", serverPort(),
                 strerror(errno));
        connectFailed();
        return;
    }
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // "::" takes IPv4 connections too, whatever the system's default is.
    int zero = 0;
    if (address.ss_family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
    // The set of the input/output thread that will serve every connection.
    int epoll = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), addressLength) != 0 || listen(fd, 64) != 0 ||
        (epoll = epoll_create1(EPOLL_CLOEXEC)) < 0) {
        char where[80] = "";
        if (bindAddress[0] && !practiceHost) snprintf(where, sizeof where, " of %.64s", bindAddress);
        snprintf(listenFailureText, sizeof listenFailureText, "cannot listen on port %d%s: %s", serverPort(), where,
                 strerror(errno));
        connectFailed();
        return;
    }
    if (!advanceNetState(NetStarting, NetUp)) {  // stopped before the listener was up
        close(epoll);
        connectRunning.store(0);
        return;
    }
    // Started from this thread, it shares the listener's lowered priority.
    hostIoThread = std::thread(hostIoMain, epoll);
    if (poolJoinKind.load() != 0) {
        listenWithPool(fd);
        return;
    }
    for (;;) {
        // With every slot taken, the overflow slot too, nobody is accepted:
        // look again shortly.
        if (lowestFreeSlot() < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (loadNetState() != NetUp) break;
            continue;
        }
        if (!waitOrStop(fd, POLLIN)) break;
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        int accepted = accept4(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (accepted < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) continue;
            if (loadNetState() == NetUp) storeNetState(NetDown);
            break;
        }
        // The slot is chosen now that the connection is here: a player who
        // left while the listener waited has freed a player slot, and the
        // newcomer takes it rather than the overflow slot. Only the tick
        // frees slots, so the one found free before is still free or a
        // lower one has freed since.
        int32_t slot = lowestFreeSlot();
        if (slot < 0) {
            close(accepted);
            continue;
        }
        openSlot(slot, accepted, peer, peerLength);
        if (loadNetState() != NetUp) break;
    }
    connectRunning.store(0);
}

void clientConnect() {
    addrinfo hints{};
    // A host name may stand for IPv6 addresses as well as IPv4 ones.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    char port[16];
    snprintf(port, sizeof port, "%d", serverPort());
    char host[sizeof serverAddress];
    memcpy(host, serverAddress, sizeof host);
    host[sizeof host - 1] = 0;
    if (getaddrinfo(host, port, &hints, &found) != 0 || !found) {
        fprintf(stderr, "net: cannot resolve \"%s\"\n", host);
        connectFailed();
        return;
    }
    sockaddr_storage address{};
    socklen_t addressLength = found->ai_addrlen <= sizeof address ? found->ai_addrlen : (socklen_t)sizeof address;
    memcpy(&address, found->ai_addr, addressLength);
    freeaddrinfo(found);
    int fd = openMainSocket(address.ss_family);
    if (fd < 0) {
        connectFailed();
        return;
    }

    int result = connect(fd, reinterpret_cast<sockaddr*>(&address), addressLength);
    if (result != 0 && errno == EINPROGRESS) {
        if (waitOrStop(fd, POLLOUT)) {
            int error = 0;
            socklen_t length = sizeof error;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            result = error == 0 ? 0 : -1;
        }
    }
    if (result != 0 || loadNetState() != NetStarting) {
        if (loadNetState() == NetStarting) storeNetState(NetDown);
        connectRunning.store(0);
        return;
    }
    Connection& conn = connections[0];
    conn.socket = fd;
    resetConnection(0);
    // Ready before the state says so: from then on the tick may write to
    // the socket itself.
    conn.peerClosed = false;
    conn.sendLength = 0;
    conn.sendPosition = 0;
    if (!advanceNetState(NetStarting, NetUp)) {
        // Stopped while connecting: the socket stays the stopper's to close.
        conn.socket = -1;
        connectRunning.store(0);
        return;
    }
    startClientIo();
    connectRunning.store(0);
}

void connectThreadMain(int32_t role) {
    pthread_setname_np(pthread_self(), role != RoleClient ? "listener" : "connect");
    lowerPriority();
    if (role != RoleClient)
        hostListen();
    else
        clientConnect();
}

void joinConnectThread() {
    signal(connectWake);
    if (connectThread.joinable()) connectThread.join();
    connectRunning.store(0);
}

}  // namespace

TransportHooks transportHooks = {.broadcastTap = nullptr};

void resetNetwork() {
    createWakeFds();
    clientEndCause.store(0);
    stopHostIo();
    storeNetState(NetIdle);
    connectRunning.store(0);
    for (Connection& conn : connections) {
        conn.status.store(ConnFree);
        conn.ioRunning.store(0);
    }
}

void startNetwork(int32_t role) {
    createWakeFds();
    if (loadNetState() != NetIdle || connectRunning.load() != 0) return;
    if (connectThread.joinable()) connectThread.join();
    listenFailureText[0] = '\0';
    drain(connectWake);
    netRole = role;
    storeNetState(NetStarting);
    connectRunning.store(1);
    connectThread = std::thread(connectThreadMain, role);
}

void resetConnection(int32_t c) {
    if (!validSlot(c)) return;
    Connection& conn = connections[c];
    {
        std::lock_guard<std::mutex> lock(conn.outLock);
        clearQueue(conn.outgoing);
    }
    {
        std::lock_guard<std::mutex> lock(conn.inLock);
        clearQueue(conn.incoming);
        conn.incomingWaiting.store(0);
    }
    conn.sendBusy.store(false);
    conn.socketFull.store(false);
    std::lock_guard<std::mutex> reading(conn.receiveLock);
    clearFrameReader(conn.reader);
    conn.stageLength = conn.stagePosition = 0;
}

void closeConnection(int32_t c) {
    if (!validSlot(c)) return;
    Connection& conn = connections[c];
    // A free slot may be in the listener's hands just now (its socket being
    // set up): it is not the tick's to touch.
    if (conn.status.load() == ConnFree) return;
    conn.status.store(ConnClosing);
    // The socket is closed only once the input/output path has let go of
    // it, so that its number cannot go to the next accepted connection while
    // that path still uses it.
    if (conn.socket >= 0) shutdown(conn.socket, SHUT_RDWR);
    conn.outRoom.notify_all();
    wakeSlot(c);
    if (netRole != RoleClient) {
        for (int32_t running = conn.ioRunning.load(); running != 0; running = conn.ioRunning.load())
            conn.ioRunning.wait(running);
    } else if (conn.thread.joinable()) {
        conn.thread.join();
    }
    conn.ioRunning.store(0);
    // The client's slot 0 uses the main socket, which stopNetwork closes.
    if (conn.socket >= 0 && conn.socket != mainSocket.load()) close(conn.socket);
    conn.socket = -1;
    conn.status.store(ConnFree);
}

void stopNetwork() {
    if (loadNetState() == NetIdle) return;
    bool host = netRole != RoleClient;
    if (host)
        for (int32_t c = 0; c < connectionSlots; c++) closeConnection(c);
    storeNetState(NetDown);
    int listening = mainSocket.load();
    if (listening >= 0) shutdown(listening, SHUT_RDWR);
    joinConnectThread();
    if (host) {
        // A connection accepted while the others were being closed.
        for (int32_t c = 0; c < connectionSlots; c++) closeConnection(c);
        stopHostIo();
    } else {
        Connection& conn = connections[0];
        conn.outRoom.notify_all();
        signal(conn.wake);
        if (conn.thread.joinable()) conn.thread.join();
        conn.ioRunning.store(0);
        conn.socket = -1;
    }
    // The connect thread has ended: the main socket is the tick's alone now.
    int own = mainSocket.exchange(-1);
    if (own >= 0) close(own);
    storeNetState(NetIdle);
    for (Connection& conn : connections) conn.status.store(ConnFree);
}

// What a direct write did, and so whether the input/output path needs
// telling. WrittenWhole: the queue went out whole. NotTried: the queue and
// the send buffer are as they were (the input/output path is writing, or
// has data of its own waiting). LeftForIo: the input/output path goes on
// from where this left off (a socket that refused the rest, an error it
// will meet too).
enum DirectWrite { WrittenWhole, NotTried, LeftForIo };

// The sending thread writes slot c's queued messages to the socket itself
// when nothing is in the way: no earlier data still waiting in the send
// buffer, the input/output path not writing just now. That saves the hop
// to the input/output thread, so a message is on the wire as soon as it is
// handed over.
static DirectWrite writeDirectly(int32_t c) {
    Connection& conn = connections[c];
    bool host = netRole != RoleClient;
    if (loadNetState() != NetUp || (host && conn.status.load() != ConnOpen)) return NotTried;
    std::unique_lock<std::mutex> writing(conn.sendLock, std::try_to_lock);
    if (!writing.owns_lock() || conn.sendBusy.load()) return NotTried;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(conn.outLock);
            if (conn.outgoing.count == 0) return WrittenWhole;
            // A sender waiting for room may have packed for the
            // input/output path meanwhile: its frames go first.
            if (conn.sendBusy.load()) return LeftForIo;
            int32_t packed = packFrames(conn.outgoing, conn.sendBuffer, sendBufferSize);
            if (packed <= 0) return LeftForIo;
            conn.sendLength = packed;
            conn.sendPosition = 0;
            conn.sendBusy.store(true);
        }
        conn.outRoom.notify_all();
        while (conn.sendPosition < conn.sendLength) {
            ssize_t n = send(conn.socket, conn.sendBuffer + conn.sendPosition,
                             static_cast<size_t>(conn.sendLength - conn.sendPosition), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK) conn.socketFull.store(true);
                // The rest stays in the send buffer for the input/output
                // path, which also meets any error on its own next try.
                return LeftForIo;
            }
            conn.socketFull.store(false);
            bytesSent.fetch_add(static_cast<uint64_t>(n), std::memory_order_relaxed);
            conn.sendPosition += static_cast<int32_t>(n);
        }
        conn.sendBusy.store(false);
    }
}

// Whether the hand-overs within a sending batch go on the wire at once. A
// client's do: it writes its one connection itself at each. A host's wait
// for the end of the batch, where the tick writes each connection's
// messages of the whole tick in one send: a host's sends are most of its
// work, and so are its players' wake-ups, one a send.
static bool handsOverWithinBatch() { return netRole == RoleClient; }

static int32_t appendMessage(const void* payload, int32_t length, uint8_t kind, int32_t c,
                             bool wait) {
    if (!validSlot(c)) return 0;
    Connection& conn = connections[c];
    bool host = netRole != RoleClient;
    std::unique_lock<std::mutex> lock(conn.outLock);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(fullQueueWaitMs);
    while (conn.outgoing.count >= queueEntries) {
        if (!wait) return 0;
        if (loadNetState() != NetUp || (host && conn.status.load() != ConnOpen)) return 0;
        // Pack on the input/output path's behalf when its send buffer is
        // free, so a burst larger than the queue does not depend on that
        // thread being scheduled in time.
        if (!conn.sendBusy.load()) {
            int32_t packed = packFrames(conn.outgoing, conn.sendBuffer, sendBufferSize);
            if (packed > 0) {
                conn.sendLength = packed;
                conn.sendPosition = 0;
                conn.sendBusy.store(true);
            }
            wakeSlot(c);
            continue;
        }
        wakeSlot(c);
        auto now = std::chrono::steady_clock::now();
        // A peer that has stopped reading is given up once the short wait is
        // over; a thread that is merely waiting for a core gets a little longer.
        bool givingUp = conn.socketFull.load() ? now >= deadline
                                               : now >= deadline + std::chrono::milliseconds(starvedQueueWaitMs);
        if (host && givingUp) {
            // The client stopped reading: lose it rather than the host's tick.
            conn.filled.store(1);
            int32_t open = ConnOpen;
            conn.status.compare_exchange_strong(open, ConnClosing);
            return 0;
        }
        conn.outRoom.wait_for(lock, std::chrono::milliseconds(host ? 1 : 3));
    }
    bool wasEmpty = conn.outgoing.count == 0;
    pushMessage(conn.outgoing, payload, length, kind);
    bool nowFull = conn.outgoing.count >= queueEntries;
    lock.unlock();
    if (batchOpen.load(std::memory_order_relaxed)) {
        conn.batchQueued += 1;
        conn.heldBack += 1;
        // A full queue goes to the input/output path at once: the next
        // message must not wait for the hand-over at the end of the step.
        if (nowFull) {
            conn.heldBack = 0;
            if (writeDirectly(c) != WrittenWhole) wakeSlot(c);
        }
    } else {
        // A queue that was not empty has had its wake-up already.
        DirectWrite written = writeDirectly(c);
        if (written == LeftForIo || (written == NotTried && wasEmpty)) wakeSlot(c);
    }
    return 1;
}

void beginSendingBatch() {
    for (Connection& conn : connections) conn.batchQueued = conn.heldBack = 0;
    batchOpen.store(true, std::memory_order_relaxed);
}

// Writes what every connection has held back; whatever a socket refuses
// goes to the input/output path, every such slot in one word: one wake-up
// for all of them.
static void writeHeldBack() {
    uint32_t slots = 0;
    for (int32_t c = 0; c < connectionSlots; c++) {
        Connection& conn = connections[c];
        if (conn.heldBack == 0) continue;
        conn.heldBack = 0;
        if (writeDirectly(c) != WrittenWhole) slots |= 1u << c;
    }
    wakeSlots(slots);
}

void handOverMessages() {
    if (handsOverWithinBatch() || !batchOpen.load(std::memory_order_relaxed)) writeHeldBack();
}

void endSendingBatch() {
    writeHeldBack();
    batchOpen.store(false, std::memory_order_relaxed);
    for (Connection& conn : connections) conn.batchQueued = 0;
}

int32_t outgoingBacklog(int32_t c) {
    if (!validSlot(c)) return 0;
    Connection& conn = connections[c];
    std::lock_guard<std::mutex> lock(conn.outLock);
    // The queue sends oldest first: of what waits, the batch's own messages
    // are the newest.
    int32_t older = conn.outgoing.count - conn.batchQueued;
    return older > 0 ? older : 0;
}

int32_t sendMessage(const void* payload, int32_t length, uint8_t kind, int32_t c) {
    return appendMessage(payload, length, kind, c, true);
}

int32_t postMessage(const void* payload, int32_t length, uint8_t kind, int32_t c) {
    return appendMessage(payload, length, kind, c, false);
}

void broadcastMessage(const void* payload, int32_t length, uint8_t kind, int32_t except) {
    for (int32_t c = 0; c < connectionSlots; c++) {
        if (c == except || connections[c].status.load() != ConnOpen) continue;
        sendMessage(payload, length, kind, c);
    }
    if (replayMode == ReplayRecording && transportHooks.broadcastTap)
        transportHooks.broadcastTap(payload, length, kind);
}

// A host's tick reads slot c's socket itself, once it has taken everything
// queued from it: whatever has arrived since the last read goes into the
// incoming queue, or the slot is marked closing when the peer has closed
// or sent a bad frame. The input/output thread is only told of a failure,
// to let go of the slot.
static void readForTick(int32_t c) {
    Connection& conn = connections[c];
    if (loadNetState() != NetUp || conn.status.load() != ConnOpen) return;
    // Waits for the input/output thread if it is reading just now: it
    // holds the lock briefly and never blocks while it does.
    std::lock_guard<std::mutex> reading(conn.receiveLock);
    bool contended = false;
    if (!receivePending(conn, contended)) {
        failConnection(c, true);
        wakeSlot(c);
    }
}

int32_t takeMessage(int32_t c, void* payload, int32_t* length, uint8_t* kind) {
    if (!validSlot(c)) return 0;
    Connection& conn = connections[c];
    bool host = netRole != RoleClient;
    if (conn.incomingWaiting.load() == 0) {
        if (!host) return 0;
        readForTick(c);
        if (conn.incomingWaiting.load() == 0) return 0;
    }
    std::unique_lock<std::mutex> lock(conn.inLock);
    bool wasFull = conn.incoming.count >= queueEntries;
    int32_t taken = popMessage(conn.incoming, payload, length, kind);
    conn.incomingWaiting.store(conn.incoming.count);
    lock.unlock();
    // A frame may be waiting for this room.
    if (taken && wasFull) {
        if (host)
            readForTick(c);
        else
            wakeSlot(c);
    }
    return taken;
}

int32_t deliverMessage(int32_t c, const void* payload, int32_t length, uint8_t kind) {
    if (!validSlot(c)) return 0;
    Connection& conn = connections[c];
    std::lock_guard<std::mutex> lock(conn.inLock);
    int32_t pushed = pushMessage(conn.incoming, payload, length, kind);
    conn.incomingWaiting.store(conn.incoming.count);
    return pushed;
}

void holdJoinersInPool(uint8_t joinKind) { poolJoinKind.store(joinKind); }

const char* listenFailure() { return loadNetState() == NetDown ? listenFailureText : ""; }

void publishServerInfo(int32_t players, int32_t maximum, const char* mission) {
    std::lock_guard<std::mutex> hold(serverInfoLock);
    publishedInfo.players = players;
    publishedInfo.maxPlayers = maximum;
    snprintf(publishedInfo.mission, sizeof publishedInfo.mission, "%s", mission);
}

const char* clientConnectionEnd() {
    static char text[96];
    int32_t cause = clientEndCause.load();
    if (loadNetState() != NetDown || cause == 0) return "";
    if (cause == -1) return "the host closed the connection";
    snprintf(text, sizeof text, "the connection failed: %s", strerror(cause));
    return text;
}

int32_t connStatus(int32_t c) { return validSlot(c) ? connections[c].status.load() : ConnFree; }

void markConnectionClosing(int32_t c) {
    if (!validSlot(c)) return;
    int32_t open = ConnOpen;
    connections[c].status.compare_exchange_strong(open, ConnClosing);
    wakeSlot(c);
}

int32_t connectionFilled(int32_t c) { return validSlot(c) ? connections[c].filled.load() : 0; }

int32_t outgoingCount(int32_t c) {
    if (!validSlot(c)) return 0;
    std::lock_guard<std::mutex> lock(connections[c].outLock);
    return connections[c].outgoing.count;
}

int32_t connectionFlushed(int32_t c) {
    if (!validSlot(c)) return 1;
    Connection& conn = connections[c];
    std::lock_guard<std::mutex> lock(conn.outLock);
    return conn.outgoing.count == 0 && !conn.sendBusy.load() ? 1 : 0;
}

uint64_t bytesSentTotal() { return bytesSent.load(std::memory_order_relaxed); }
uint64_t bytesReceivedTotal() { return bytesReceived.load(std::memory_order_relaxed); }


NetAddress peerNetAddress(int32_t c) {
    if (!validSlot(c) || connections[c].status.load() == ConnFree) return NetAddress{};
    return netAddressOf(connections[c].peer);
}

int32_t connectThreadRunning() { return connectRunning.load(); }

int32_t ioThreadRunning(int32_t c) { return validSlot(c) ? connections[c].ioRunning.load() : 0; }
