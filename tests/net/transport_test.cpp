// The transport over real loopback TCP: the game's threads on one side, raw
// sockets on the other.
#include <gtest/gtest.h>

#include <dirent.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "common/game_state.h"
#include "common/network_settings.h"
#include "common/units.h"
#include "net/transport.h"
#include "net/transport_frames.h"
#include "tests/net/net_test_peer.h"
#include "tests/support/context_switches.h"

namespace {

// Runs the transport's threads against plain sockets that speak the three-byte frame header
// directly: two length bytes, low first, then the kind. One fixture starts the transport as host
// and lets raw peers join known slots, and the other starts it as client against a raw listener. A
// test usually sends from one side, waits for the message or for a state change on the other, and
// checks order, limits and which connection gets closed. Both fixtures reset the network state
// before a test and stop the threads after it. The last two tests drive frame packing and
// reassembly without sockets or threads.
uint8_t payloadBuffer[maxPayload];

// Fills a buffer with bytes that depend on position and seed, so shifted or mixed-up payloads show
// in a comparison. Seed 5 at position 2 gives 155 + 14 = 169. Seeds that are 256 apart give the
// same bytes.
void fillPattern(uint8_t* p, int32_t n, uint32_t seed) {
    for (int32_t i = 0; i < n; i++) p[i] = static_cast<uint8_t>(seed * 31 + i * 7);
}

// Starts a host on a free loopback port for each test and keeps the raw sockets that joined it. A
// test names the slot it expects a peer to land in, which also fixes the order of its joins.
class HostTransport : public ::testing::Test {
protected:
    int32_t port = -1;
    std::vector<int> peers;

