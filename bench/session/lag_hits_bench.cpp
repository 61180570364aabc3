// Hits over a slow link, with real processes: a real dedicated host on the
// tunnel mission, a scripted runner strafing to and fro across the road
// (bench_lag_player runner, joined directly) and a scripted shooter 10 units
// in front of him (bench_lag_player shooter) whose connection goes through a
// delay proxy in this program that holds every byte the given time in each
// direction. The shooter aims where its own screen shows the runner plus the
// lead of the bullet's flight; the host says what hit.
//
// Arguments: one-way delay in ms, and 1 for a host with --classic-hits.
// Counters: hit_percent (hits per round with a verdict), rounds, hits,
// host_ping_ms (the round trip the host measured for the shooter, from the
// session table it sends) and proxy_round_trip_ms (the floor: what the proxy
// alone adds). Run with --benchmark_repetitions=3 for the medians.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/game_process.h"
#include "tests/support/loopback.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int roundsPerRun = 60;
constexpr int tunnelMission = 8;

// Bytes that arrived at one side, due at the other.
struct Chunk {
    Clock::time_point due;
    std::string bytes;
};

// One proxied connection: everything read on one socket is written to the
// other delayMs later, both ways, in order.
class DelayProxy {
public:
    bool start(int hostPort, int delayMs) {
        delay = std::chrono::milliseconds(delayMs);
        target = hostPort;
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener < 0) return false;
        int one = 1;
        setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a = loopbackAddress(0);
        socklen_t size = sizeof a;
        if (bind(listener, (sockaddr*)&a, sizeof a) != 0 || listen(listener, 1) != 0 ||
            getsockname(listener, (sockaddr*)&a, &size) != 0)
            return false;
        port = ntohs(a.sin_port);
        worker = std::thread([this] { run(); });
        return true;
    }
    void stop() {
        stopping = true;
        if (worker.joinable()) worker.join();
        for (int fd : {listener, inside, outside})
            if (fd >= 0) close(fd);
        listener = inside = outside = -1;
    }
    int port = -1;

private:
    void run() {
        // Bounded: the connection comes within the run or never.
        while (!stopping && inside < 0) {
            pollfd p{listener, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) inside = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        }
        if (stopping || inside < 0) return;
        outside = connectLoopback(target);
        if (outside < 0) return;
        for (int fd : {inside, outside}) fcntl(fd, F_SETFL, O_NONBLOCK);
        std::deque<Chunk> toHost, toPlayer;
        bool open = true;
        while (!stopping && open) {
            pollfd p[2] = {{inside, POLLIN, 0}, {outside, POLLIN, 0}};
            poll(p, 2, 1);
            Clock::time_point now = Clock::now();
            open = pump(inside, p[0].revents, toHost, now) && pump(outside, p[1].revents, toPlayer, now);
            open = open && deliver(outside, toHost) && deliver(inside, toPlayer);
        }
    }
    bool pump(int fd, short events, std::deque<Chunk>& queue, Clock::time_point now) {
        if (!(events & (POLLIN | POLLHUP | POLLERR))) return true;
        char buffer[16384];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) return false;
        if (n < 0) return errno == EAGAIN || errno == EINTR;
        queue.push_back({now + delay, std::string(buffer, (size_t)n)});
        return true;
    }
    bool deliver(int fd, std::deque<Chunk>& queue) {
        Clock::time_point now = Clock::now();
        while (!queue.empty() && queue.front().due <= now) {
            std::string& bytes = queue.front().bytes;
            ssize_t n = write(fd, bytes.data(), bytes.size());
            if (n < 0) return errno == EAGAIN || errno == EINTR;
            bytes.erase(0, (size_t)n);
            if (!bytes.empty()) return true;  // the rest when the socket takes it
            queue.pop_front();
        }
        return true;
    }
    std::chrono::milliseconds delay{0};
    int target = -1, listener = -1, inside = -1, outside = -1;
    std::atomic<bool> stopping{false};
    std::thread worker;
};

