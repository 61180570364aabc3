// The server browser against real hosts on loopback: today's dedicated hosts
// answer its question with their players, maximum and mission, and the round
// trip is measured here; a host that knows no such question (an older build)
// closes the connection and shows as "?" at once; one address gets a few
// answers a second and no more.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/network_settings.h"
#include "lobby/lobby_client.h"
#include "lobby/network_dialog.h"
#include "lobby/server_probe.h"
#include "net/transport.h"
#include "tests/lobby/lobby_test_support.h"

namespace {

// A host of an older build, as the browser meets it: it takes the
// connection, reads the unknown kind and closes.
struct ClosingHost {
    int listener = -1;
    int port = 0;
    std::atomic<bool> stop{false};
    std::thread thread;
    void start() {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = loopbackAddress(0);
        ASSERT_EQ(bind(listener, (sockaddr*)&a, sizeof a), 0);
        ASSERT_EQ(listen(listener, 8), 0);
        socklen_t length = sizeof a;
        getsockname(listener, (sockaddr*)&a, &length);
        port = ntohs(a.sin_port);
        thread = std::thread([this] {
            while (!stop.load()) {
                int c = accept(listener, nullptr, nullptr);
                if (c < 0) return;
                char buffer[64];
                recv(c, buffer, sizeof buffer, 0);
                close(c);
            }
        });
    }
    ~ClosingHost() {
        stop.store(true);
        if (listener >= 0) shutdown(listener, SHUT_RDWR);
        if (thread.joinable()) thread.join();
        if (listener >= 0) close(listener);
    }
};

class ServerBrowser : public ScratchDirectory {
protected:
    void SetUp() override {
        ScratchDirectory::SetUp();
        std::lock_guard<std::mutex> hold(dialogLock);
        memset(&networkDialog, 0, sizeof networkDialog);
        listCount = 0;
    }
    // The lobby's list of these servers, fetched as GET SERVER LIST does.
    void fetchList(const std::vector<std::pair<int, std::string>>& servers) {
        std::string body = "HTTP/1.1 200 OK\r\n\r\nHI\n5\n";
        for (const auto& [port, name] : servers) body += "127.0.0.1&" + std::to_string(port) + "&" + name + "\n";
        CannedHttpServer lobby;
        lobby.start({body});
        snprintf(lobbyHost, sizeof lobbyHost, "%s", lobby.hostSetting().c_str());
        fetchServerList();
        lobby.join();
    }
    std::string shown(int32_t i) {
        char text[96];
        std::lock_guard<std::mutex> hold(dialogLock);
        describeProbe(i, text, sizeof text);
        return text;
    }
};

TEST_F(ServerBrowser, ListsThreeHostsWithPlayersMissionsAndRoundTripsAndAnOldOneAsUnknown) {
    std::filesystem::path run = freshRunDir("korvane_browser");
    ASSERT_FALSE(run.empty());
    int playing = freeLoopbackPort();
    GameProcess bots = startGame(run, {"--dedicated", "--port", std::to_string(playing), "--bots", "3", "--max-players",
                                       "6"},
                                 {"bots_out.txt", "bots_err.txt"});
    StoppedAtEnd botsEnds{bots};
    // Listening before the next port is picked: the kernel could offer the same one twice.
    ASSERT_TRUE(waitForOutput(bots, "start server!\n", 1, 10000)) << gameErrors(bots);
    int waiting = freeLoopbackPort();
    GameProcess idle = startGame(run, {"--dedicated", "--port", std::to_string(waiting), "--max-players", "8"},
                                 {"idle_out.txt", "idle_err.txt"});
    StoppedAtEnd idleEnds{idle};
    ClosingHost old;
    old.start();
    ASSERT_TRUE(waitForOutput(bots, "START - ", 1, 20000)) << gameOutput(bots) << gameErrors(bots);
    ASSERT_TRUE(waitForOutput(idle, "start server!\n", 1, 10000)) << gameErrors(idle);
    // The host tells what it published a third of a second ago at most.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    fetchList({{playing, "with bots"}, {waiting, "waiting"}, {old.port, "older build"}});
    ASSERT_EQ(listCount, 3);
    auto start = std::chrono::steady_clock::now();
    probeServerList();
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(probeWaitMs)) << "every host answered or closed before the limit";
    {
        std::lock_guard<std::mutex> hold(dialogLock);
        const ServerProbe& a = serverProbes[0];
        ASSERT_EQ(a.state, ProbeAnswered);
        EXPECT_EQ(a.players, 3);
        EXPECT_EQ(a.maxPlayers, 6);
        EXPECT_STRNE(a.mission, "") << "a match runs";
        EXPECT_NE(gameOutput(bots).find(std::string("START - ")), std::string::npos);
        EXPECT_GT(a.roundTripUs, 0);
        EXPECT_LT(a.roundTripUs, probeWaitMs * 1000);
        const ServerProbe& b = serverProbes[1];
        ASSERT_EQ(b.state, ProbeAnswered);
        EXPECT_EQ(b.players, 0);
        EXPECT_EQ(b.maxPlayers, 8);
        EXPECT_STREQ(b.mission, "") << "at the menu";
        EXPECT_GT(b.roundTripUs, 0);
        EXPECT_EQ(serverProbes[2].state, ProbeSilent);
    }
    std::string first = shown(0);
    EXPECT_EQ(first.rfind("3/6 " + std::string(serverProbes[0].mission) + " ", 0), 0u) << first;
    EXPECT_EQ(first.substr(first.size() - 3), " ms") << first;
    EXPECT_EQ(shown(1).rfind("0/8 MENU ", 0), 0u) << shown(1);
    EXPECT_EQ(shown(2), "?");
    // Asking made no player of anybody.
    EXPECT_EQ(countOf(gameOutput(idle), " join"), 0) << gameOutput(idle);
    EXPECT_EQ(stopGame(bots), 0) << gameErrors(bots);
    EXPECT_EQ(stopGame(idle), 0) << gameErrors(idle);
}

TEST_F(ServerBrowser, OneAddressGetsAFewAnswersASecondAndNoMore) {
    std::filesystem::path run = freshRunDir("korvane_browser");
    ASSERT_FALSE(run.empty());
    int port = freeLoopbackPort();
    GameProcess host = startGame(run, {"--dedicated", "--port", std::to_string(port)}, {"out.txt", "err.txt"});
    StoppedAtEnd hostEnds{host};
    ASSERT_TRUE(waitForOutput(host, "start server!\n", 1, 10000)) << gameErrors(host);
    // Asked at once: before the tick has said anything the host answers too.
    fetchList({{port, "one host"}});
    ASSERT_EQ(listCount, 1);
    // One question after another, each on a connection of its own.
    auto answersOf = [&](int rounds) {
        int n = 0;
        for (int i = 0; i < rounds; i++) {
            probeServerList();
            std::lock_guard<std::mutex> hold(dialogLock);
            n += serverProbes[0].state == ProbeAnswered;
        }
        return n;
    };
    auto start = std::chrono::steady_clock::now();
    int first = answersOf(serverInfoAnswersPerSecond + 3);
    bool withinASecond = std::chrono::steady_clock::now() - start < std::chrono::milliseconds(900);
    if (withinASecond) {
        EXPECT_EQ(first, serverInfoAnswersPerSecond);
    }
    // A second later the address is answered again.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(answersOf(1), 1);
    EXPECT_EQ(stopGame(host), 0) << gameErrors(host);
}

}  // namespace
