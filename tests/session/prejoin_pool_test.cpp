// The host's pool for connections that have not asked to join, over real
// TCP on loopback with the host session in this process: idle and slow
// sockets from one address never hold a player slot, a full pool lets its
// longest waiting connection go, and a player who asks to join is seated.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "common/game_state.h"
#include "net/ban_list.h"
#include "net/host_state.h"
#include "net/protocol.h"
#include "net/session_table.h"
#include "net/transport.h"
#include "tests/session/session_harness.h"
#include "tests/support/loopback.h"

namespace {

// A connection from `from` (127.0.0.x) that says nothing unless told to.
int connectFrom(const char* from, int port) {
    int fd = socketFrom(from);
    if (fd < 0) return -1;
    sockaddr_in host = loopbackAddress(port);
    if (connect(fd, (sockaddr*)&host, sizeof host) != 0) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// Whether the host has closed fd: a read sees its end.
bool closedByHost(int fd) {
    char byte;
    for (;;) {
        ssize_t n = recv(fd, &byte, 1, 0);
        if (n == 0) return true;
        if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
    }
}

class PrejoinPool : public ::testing::Test {
protected:
    std::vector<int> sockets;
    void SetUp() override {
        holdJoinersInPool(JoinRequest);
        ASSERT_TRUE(startTestHost(2, 3000));
        loadBanListFrom("/nonexistent/banlist.txt");
    }
    void TearDown() override {
        for (int fd : sockets) close(fd);
        stopTestHost();
        holdJoinersInPool(0);
        loopbackUnlimited = 1;
    }
    bool join(ScriptedClient& c, const char* name) {
        if (!c.connectTo(testHostPort())) return false;
        c.sendJoin(name);
        return runUntil({&c}, 400, [](void* p) { return static_cast<ScriptedClient*>(p)->count(Welcome) > 0; }, &c);
    }
};

TEST_F(PrejoinPool, IdleAndSlowSocketsFromOneAddressNeverKeepTheLastSeat) {
    ScriptedClient seated;
    ASSERT_TRUE(join(seated, "seated"));
    // One seat left; 40 idle sockets and 10 that drip a join request a byte
    // at a time, all from 127.0.0.2.
    for (int i = 0; i < 50; i++) {
        int fd = connectFrom("127.0.0.2", testHostPort());
        ASSERT_GE(fd, 0) << "connection " << i;
        sockets.push_back(fd);
    }
    runTicks({&seated}, 20);
    int open = 0;
    for (int fd : sockets) open += !closedByHost(fd);
    EXPECT_LE(open, waitingPerAddress) << "more waiting from one address than the pool keeps";
    for (int round = 0; round < 3; round++) {
        for (size_t i = sockets.size() - 10; i < sockets.size(); i++) {
            const uint8_t header = 58;
            ssize_t sent = send(sockets[i], &header, 1, MSG_NOSIGNAL);
            (void)sent;
        }
        ScriptedClient late;
        ASSERT_TRUE(join(late, "late")) << "round " << round;
        EXPECT_FALSE(late.sawNotice("server is full"));
        EXPECT_EQ(connectedPlayers, 2);
        late.close();
        runTicks({&seated}, 30);
    }
    EXPECT_FALSE(seated.closedByPeer);
}

TEST_F(PrejoinPool, AFullPoolLetsItsLongestWaitingConnectionGo) {
    // From 127.0.0.1, which the limit per address leaves alone.
    std::vector<int> waiting;
    for (int i = 0; i < prejoinPoolSize; i++) {
        int fd = connectFrom("127.0.0.1", testHostPort());
        ASSERT_GE(fd, 0);
        sockets.push_back(fd);
        runTicks({}, 1);
    }
    runTicks({}, 10);
    for (int fd : sockets) EXPECT_FALSE(closedByHost(fd));
    int newcomer = connectFrom("127.0.0.1", testHostPort());
    ASSERT_GE(newcomer, 0);
    sockets.push_back(newcomer);
    runTicks({}, 10);
    EXPECT_TRUE(closedByHost(sockets[0])) << "the longest waiting one";
    for (size_t i = 1; i < sockets.size(); i++) EXPECT_FALSE(closedByHost(sockets[i])) << "connection " << i;
    // None of them holds a slot: both seats are there for players.
    ScriptedClient a, b;
    ASSERT_TRUE(join(a, "a"));
    ASSERT_TRUE(join(b, "b"));
    EXPECT_EQ(connectedPlayers, 2);
}

TEST_F(PrejoinPool, AConnectionThatSpeaksBeforeAskingToJoinIsClosed) {
    ScriptedClient talker;
    ASSERT_TRUE(talker.connectTo(testHostPort()));
    const char text[] = "talker:hello";
    talker.send(Chat, text, (int32_t)sizeof text);
    runUntil({&talker}, 200, [](void* p) { return static_cast<ScriptedClient*>(p)->closedByPeer; }, &talker);
    EXPECT_TRUE(talker.closedByPeer);
    EXPECT_EQ(connStatus(0), ConnFree);
}

}  // namespace