// The proxy's own round trip: a byte sent through it and echoed back by a
// plain socket on the far side.
double proxyRoundTripMs(int delayMs) {
    int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopbackAddress(0);
    socklen_t size = sizeof a;
    if (server < 0 || bind(server, (sockaddr*)&a, sizeof a) != 0 || listen(server, 1) != 0 ||
        getsockname(server, (sockaddr*)&a, &size) != 0)
        return -1;
    DelayProxy proxy;
    if (!proxy.start(ntohs(a.sin_port), delayMs)) return -1;
    int client = connectLoopback(proxy.port);
    pollfd p{server, POLLIN, 0};
    int echo = poll(&p, 1, 2000) > 0 ? accept(server, nullptr, nullptr) : -1;
    double ms = -1;
    char byte = 'x';
    Clock::time_point sent = Clock::now();
    if (client >= 0 && echo >= 0 && write(client, &byte, 1) == 1) {
        pollfd e{echo, POLLIN, 0};
        if (poll(&e, 1, 2000) > 0 && read(echo, &byte, 1) == 1 && write(echo, &byte, 1) == 1) {
            pollfd c{client, POLLIN, 0};
            if (poll(&c, 1, 2000) > 0 && read(client, &byte, 1) == 1)
                ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
        }
    }
    for (int fd : {client, echo, server})
        if (fd >= 0) close(fd);
    proxy.stop();
    return ms;
}

void lagHits(benchmark::State& state) {
    const int delayMs = (int)state.range(0);
    const bool classic = state.range(1) != 0;
    for (auto _ : state) {
        std::filesystem::path dir = freshRunDir("korvane_lag_hits");
        int port = freeLoopbackPort();
        if (dir.empty() || port < 0) {
            state.SkipWithError("no run directory or port");
            return;
        }
        std::string portText = std::to_string(port);
        // The tunnel again after every match: the runner falls every few hits.
        FILE* config = fopen((dir / "lag.cfg").c_str(), "w");
        if (!config) {
            state.SkipWithError("no server configuration");
            return;
        }
        fprintf(config, "rotation %d\n", tunnelMission);
        fclose(config);
        std::vector<std::string> hostArgs = {"--dedicated", "--port", portText, "--max-players", "2",
                                             "--time-limit", "3600", "--mission",
                                             std::to_string(tunnelMission), "--config", "lag.cfg"};
        if (classic) hostArgs.push_back("--classic-hits");
        GameProcess host = startGame(dir, hostArgs);
        DelayProxy proxy;
        bool listening = waitForOutput(host, "start server!", 1, 10000);
        if (!listening || !proxy.start(port, delayMs)) {
            stopGame(host);
            state.SkipWithError("the host did not start");
            return;
        }
        const std::string player = std::string(KORVANE_BINARY_DIR) + "/bench/bench_lag_player";
        GameProcess runner = startProcess({player, "runner", portText}, dir, {"runner.txt", "runner.txt"});
        waitForOutput(host, "runner join", 1, 10000);
        GameProcess shooter = startProcess(
            {player, "shooter", std::to_string(proxy.port), std::to_string(roundsPerRun)}, dir,
            {"shooter.txt", "shooter.txt"});
        // Bounded: a round every 9 ticks, and a restart and the walk to the
        // lane after every two or three hits that fell the runner.
        bool done = waitForOutput(shooter, "lag-player: done", 1, 900000);
        std::string out = gameOutput(shooter);
        stopGame(shooter);
        stopGame(runner);
        proxy.stop();
        stopGame(host);
        int rounds = 0, hits = 0, ping = -1;
        size_t at = out.find("lag-player: done");
        if (!done || at == std::string::npos ||
            sscanf(out.c_str() + at, "lag-player: done shots %d hits %d ping %d", &rounds, &hits,
                   &ping) != 3 ||
            rounds == 0) {
            fprintf(stderr, "host:\n%s\nshooter:\n%s\n", gameOutput(host).c_str(), out.c_str());
            state.SkipWithError("the shooter did not finish");
            return;
        }
        state.counters["rounds"] = rounds;
        state.counters["hits"] = hits;
        state.counters["hit_percent"] = 100.0 * hits / rounds;
        state.counters["host_ping_ms"] = ping;
        state.counters["proxy_round_trip_ms"] = proxyRoundTripMs(delayMs);
    }
}

}  // namespace

// One-way delay of the shooter's link in ms, classic hits.
BENCHMARK(lagHits)
    ->ArgsProduct({{0, 50, 75, 100}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
