// The Agones sidecar of docs/fleet.md, run for real between a dedicated
// korvane-server and a stand-in for the Agones SDK server's REST port on
// loopback: the server's READY becomes POST /ready, its watchdog pings POST
// /health, and its end POST /shutdown, after which the sidecar ends too.
// (Agones itself cannot run here; the calls are those of its REST API.)
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/game_process.h"

namespace fs = std::filesystem;

namespace {

// The SDK server's REST port as far as the sidecar uses it: every request's
// method and path is kept, and each is answered 200 with "{}".
class FakeSdk {
public:
    FakeSdk() {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a = loopbackAddress(0);
        socklen_t n = sizeof a;
        if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 8) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            return;
        port = ntohs(a.sin_port);
        server = std::thread([this] { serve(); });
    }
    ~FakeSdk() {
        stop = true;
        if (server.joinable()) server.join();
        close(listener);
    }
    std::vector<std::string> requests() {
        std::lock_guard<std::mutex> hold(lock);
        return seen;
    }
    int count(const std::string& request) {
        int n = 0;
        for (const std::string& r : requests()) n += r == request;
        return n;
    }
    int port = 0;

private:
    void serve() {
        while (!stop) {
            pollfd p{listener, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            int c = accept(listener, nullptr, nullptr);
            if (c < 0) continue;
            std::string text;
            char buffer[2048];
            // The head and the two bytes of "{}" the sidecar sends as the body.
            for (int waited = 0; waited < 2000; waited += 10) {
                size_t head = text.find("\r\n\r\n");
                if (head != std::string::npos && text.size() >= head + 4 + 2) break;
                pollfd q{c, POLLIN, 0};
                if (poll(&q, 1, 10) <= 0) continue;
                ssize_t got = read(c, buffer, sizeof buffer);
                if (got <= 0) break;
                text.append(buffer, (size_t)got);
            }
            {
                std::lock_guard<std::mutex> hold(lock);
                seen.push_back(text.substr(0, text.find(" HTTP/")) +
                               (text.find("\r\n\r\n{}") != std::string::npos ? " {}" : " no body"));
            }
            const char answer[] = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
            ssize_t sent = write(c, answer, sizeof answer - 1);
            (void)sent;
            close(c);
        }
    }
    int listener = -1;
    std::atomic<bool> stop{false};
    std::thread server;
    std::mutex lock;
    std::vector<std::string> seen;
};

bool waitFor(const std::function<bool()>& done, int ms) {
    for (int waited = 0; waited < ms; waited += 20) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

TEST(AgonesSidecar, TurnsTheServersReadinessPingsAndEndIntoTheSdkCalls) {
    if (system("command -v python3 > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3 here";
    FakeSdk sdk;
    ASSERT_GT(sdk.port, 0);
    fs::path dir = freshRunDir("korvane_sidecar");
    ASSERT_FALSE(dir.empty());
    fs::path socketPath = dir / "notify.sock";
    GameProcess sidecar =
        startProcess({std::string(KORVANE_SOURCE_DIR) + "/dist/korvane-agones-sidecar", socketPath.string()},
                     dir, {.out = "sidecar_out.txt", .err = "sidecar_err.txt"},
                     {"AGONES_SDK_HTTP_PORT=" + std::to_string(sdk.port)});
    ASSERT_TRUE(waitFor([&] { return fs::exists(socketPath); }, 5000)) << gameErrors(sidecar);
    // Nothing is ready before the server says so.
    EXPECT_TRUE(sdk.requests().empty());
    GameProcess host = startProcess({std::string(KORVANE_BINARY_DIR) + "/korvane-server", "--dedicated", "--port",
                                     std::to_string(freeLoopbackPort())},
                                    dir, {}, {"NOTIFY_SOCKET=" + socketPath.string(), "WATCHDOG_USEC=400000"});
    ASSERT_TRUE(waitForOutput(host, "start server!\n")) << gameOutput(host) << gameErrors(host);
    EXPECT_TRUE(waitFor([&] { return sdk.count("POST /ready {}") == 1; }, 5000)) << gameErrors(sidecar);
    // Pings twice per watchdog interval: a few within a second and a half.
    EXPECT_TRUE(waitFor([&] { return sdk.count("POST /health {}") >= 3; }, 3000)) << gameErrors(sidecar);
    EXPECT_EQ(sdk.requests().front(), "POST /ready {}") << "health before ready";
    EXPECT_EQ(sdk.count("POST /shutdown {}"), 0);
    EXPECT_EQ(stopGame(host), 0);
    EXPECT_TRUE(waitFor([&] { return sdk.count("POST /shutdown {}") == 1; }, 5000)) << gameErrors(sidecar);
    EXPECT_EQ(waitForExit(sidecar), 0) << gameErrors(sidecar);
    EXPECT_FALSE(fs::exists(socketPath));
    EXPECT_EQ(sdk.count("POST /ready {}"), 1);
    fs::remove_all(dir);
}

}  // namespace