    void SetUp() override {
        debugMode = 0;
        replayMode = 0;
        maxPlayers = 4;
        resetNetwork();
        port = pickFreePort();
        ASSERT_GT(port, 0);
        usePort(port);
        startNetwork(0);
        // The listener starts on its own thread. Connecting before it reports state 2 could find
        // nobody listening on the port.
        ASSERT_TRUE(waitUntil([] { return netState == 2; }));
    }
    void TearDown() override {
        // The network stops while the peers are still open, so closing them cannot set off
        // disconnect handling in the middle of the teardown.
        stopNetwork();
        for (int fd : peers) close(fd);
    }
    // Connects a raw peer and waits until the host has accepted it into `slot`.
    int join(int32_t slot, int receiveBuffer = 0) {
        int fd = rawConnect(port, receiveBuffer);
        EXPECT_GE(fd, 0);
        peers.push_back(fd);
        // The slot has to be free beforehand, or this wait would succeed at once on an older
        // connection. It uses EXPECT because the ASSERT macros can't be used in a function that
        // returns a value.
        EXPECT_TRUE(waitUntil([&] { return connStatus(slot) == ConnOpen; }));
        return fd;
    }
};

TEST_F(HostTransport, EmptyPayloadTravelsAsThreeByteFrame) {
    int fd = join(0);
    ASSERT_TRUE(writeFrame(fd, 7, nullptr, 0));
    int32_t length = -1;
    uint8_t kind = 0;
    ASSERT_TRUE(takeWithin(0, payloadBuffer, &length, &kind));
    EXPECT_EQ(kind, 7);
    EXPECT_EQ(length, 0);

    ASSERT_EQ(sendMessage(nullptr, 0, 11, 0), 1);
    // The filler differs from the expected zeros, so the two length bytes have to come from the
    // socket.
    uint8_t bytes[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    ASSERT_TRUE(readAll(fd, bytes, 3));
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 11);
    pollfd pfd{fd, POLLIN, 0};
    // A poll result of 0 means the 50 ms passed without data, so an empty payload adds no stray
    // bytes behind the header.
    EXPECT_EQ(poll(&pfd, 1, 50), 0) << "nothing follows the 3-byte frame";
}

TEST_F(HostTransport, FrameDrippingInByteByByteIsReassembled) {
    int fd = join(0);
    uint8_t frame[3 + 300];
    // The length is split low byte first: 300 is 0x012C, so the frame starts with 2C 01.
    frame[0] = 300 & 0xFF;
    frame[1] = 300 >> 8;
    frame[2] = 17;
    fillPattern(frame + 3, 300, 5);
    for (uint8_t byte : frame) {
        ASSERT_TRUE(writeAll(fd, &byte, 1));
        // The pauses make it likely that the host sees the frame in many small reads, some of them
        // ending inside the header.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // A second frame in one piece right behind it.
    ASSERT_TRUE(writeFrame(fd, 18, frame + 3, 16));
    int32_t length = 0;
    uint8_t kind = 0;
    ASSERT_TRUE(takeWithin(0, payloadBuffer, &length, &kind));
    EXPECT_EQ(kind, 17);
    ASSERT_EQ(length, 300);
    EXPECT_EQ(memcmp(payloadBuffer, frame + 3, 300), 0);
    ASSERT_TRUE(takeWithin(0, payloadBuffer, &length, &kind));
    EXPECT_EQ(kind, 18);
    EXPECT_EQ(length, 16);
}

// Sends a tick's burst of 30 messages, large and small (more than one send
// buffer holds), on slot 0 and checks that the peer at `fd` gets them whole
// and in order once the tick hands them over, with no later tick's help.
void sendBurstAndCheckItArrives(int fd) {
    constexpr int32_t burst = 30;
    int32_t lengths[burst];
    beginSendingBatch();
    for (int32_t i = 0; i < burst; i++) {
        lengths[i] = i % 5 == 0 ? maxPayload : (i * 67) % 300;
        fillPattern(payloadBuffer, lengths[i], (uint32_t)i);
        ASSERT_EQ(sendMessage(payloadBuffer, lengths[i], (uint8_t)(40 + i), 0), 1);
    }
    EXPECT_EQ(outgoingBacklog(0), 0) << "this tick's own messages are no backlog";
    endSendingBatch();
    uint8_t expected[maxPayload];
    for (int32_t i = 0; i < burst; i++) {
        uint8_t header[3];
        ASSERT_TRUE(readAll(fd, header, 3)) << "message " << i;
        EXPECT_EQ(header[0] | (header[1] << 8), lengths[i]);
        EXPECT_EQ(header[2], 40 + i) << "message " << i << " out of order";
        ASSERT_TRUE(readAll(fd, payloadBuffer, (size_t)lengths[i]));
        fillPattern(expected, lengths[i], (uint32_t)i);
        EXPECT_EQ(memcmp(payloadBuffer, expected, (size_t)lengths[i]), 0) << "message " << i;
    }
    EXPECT_TRUE(waitUntil([] { return connectionFlushed(0) == 1; }));
}

// The host hands a tick's burst to its input/output thread; the burst is not
// a backlog that would make the client look full.
TEST_F(HostTransport, BurstOfThirtyInOneTickArrivesInOrder) {
    int fd = join(0);
    sendBurstAndCheckItArrives(fd);
    EXPECT_EQ(connStatus(0), ConnOpen);
    EXPECT_EQ(connectionFilled(0), 0);
}

// Frames of every size sent in one go, more of them than the incoming queue
// holds and straddling every read the host makes: the host takes what fits,
// keeps the rest until the tick makes room, and loses and reorders nothing.
TEST_F(HostTransport, MoreFramesThanTheQueueHoldsInOneWriteArriveWholeAndInOrder) {
    int fd = join(0);
    constexpr int32_t frames = 3 * queueEntries;
    std::vector<uint8_t> wire;
    int32_t lengths[frames];
    for (int32_t i = 0; i < frames; i++) {
        lengths[i] = i % 7 == 3 ? maxPayload : (i * 131) % 700;
        fillPattern(payloadBuffer, lengths[i], (uint32_t)i);
        wire.push_back((uint8_t)(lengths[i] & 0xFF));
        wire.push_back((uint8_t)(lengths[i] >> 8));
        wire.push_back((uint8_t)i);
        wire.insert(wire.end(), payloadBuffer, payloadBuffer + lengths[i]);
    }
    std::thread writer([&] { writeAll(fd, wire.data(), wire.size()); });
    // Nothing is taken for a while: the queue fills and the rest piles up.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    uint8_t expected[maxPayload];
    for (int32_t i = 0; i < frames; i++) {
        int32_t length = -1;
        uint8_t kind = 0;
        ASSERT_TRUE(takeWithin(0, payloadBuffer, &length, &kind)) << "frame " << i;
        ASSERT_EQ(kind, (uint8_t)i) << "frame " << i << " out of order";
        ASSERT_EQ(length, lengths[i]) << "frame " << i;
        fillPattern(expected, lengths[i], (uint32_t)i);
        EXPECT_EQ(memcmp(payloadBuffer, expected, (size_t)lengths[i]), 0) << "frame " << i;
    }
    writer.join();
    int32_t length;
    uint8_t kind;
    EXPECT_EQ(takeMessage(0, payloadBuffer, &length, &kind), 0);
    EXPECT_EQ(connStatus(0), ConnOpen);
}

// Pairs a length written into the frame header with whether the host should take the frame or
// close the connection.
struct LengthCase {
    int32_t announced;
    bool accepted;
};

class HostFrameLength : public HostTransport, public ::testing::WithParamInterface<LengthCase> {};

// Slot 0 sends the frame under test while slot 1 shows that nobody else is affected. An accepted
// frame leaves slot 0 open, and a refused one moves it to ConnClosing without delivering a
// message.
TEST_P(HostFrameLength, OversizedFrameClosesOnlyThatConnection) {
    int bad = join(0);
    int good = join(1);
    const LengthCase& c = GetParam();
    std::vector<uint8_t> frame(3 + c.announced);
    // The casts keep the low and the high byte: 2049 is 0x0801 and goes out as 01 08. The case
    // 65535 is the largest length these two bytes can express.
    frame[0] = static_cast<uint8_t>(c.announced);
    frame[1] = static_cast<uint8_t>(c.announced >> 8);
    frame[2] = 32;
    fillPattern(frame.data() + 3, c.announced, 9);
    ASSERT_TRUE(writeAll(bad, frame.data(), frame.size()));
    int32_t length = 0;
    uint8_t kind = 0;
    if (c.accepted) {
        ASSERT_TRUE(takeWithin(0, payloadBuffer, &length, &kind));
        EXPECT_EQ(length, c.announced);
        EXPECT_EQ(memcmp(payloadBuffer, frame.data() + 3, static_cast<size_t>(c.announced)), 0);
        EXPECT_EQ(connStatus(0), ConnOpen);
    } else {
        EXPECT_TRUE(waitUntil([] { return connStatus(0) == ConnClosing; }));
        EXPECT_EQ(takeMessage(0, payloadBuffer, &length, &kind), 0);
    }
    // The other player and the listener carry on.
    ASSERT_TRUE(writeFrame(good, 5, reinterpret_cast<const uint8_t*>("hi"), 3));
    ASSERT_TRUE(takeWithin(1, payloadBuffer, &length, &kind));
    EXPECT_EQ(kind, 5);
    EXPECT_EQ(connStatus(1), ConnOpen);
    EXPECT_EQ(netState, 2);
    // A refused connection stays in ConnClosing until this call frees the slot. In the accepted
    // case the same call closes an open one.
    closeConnection(0);
    EXPECT_EQ(connStatus(0), ConnFree);
    EXPECT_EQ(ioThreadRunning(0), 0);
}

INSTANTIATE_TEST_SUITE_P(Lengths, HostFrameLength,
                         ::testing::Values(LengthCase{2048, true}, LengthCase{2049, false},
                                           LengthCase{65535, false}));

TEST_F(HostTransport, FramesBeyondOneSendBufferArriveInOrder) {
    int fd = join(0);
    // 20 frames of 1003 bytes: three packings, none split.
    for (int32_t i = 0; i < 20; i++) {
        fillPattern(payloadBuffer, 1000, static_cast<uint32_t>(i));
        // Eight frames of 1003 bytes fit into one send buffer, so 20 need at least three. The
        // numbered kinds and patterns show whether order or content suffers where one buffer ends
        // and the next begins.
        ASSERT_EQ(sendMessage(payloadBuffer, 1000, static_cast<uint8_t>(i + 1), 0), 1);
    }
    RawFrame frame;
    uint8_t expected[1000];
    for (int32_t i = 0; i < 20; i++) {
        ASSERT_TRUE(readFrame(fd, frame)) << "frame " << i;
        EXPECT_EQ(frame.kind, i + 1);
        ASSERT_EQ(frame.length, 1000);
        fillPattern(expected, 1000, static_cast<uint32_t>(i));
        EXPECT_EQ(memcmp(frame.payload, expected, 1000), 0) << "frame " << i;
    }
}

TEST_F(HostTransport, FullQueueOfAFreeSlotDropsThe39thPost) {
    // Slot 9 has no connection and so no thread draining it.
    for (int32_t i = 0; i < queueEntries; i++) EXPECT_EQ(postMessage(payloadBuffer, 8, 3, 9), 1);
    // The queue is full after queueEntries posts. The next one is refused and the count stays
    // where it was, so no waiting message is overwritten.
    EXPECT_EQ(postMessage(payloadBuffer, 8, 3, 9), 0);
    EXPECT_EQ(outgoingCount(9), queueEntries);
    // Out-of-range slots are refused, not written.
    EXPECT_EQ(postMessage(payloadBuffer, 8, 3, 13), 0);
    EXPECT_EQ(sendMessage(payloadBuffer, 8, 3, -1), 0);
    // No thread empties this queue, so the messages would stay there until the reset throws them
    // away.
    resetConnection(9);
    EXPECT_EQ(outgoingCount(9), 0);
}

TEST_F(HostTransport, OverflowSlotThenWaitForAFreeSlot) {
    // The limit is lowered while the listener is already running. Slots 0 and 1 then belong to
    // players and slot 2 takes the one extra connection.
    maxPlayers = 2;
    join(0);
    join(1);
    join(2);  // the overflow slot
    // The system completes the connection in the listen backlog even though the host has not
    // accepted it, so the connect succeeds while no slot is free.
    int waiting = rawConnect(port);
    ASSERT_GE(waiting, 0);
    peers.push_back(waiting);
    // The pause gives the listener time to make the mistake this test looks for, which is
    // accepting the waiting peer into slot 3.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(connStatus(3), ConnFree) << "slots beyond maxPlayers are never used";
    closeConnection(1);
    EXPECT_TRUE(waitUntil([] { return connStatus(1) == ConnOpen; }));
    // The newcomer in slot 1 is the connection that waited.
    ASSERT_TRUE(writeFrame(waiting, 8, nullptr, 0));
    int32_t length;
    uint8_t kind = 0;
    ASSERT_TRUE(takeWithin(1, payloadBuffer, &length, &kind));
    EXPECT_EQ(kind, 8);
}

TEST_F(HostTransport, PlayerSlotFreedWhileTheListenerWaitsGoesToTheNextJoiner) {
    maxPlayers = 2;
    join(0);
    join(1);
    // Both player slots taken: the listener now waits for the next connection.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    closeConnection(1);
    int next = join(1);
    EXPECT_EQ(connStatus(2), ConnFree) << "the newcomer was put into the overflow slot";
    ASSERT_TRUE(writeFrame(next, 8, nullptr, 0));
    int32_t length;
    uint8_t kind = 0;
    ASSERT_TRUE(takeWithin(1, payloadBuffer, &length, &kind));
    EXPECT_EQ(kind, 8);
}

TEST_F(HostTransport, SlotClosedTheMomentItOpensLeavesNoThreadBehind) {
    // The tick may close a slot as soon as it reads as open; its thread must
    // exist by then, or the close would skip the join and shut the socket
    // under a thread still reading it.
    maxPlayers = 2;
    // The race between opening and closing is short, so the cycle is repeated 40 times to give it
    // a fair chance to show.
    for (int round = 0; round < 40; round++) {
        int fd = rawConnect(port);
        ASSERT_GE(fd, 0);
        // Waiting for anything but ConnFree, and not for ConnOpen, catches the slot at the first
        // moment another thread can see it in use.
        ASSERT_TRUE(waitUntil([] { return connStatus(0) != ConnFree; }));
        EXPECT_EQ(ioThreadRunning(0), 1) << "round " << round;
        closeConnection(0);
        EXPECT_EQ(ioThreadRunning(0), 0) << "round " << round;
        EXPECT_EQ(connStatus(0), ConnFree);
        // This socket was not added to peers, so it has to be closed here and the teardown will
        // not close it a second time.
        close(fd);
    }
}

// Linux lists one entry per thread in this directory. Names starting with a dot are skipped, since
// they are the directory itself and its parent. If the directory cannot be opened the result is 0,
// which the caller rejects.
int32_t threadsOfThisProcess() {
    int32_t count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks))
            if (entry->d_name[0] != '.') count++;
        closedir(tasks);
    }
    return count;
}

