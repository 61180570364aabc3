// What a full dedicated host costs the machine between matches, against the
// real program: twelve players who only answer its pings. The tick reads
// and writes their sockets itself, so the host's main thread sleeps once a
// tick and its other threads (the input/output thread, the listener) do not
// wake at all, however many players it has; many hosts on few cores depend
// on it.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/units.h"
#include "net/protocol.h"
#include "tests/net/net_test_peer.h"
#include "tests/support/context_switches.h"
#include "tests/support/game_process.h"

namespace {

constexpr int players = 12;

bool joinAs(int fd, const std::string& name) {
    uint8_t out[messageLength(JoinRequest)];
    const uint8_t id[3] = {0x31, 0x32, (uint8_t)name.size()};
    int32_t n = encodeMessage(out, joinRequestMessage(name.c_str(), ownWeaponChecksum(), id));
    if (!writeFrame(fd, JoinRequest, out, n)) return false;
    RawFrame frame;
    while (readFrame(fd, frame, 5000))
        if (frame.kind == Welcome) return true;
    return false;
}

// Reads what the host has sent and answers its pings; false once the host
// has closed the connection.
bool answerPings(int fd) {
    pollfd pfd{fd, POLLIN, 0};
    while (poll(&pfd, 1, 0) > 0) {
        RawFrame frame;
        if (!readFrame(fd, frame, 1000)) return false;
        if (frame.kind == Ping && !writeFrame(fd, Pong, nullptr, 0)) return false;
    }
    return true;
}

TEST(HostWakeups, TwelvePlayersAnsweringPingsWakeOnlyTheTickOnceATick) {
    std::filesystem::path dir = freshRunDir("korvane_wakeups");
    ASSERT_FALSE(dir.empty());
    int port = freeShortPort();
    GameProcess host = startGame(dir, {"--dedicated", "--max-players", "12", "--port", std::to_string(port)},
                                 {"host_out.txt", "host_err.txt"});
    StoppedAtEnd stop{host};
    ASSERT_TRUE(waitForOutput(host, "start server!\n", 1, 10000)) << gameErrors(host);
    int fds[players];
    for (int i = 0; i < players; i++) {
        fds[i] = rawConnect(port);
        ASSERT_GE(fds[i], 0);
        ASSERT_TRUE(joinAs(fds[i], "sleeper" + std::to_string(i))) << "player " << i;
    }
    ASSERT_TRUE(waitForOutput(host, " join\n", players, 10000)) << gameOutput(host);

    // The host's own threads by name: a sanitizer's thread of its own is not the host's.
    auto othersNow = [&] {
        return contextSwitchesOfThreadsNamed(host.pid, "host io") + contextSwitchesOfThreadsNamed(host.pid, "listener");
    };
    ContextSwitches before;
    ASSERT_TRUE(contextSwitchesOf(host.pid, &before));
    long long othersBefore = othersNow();
    ASSERT_GE(contextSwitchesOfThreadsNamed(host.pid, "host io"), 0);
    ASSERT_GE(contextSwitchesOfThreadsNamed(host.pid, "listener"), 0);
    auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < 40; round++) {
        for (int i = 0; i < players; i++) ASSERT_TRUE(answerPings(fds[i])) << "player " << i << " was dropped";
        std::this_thread::sleep_for(std::chrono::milliseconds(tickMs));
    }
    ContextSwitches after;
    ASSERT_TRUE(contextSwitchesOf(host.pid, &after));
    long long othersAfter = othersNow();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // A late tick sleeps less, never more: the ticks that fit in the time are the most.
    long long ticks = (long long)(seconds * 1000.0 / tickMs) + 2;
    EXPECT_LE(after.mainThreadVoluntary - before.mainThreadVoluntary, ticks) << "the tick sleeps more than once";
    EXPECT_GE(after.mainThreadVoluntary - before.mainThreadVoluntary, ticks / 4) << "the tick did not sleep";
    // The input/output thread's pass after a second without news, and the
    // listener or that thread on its way to sleep when counting began.
    EXPECT_LE(othersAfter - othersBefore, 2 + (long long)seconds);
    EXPECT_EQ(countOf(gameOutput(host), " quit"), 0) << gameOutput(host);
    for (int fd : fds) close(fd);
    EXPECT_EQ(stopGame(host), 0);
}

}  // namespace
