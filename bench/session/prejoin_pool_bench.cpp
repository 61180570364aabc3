// Idle and slow sockets against a real dedicated host with one free seat: a
// bot holds the other seat, 1,000 idle sockets and 200 that send a byte a
// second come from 127.0.0.2, and then a late player from 127.0.0.1 asks
// to join, three times one after the other. Counters: late_joined (of 3)
// and join_ms_max (the slowest of the three from connect to Welcome).
// BENCH_HOST_PROGRAM=<path> runs that program as the host instead (another
// build, to compare).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "net/protocol.h"
#include "net/transport.h"
#include "tests/support/game_process.h"
#include "tests/support/loopback.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int idleSockets = 1000, slowSockets = 200, lateTries = 3;

int connectFrom(const char* from, int port) {
    int fd = socketFrom(from);
    if (fd < 0) return -1;
    sockaddr_in host = loopbackAddress(port);
    // Not waiting for the handshake: a listener that accepts nobody must not
    // hold this program up.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    connect(fd, (sockaddr*)&host, sizeof host);
    return fd;
}

// Connects from 127.0.0.1, asks to join, waits for the Welcome; -1 when it
// does not come within 10 s (a refusal, "server is full" or silence).
int lateJoinMs(int port, const std::string& name) {
    auto start = Clock::now();
    int fd = connectFrom("127.0.0.1", port);
    if (fd < 0) return -1;
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, 10000) <= 0) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    uint8_t out[maxPayload + 3];
    int32_t n = encodeMessage(out + 3, joinRequestMessage(name.c_str(), ownWeaponChecksum(), (const uint8_t*)"\x01\x02\x03"));
    out[0] = (uint8_t)n;
    out[1] = (uint8_t)(n >> 8);
    out[2] = JoinRequest;
    if (send(fd, out, (size_t)n + 3, MSG_NOSIGNAL) != n + 3) {
        close(fd);
        return -1;
    }
    std::vector<uint8_t> got;
    int result = -1;
    while (Clock::now() - start < std::chrono::seconds(10) && result < 0) {
        pollfd r{fd, POLLIN, 0};
        if (poll(&r, 1, 100) <= 0) continue;
        uint8_t chunk[4096];
        ssize_t k = recv(fd, chunk, sizeof chunk, 0);
        if (k <= 0) break;
        got.insert(got.end(), chunk, chunk + k);
        for (size_t at = 0; at + 3 <= got.size();) {
            size_t length = got[at] | (got[at + 1] << 8);
            if (at + 3 + length > got.size()) break;
            if (got[at + 2] == Welcome) {
                result = (int)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
                break;
            }
            at += 3 + length;
        }
    }
    close(fd);
    return result;
}

void prejoinPool(benchmark::State& state) {
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    for (auto _ : state) {
        std::filesystem::path dir = freshRunDir("korvane_prejoin");
        int port = freeShortPort();
        if (dir.empty() || port < 0) {
            state.SkipWithError("no run directory or port");
            return;
        }
        std::string portText = std::to_string(port);
        std::vector<std::string> args = {"--dedicated", "--port", portText, "--max-players", "2"};
        const char* other = getenv("BENCH_HOST_PROGRAM");
        std::vector<std::string> otherArgs = {other ? other : ""};
        otherArgs.insert(otherArgs.end(), args.begin(), args.end());
        GameProcess host = other ? startProcess(otherArgs, dir, {"host_out.txt", "host_err.txt"})
                                 : startGame(dir, args, {"host_out.txt", "host_err.txt"});
        if (!waitForOutput(host, "start server!", 1, 10000)) {
            stopGame(host);
            state.SkipWithError("the host did not start");
            return;
        }
        GameProcess seated = startGame(dir, {"--headless", "--join", "127.0.0.1", "--port", portText, "--bot", "--name", "seated"},
                                       {"seated_out.txt", "seated_err.txt"});
        waitForOutput(host, "seated join", 1, 10000);
        std::vector<int> waiting;
        for (int i = 0; i < idleSockets + slowSockets; i++) waiting.push_back(connectFrom("127.0.0.2", port));
        std::atomic<bool> dripping{true};
        std::thread drip([&] {
            // One byte a second on each slow socket: a join request that never ends.
            while (dripping.load()) {
                for (int i = idleSockets; i < idleSockets + slowSockets; i++)
                    if (waiting[i] >= 0) {
                        const uint8_t byte = 58;
                        ssize_t ignored = send(waiting[i], &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                        (void)ignored;
                    }
                for (int k = 0; k < 10 && dripping.load(); k++) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        std::this_thread::sleep_for(std::chrono::seconds(2));
        int joined = 0, slowest = 0;
        for (int t = 0; t < lateTries; t++) {
            std::string name = "late" + std::to_string(t);
            int ms = lateJoinMs(port, name);
            if (ms >= 0) {
                joined++;
                if (ms > slowest) slowest = ms;
                waitForOutput(host, name + " quit", 1, 5000);
            }
        }
        dripping.store(false);
        drip.join();
        for (int fd : waiting)
            if (fd >= 0) close(fd);
        stopGame(seated);
        stopGame(host);
        state.counters["late_joined"] = joined;
        state.counters["join_ms_max"] = slowest;
    }
}

}  // namespace

BENCHMARK(prejoinPool)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