// One input/output thread serves every player: more players add no threads,
// and each of them is still served both ways.
TEST_F(HostTransport, EveryConnectionIsServedByTheOneInputOutputThread) {
    int first = join(0);
    // Counted after the first join, so a thread that starts along with the first connection is
    // already included.
    int32_t threads = threadsOfThisProcess();
    ASSERT_GT(threads, 0);
    int fds[4] = {first, join(1), join(2), join(3)};
    EXPECT_EQ(threadsOfThisProcess(), threads) << "a connection started a thread of its own";
    int32_t length = 0;
    uint8_t kind = 0;
    // Each slot gets its own kinds, 60 + c inward and 70 + c outward, so a message delivered to
    // the wrong slot would be noticed.
    for (int32_t c = 0; c < 4; c++) {
        ASSERT_TRUE(writeFrame(fds[c], static_cast<uint8_t>(60 + c), nullptr, 0));
        ASSERT_TRUE(takeWithin(c, payloadBuffer, &length, &kind)) << "slot " << c;
        EXPECT_EQ(kind, 60 + c);
        ASSERT_EQ(sendMessage(nullptr, 0, static_cast<uint8_t>(70 + c), c), 1);
        RawFrame frame;
        ASSERT_TRUE(readFrame(fds[c], frame)) << "slot " << c;
        EXPECT_EQ(frame.kind, 70 + c);
    }
    closeConnection(2);
    // The state is kept per slot even though the thread is shared: closing slot 2 ends its
    // service, while slot 3 goes on and the number of threads stays the same.
    EXPECT_EQ(ioThreadRunning(2), 0);
    EXPECT_EQ(ioThreadRunning(3), 1);
    EXPECT_EQ(threadsOfThisProcess(), threads);
}

TEST_F(HostTransport, StopNetworkClosesOpenClientsAndTheListener) {
    int a = join(0);
    int b = join(1);
    stopNetwork();
    EXPECT_EQ(netState, 0);
    EXPECT_EQ(connectThreadRunning(), 0);
    for (int32_t c = 0; c < connectionSlots; c++) {
        EXPECT_EQ(connStatus(c), ConnFree);
        EXPECT_EQ(ioThreadRunning(c), 0);
    }
    char byte;
    for (int fd : {a, b}) {
        // A closed connection becomes readable, so the poll returns 1. The recv then gives 0 after
        // an orderly close or -1 after a reset, and both count as closed.
        pollfd pfd{fd, POLLIN, 0};
        ASSERT_EQ(poll(&pfd, 1, 1000), 1);
        EXPECT_LE(recv(fd, &byte, 1, 0), 0) << "the host closed the connection";
    }
    // The port is free again: "retry" can listen at once.
    startNetwork(0);
    ASSERT_TRUE(waitUntil([] { return netState == 2; }));
    join(0);
}

TEST_F(HostTransport, StartNetworkWhileTheListenerRunsDoesNothing) {
    ASSERT_EQ(connectThreadRunning(), 1);
    // Asks for the client role while the host is running. The call must leave role and state
    // alone, and the join below shows that the listener still accepts.
    startNetwork(1);
    EXPECT_EQ(netRole, 0);
    EXPECT_EQ(netState, 2);
    join(0);
}

// Measures processor time used by all threads of the process, in milliseconds, so time spent
// asleep does not count. One second and 500000000 ns give 1500.
double processCpuMs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

TEST_F(HostTransport, PeerThatClosesItsSideFailsAtOnceAfterItsLastFrame) {
    int fd = join(0);
    join(1);
    // Its last words arrive before the close is seen.
    uint8_t frame[3 + 5] = {5, 0, 5, 'b', 'y', 'e', '!', 0};
    ASSERT_TRUE(writeAll(fd, frame, sizeof frame));
    close(fd);
    // The descriptor is already closed and its number may be reused, so the teardown must not
    // close it again. Slot 0 joined first and is therefore the first entry.
    peers.erase(peers.begin());
    double before = processCpuMs();
    EXPECT_TRUE(waitUntil([] { return connStatus(0) == ConnClosing; })) << "nothing is sent to find out";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    double used = processCpuMs() - before;
    // A thread that kept polling the closed socket would burn close to the whole 200 ms, while a
    // sleeping one stays far below 40.
    EXPECT_LT(used, 40.0) << "a closed peer must not make its thread spin";
    int32_t length = 0;
    uint8_t kind = 0;
    // The last message can still be taken while the slot is in ConnClosing, so closing must not
    // empty the incoming queue.
    ASSERT_EQ(takeMessage(0, payloadBuffer, &length, &kind), 1);
    EXPECT_EQ(kind, 5);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(memcmp(payloadBuffer, "bye!", 5), 0);
    EXPECT_EQ(connStatus(1), ConnOpen);
}

TEST_F(HostTransport, PeerThatNeverReadsIsDroppedWithoutStallingTheHost) {
    // A small receive buffer makes the peer fill up sooner, so less data is needed before the
    // host's socket is stuck.
    join(0, 4096);
    int reader = join(1);
    // Fill the kernel buffers and then the queue.
    int32_t posted = 0;
    for (int32_t i = 0; i < 20000 && outgoingCount(0) < queueEntries; i++) {
        posted += postMessage(payloadBuffer, maxPayload, 4, 0);
        // The short sleep lets the host's thread move messages to the socket. It is skipped once
        // the queue is full, which also ends the loop.
        if (outgoingCount(0) < queueEntries) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    ASSERT_EQ(outgoingCount(0), queueEntries);
    // A full queue alone does not mean the socket is stuck: the kernel may
    // still take data. Top the queue up until it stays full.
    // Under load a thread can be descheduled for a while: three quiet checks
    // in a row make sure the kernel takes nothing more.
    int32_t quiet = 0;
    for (int32_t round = 0; round < 60 && quiet < 3; round++) {
        bool toppedUp = false;
        while (outgoingCount(0) < queueEntries) {
            postMessage(payloadBuffer, maxPayload, 4, 0);
            toppedUp = true;
        }
        // A round that had to top up resets the count, so three rounds in a row without room are
        // needed. With 50 ms per round the search ends after about three seconds.
        quiet = toppedUp ? 0 : quiet + 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    while (outgoingCount(0) < queueEntries) postMessage(payloadBuffer, maxPayload, 4, 0);
    ASSERT_EQ(quiet, 3);
    EXPECT_EQ(postMessage(payloadBuffer, 16, 4, 0), 0) << "the 39th post is dropped";
    EXPECT_EQ(connStatus(0), ConnOpen) << "a dropped post does not close";

    auto start = std::chrono::steady_clock::now();
    // On the host a send to a full queue must not wait for the peer. It fails at once and marks
    // the slot as closing, whereas the post above just dropped its message.
    EXPECT_EQ(sendMessage(payloadBuffer, 16, 4, 0), 0);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), 50);
    EXPECT_EQ(connStatus(0), ConnClosing);
    // The filled mark tells this ending apart from other closes, and it must not spread to slot 1.
    EXPECT_EQ(connectionFilled(0), 1);
    EXPECT_EQ(connectionFilled(1), 0);

    // Broadcasts skip the closing slot and keep flowing to the reader.
    broadcastMessage(payloadBuffer, 40, 3, -1);
    RawFrame frame;
    ASSERT_TRUE(readFrame(reader, frame));
    EXPECT_EQ(frame.kind, 3);
    EXPECT_EQ(frame.length, 40);
    closeConnection(0);
    EXPECT_EQ(connStatus(0), ConnFree);
}

// A host as the game runs one: twelve players, each seated from the pre-join
// pool once its first frame, a join request, is in.
class PooledHostTransport : public HostTransport {
protected:
    static constexpr uint8_t joinKind = 9;
    int fds[12] = {};

    void SetUp() override {
        holdJoinersInPool(joinKind);
        HostTransport::SetUp();
        maxPlayers = 12;
    }
    void TearDown() override {
        HostTransport::TearDown();
        holdJoinersInPool(0);
    }
    // Seats twelve players and takes their join requests.
    void seatTwelve() {
        for (int32_t c = 0; c < 12; c++) {
            fds[c] = rawConnect(port);
            ASSERT_GE(fds[c], 0);
            peers.push_back(fds[c]);
            ASSERT_TRUE(writeFrame(fds[c], joinKind, nullptr, 0));
            ASSERT_TRUE(waitUntil([c] { return connStatus(c) == ConnOpen; })) << "player " << c;
            int32_t length = -1;
            uint8_t kind = 0;
            ASSERT_TRUE(takeWithin(c, payloadBuffer, &length, &kind));
            EXPECT_EQ(kind, joinKind);
        }
    }
};

// Whether the host's kernel has every byte written to fd: it has acknowledged them all.
bool acknowledged(int fd) {
    int unacknowledged = -1;
    return ioctl(fd, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
}

// A frame that has arrived between two ticks is taken by the next tick at
// its first ask, whether or not any other thread has run meanwhile.
TEST_F(PooledHostTransport, FrameThatArrivedBeforeTheTickIsTakenAtItsFirstAsk) {
    seatTwelve();
    for (int32_t c = 0; c < 12; c++) {
        uint8_t body[4] = {1, 2, 3, (uint8_t)c};
        ASSERT_TRUE(writeFrame(fds[c], (uint8_t)(20 + c), body, 4));
    }
    for (int32_t c = 0; c < 12; c++) ASSERT_TRUE(waitUntil([&] { return acknowledged(fds[c]); }));
    for (int32_t c = 0; c < 12; c++) {
        int32_t length = -1;
        uint8_t kind = 0;
        ASSERT_EQ(takeMessage(c, payloadBuffer, &length, &kind), 1) << "player " << c;
        EXPECT_EQ(kind, 20 + c);
        ASSERT_EQ(length, 4);
        EXPECT_EQ(payloadBuffer[3], c);
        EXPECT_EQ(takeMessage(c, payloadBuffer, &length, &kind), 0) << "player " << c;
    }
}

// Twelve players, silent or each reporting every tick, which the tick
// relays to the eleven others: the tick reads and writes every socket
// itself, so the input/output thread and the listener sleep throughout
// (but for the input/output thread's pass after a second without news).
class QuietThreads : public PooledHostTransport, public ::testing::WithParamInterface<bool> {};

TEST_P(QuietThreads, TwelvePlayersWakeNeitherTheInputOutputThreadNorTheListener) {
    const bool reporting = GetParam();
    seatTwelve();
    const pid_t self = getpid();
    long long io0 = contextSwitchesOfThreadsNamed(self, "host io");
    long long listener0 = contextSwitchesOfThreadsNamed(self, "listener");
    ASSERT_GE(io0, 0);
    ASSERT_GE(listener0, 0);
    auto start = std::chrono::steady_clock::now();
    constexpr int32_t ticks = 12;
    int32_t relayed = 0;
    for (int32_t tick = 0; tick < ticks; tick++) {
        if (reporting) {
            for (int32_t c = 0; c < 12; c++) {
                uint8_t state[16] = {(uint8_t)tick, (uint8_t)c};
                ASSERT_TRUE(writeFrame(fds[c], 12, state, 16));
            }
            for (int32_t c = 0; c < 12; c++) ASSERT_TRUE(waitUntil([&] { return acknowledged(fds[c]); }));
        }
        beginSendingBatch();
        for (int32_t c = 0; c < 12; c++) {
            int32_t length = 0;
            uint8_t kind = 0;
            while (takeMessage(c, payloadBuffer, &length, &kind) == 1) {
                broadcastMessage(payloadBuffer, length, kind, c);
                relayed++;
            }
        }
        endSendingBatch();
        if (reporting) {
            for (int32_t c = 0; c < 12; c++)
                for (int32_t k = 0; k < 11; k++) {
                    RawFrame frame;
                    ASSERT_TRUE(readFrame(fds[c], frame)) << "player " << c << " tick " << tick;
                    EXPECT_EQ(frame.kind, 12);
                    EXPECT_EQ(frame.payload[0], tick);
                    EXPECT_NE(frame.payload[1], c) << "nobody is sent his own report";
                }
        }
        // The rest of the tick: long enough for any timer of a few ticks to show.
        std::this_thread::sleep_for(std::chrono::milliseconds(tickMs));
    }
    EXPECT_EQ(relayed, reporting ? ticks * 12 : 0);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The input/output thread's idle pass comes once a second; the listener
    // may be on its way to sleep from the last seating when counting began.
    long long idlePasses = 1 + (long long)seconds;
    EXPECT_LE(contextSwitchesOfThreadsNamed(self, "host io") - io0, idlePasses);
    EXPECT_LE(contextSwitchesOfThreadsNamed(self, "listener") - listener0, 1);
}

INSTANTIATE_TEST_SUITE_P(Players, QuietThreads, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Reporting" : "Silent"; });

// Puts a raw listening socket in the place of the host. The client is not started during setup, so
// a test can first change the listener, such as closing it to make the connect fail.
class ClientTransport : public ::testing::Test {
protected:
    int32_t port = -1;
    int listener = -1;
    int server = -1;

    void SetUp() override {
        debugMode = 0;
        replayMode = 0;
        resetNetwork();
        port = pickFreePort();
        ASSERT_GT(port, 0);
        listener = rawListen(port, 4096);
        ASSERT_GE(listener, 0);
        usePort(port);
        snprintf(serverAddress, sizeof serverAddress, "127.0.0.1");
    }
    void TearDown() override {
        stopNetwork();
        // The value -1 stands for no socket. Tests that close a descriptor themselves set it back
        // to -1 so that it is not closed twice.
        if (server >= 0) close(server);
        if (listener >= 0) close(listener);
    }
    // Starts the client and accepts it on the raw side. A failed ASSERT in here leaves just this
    // helper, and the calling test carries on with whatever state was reached.
    void connectClient() {
        startNetwork(1);
        pollfd pfd{listener, POLLIN, 0};
        // Waiting with a limit first keeps accept from blocking forever when the client does not
        // connect.
        ASSERT_EQ(poll(&pfd, 1, 2000), 1);
        server = accept(listener, nullptr, nullptr);
        ASSERT_GE(server, 0);
        ASSERT_TRUE(waitUntil([] { return netState == 2; }));
        // The connect thread ends right after it has set the state.
        EXPECT_TRUE(waitUntil([] { return connectThreadRunning() == 0; }));
    }
};

TEST_F(ClientTransport, OversizedFrameFromTheHostEndsTheConnection) {
    connectClient();
    std::vector<uint8_t> frame(3 + 2048);
    frame[0] = 0x00;
    frame[1] = 0x08;  // 2048
    frame[2] = 4;
    ASSERT_TRUE(writeAll(server, frame.data(), frame.size()));
    int32_t length = 0;
    uint8_t kind = 0;
    ASSERT_TRUE(takeWithin(0, payloadBuffer, &length, &kind));
    EXPECT_EQ(length, 2048);
    EXPECT_EQ(netState, 2);
    frame[0] = 0x01;  // 2049
    // Just the three header bytes are sent, so the client has to refuse the length 2049 without
    // waiting for the payload.
    ASSERT_TRUE(writeAll(server, frame.data(), 3));
    EXPECT_TRUE(waitUntil([] { return netState == 3; }));
}

TEST_F(ClientTransport, FailedConnectReportsState3) {
    // With the listener gone nobody accepts on the port, so the connect attempt fails and the
    // client must report state 3 and end its thread.
    close(listener);
    listener = -1;
    startNetwork(1);
    EXPECT_TRUE(waitUntil([] { return netState == 3; }));
    EXPECT_TRUE(waitUntil([] { return connectThreadRunning() == 0; }));
}

TEST_F(ClientTransport, FullQueueSendWaitsUntilTheThreadHasPacked) {
    connectClient();
    // The host does not read: kernel buffers and then the queue fill up.
    int32_t posted = 0;
    for (int32_t i = 0; i < 20000 && outgoingCount(0) < queueEntries; i++) {
        // The pattern repeats after 256 seeds, so the first two bytes are then overwritten with
        // the running number, low byte first. The reader uses that number to check the order.
        fillPattern(payloadBuffer, maxPayload, static_cast<uint32_t>(posted));
        payloadBuffer[0] = static_cast<uint8_t>(posted);
        payloadBuffer[1] = static_cast<uint8_t>(posted >> 8);
        // A successful post adds 1, so posted is both the number of queued messages and the number
        // the next one will carry.
        posted += postMessage(payloadBuffer, maxPayload, 12, 0);
        if (outgoingCount(0) < queueEntries) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    ASSERT_EQ(outgoingCount(0), queueEntries);
    // Top the queue up until the socket is stuck and the queue stays full.
    bool stuck = false;
    for (int32_t round = 0; round < 40 && !stuck; round++) {
        while (outgoingCount(0) < queueEntries) {
            fillPattern(payloadBuffer, maxPayload, static_cast<uint32_t>(posted));
            payloadBuffer[0] = static_cast<uint8_t>(posted);
            payloadBuffer[1] = static_cast<uint8_t>(posted >> 8);
            posted += postMessage(payloadBuffer, maxPayload, 12, 0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The queue counts as stuck when it is still full 50 ms after being topped up. Otherwise
        // the next round fills it again, for at most 40 rounds.
        stuck = outgoingCount(0) == queueEntries;
    }
    ASSERT_TRUE(stuck);
    EXPECT_EQ(postMessage(payloadBuffer, maxPayload, 12, 0), 0);

    // These values are shared between the reading thread and the test, so they are atomic. The
    // results are compared after the join, when the reader has finished.
    std::atomic<bool> reading{false};
    std::atomic<int32_t> received{0};
    std::atomic<bool> inOrder{true};
    std::thread host([&] {
        // The delay lets the send below begin while the queue is still full, so that it really has
        // to wait for room.
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        reading = true;
        RawFrame frame;
        // The loop ends when no further frame arrives within the limit, so the reader needs no
        // total to stop at.
        while (readFrame(server, frame, 1000)) {
            int32_t number = frame.payload[0] | (frame.payload[1] << 8);
            // The count is raised after the comparison, so the first frame must carry number 0. A
            // lost, doubled or swapped frame breaks the match.
            if (number != received.load() || frame.length != maxPayload) inOrder = false;
            received++;
        }
    });
    payloadBuffer[0] = static_cast<uint8_t>(posted);
    payloadBuffer[1] = static_cast<uint8_t>(posted >> 8);
    // The send waits for room (normally until the host starts reading; the
    // kernel may also take a little more on its own) and loses nothing.
    EXPECT_EQ(sendMessage(payloadBuffer, maxPayload, 12, 0), 1);
    host.join();
    // All posted messages and the one that had to wait must arrive, which makes posted + 1.
    EXPECT_EQ(received.load(), posted + 1);
    EXPECT_TRUE(inOrder.load());
}

// A client writes its tick's burst to the socket itself, several send
// buffers of it in one hand-over.
TEST_F(ClientTransport, BurstOfThirtyInOneTickArrivesInOrder) {
    connectClient();
    sendBurstAndCheckItArrives(server);
    EXPECT_EQ(netState, 2);
}

TEST_F(ClientTransport, HostClosingEndsTheClientAtOnce) {
    connectClient();
    close(server);
    // Marks the socket as closed so that the teardown does not close the same number again.
    server = -1;
    EXPECT_TRUE(waitUntil([] { return netState == 3; })) << "nothing is sent to find out";
}

// A host that ends the connection while our last words lie unread in its
// socket answers them with a reset after its close; a send that meets the
// reset before the close is read is still the host's close, and what the
// host said before it is taken.
TEST_F(ClientTransport, HostClosingOverUnreadWordsIsTheHostsCloseWhicheverComesFirst) {
    for (int32_t round = 0; round < 30; round++) {
        connectClient();
        memset(payloadBuffer, round, 16);
        ASSERT_EQ(postMessage(payloadBuffer, 16, 12, 0), 1);
        pollfd arrived{server, POLLIN, 0};
        ASSERT_EQ(poll(&arrived, 1, 2000), 1);
        ASSERT_TRUE(writeFrame(server, 9, payloadBuffer, 16));
        shutdown(server, SHUT_RDWR);
        close(server);
        server = -1;
        // The next tick's words are on their way as the close comes in.
        postMessage(payloadBuffer, 16, 12, 0);
        ASSERT_TRUE(waitUntil([] { return netState == 3; }));
        EXPECT_STREQ(clientConnectionEnd(), "the host closed the connection") << "round " << round;
        int32_t length = 0;
        uint8_t kind = 0;
        EXPECT_EQ(takeMessage(0, payloadBuffer, &length, &kind), 1) << "round " << round;
        EXPECT_EQ(kind, 9);
        stopNetwork();
        resetNetwork();
        usePort(port);
    }
}

TEST(FramePacking, SplitsAtTheSendBufferAndNeverInsideAFrame) {
    static MessageQueue queue;
    clearQueue(queue);
    // Nine frames of 1000 + 3 bytes take 9027 bytes, which is more than one send buffer holds.
    for (int32_t i = 0; i < 9; i++) {
        fillPattern(payloadBuffer, 1000, static_cast<uint32_t>(i));
        ASSERT_EQ(pushMessage(queue, payloadBuffer, 1000, static_cast<uint8_t>(i)), 1);
    }
    static uint8_t buffer[sendBufferSize];
    // Packing stops before the ninth frame and leaves it whole in the queue, so the result is 8024
    // bytes and one message remains.
    EXPECT_EQ(packFrames(queue, buffer, sendBufferSize), 8 * 1003);
    EXPECT_EQ(queue.count, 1);
    // The eighth frame starts at 7 * 1003 = 7021, and its kind is the third byte of the header.
    EXPECT_EQ(buffer[7 * 1003 + 2], 7);
    // The second call writes from the start of the buffer again, so the earlier frames have to be
    // sent before it is reused.
    EXPECT_EQ(packFrames(queue, buffer, sendBufferSize), 1003);
    EXPECT_EQ(buffer[0], 1000 & 0xFF);
    EXPECT_EQ(buffer[1], 1000 >> 8);
    EXPECT_EQ(buffer[2], 8);
    fillPattern(payloadBuffer, 1000, 8);
    EXPECT_EQ(memcmp(buffer + 3, payloadBuffer, 1000), 0);
    EXPECT_EQ(queue.count, 0);
}

TEST(FrameReassembly, WaitingFrameStaysUntilTheQueueHasRoom) {
    static MessageQueue queue;
    clearQueue(queue);
    // Fills the queue with empty messages of kind 1, so the frame assembled below has nowhere to
    // go.
    for (int32_t i = 0; i < queueEntries; i++) pushMessage(queue, nullptr, 0, 1);
    static FrameReader reader;
    clearFrameReader(reader);
    const uint8_t frame[] = {2, 0, 9, 0xAB, 0xCD};
    for (uint8_t byte : frame) {
        ASSERT_EQ(frameBytesWanted(reader) > 0, true);
        // New bytes belong at receiveCount, and frameBytesArrived then moves the reader on. The
        // frame is 2 bytes long with kind 9, so the fifth byte completes it.
        reader.buffer[reader.receiveCount] = byte;
        frameBytesArrived(reader, 1);
    }
    // State 2 means that a complete frame is waiting for room in the queue.
    EXPECT_EQ(reader.receiveState, 2);
    EXPECT_EQ(frameBytesWanted(reader), 0) << "nothing more is read while a frame waits";
    // A refused hand-over must keep the frame, because the second attempt below delivers it
    // without new bytes.
    EXPECT_EQ(handOverFrame(reader, queue), 0);
    // Null outputs discard the oldest message, which frees exactly one place.
    popMessage(queue, nullptr, nullptr, nullptr);
    EXPECT_EQ(handOverFrame(reader, queue), 1);
    // Back in state 0 the reader starts over with the next header.
    EXPECT_EQ(reader.receiveState, 0);
    int32_t length;
    uint8_t kind;
    // One of the kind 1 messages is already gone, so queueEntries - 1 pops remove the rest and the
    // waiting frame comes out last.
    for (int32_t i = 0; i < queueEntries - 1; i++) popMessage(queue, payloadBuffer, &length, &kind);
    ASSERT_EQ(popMessage(queue, payloadBuffer, &length, &kind), 1);
    EXPECT_EQ(kind, 9);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(payloadBuffer[0], 0xAB);
    EXPECT_EQ(payloadBuffer[1], 0xCD);
}

}  // namespace
