// The transport's latency, throughput and idle cost against raw loopback TCP.
// The two sides of every exchange are pinned apart: this thread and the
// transport's threads (started from it, so they inherit it) on the first
// core this program may use, the echoing peer on the second, so that the
// figures do not depend on how many idle cores the scheduler finds. Each
// case also counts the wake-ups it costs: voluntary context switches (a
// thread that slept and was woken), of this side (wakeups_per_trip: the
// transport's threads and this one) and of the peer (peer_wakeups_per_trip).
// Run as: taskset -c A,B bench/bench_net_transport
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <ctime>
#include <thread>
#include <vector>

#include "common/game_state.h"
#include "common/network_settings.h"
#include "net/transport.h"
#include "tests/net/net_test_peer.h"

namespace {

// The first two cores this program may use: this side's and the peer's
// (one core: both on it).
int sideCore[2] = {-1, -1};

void pinThisThreadTo(int side) {
    if (sideCore[0] < 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        sched_getaffinity(0, sizeof set, &set);
        for (int c = 0, found = 0; c < CPU_SETSIZE && found < 2; c++)
            if (CPU_ISSET(c, &set)) sideCore[found++] = c;
        if (sideCore[1] < 0) sideCore[1] = sideCore[0];
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sideCore[side], &one);
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
}

// Voluntary context switches so far: of the whole process, or of the
// calling thread alone.
int64_t wakeUps(bool thisThreadOnly) {
    rusage u{};
    getrusage(thisThreadOnly ? RUSAGE_THREAD : RUSAGE_SELF, &u);
    return u.ru_nvcsw;
}

// Counts the wake-ups of a stretch: the process's, less the peer thread's own.
struct WakeCount {
    int64_t processStart = wakeUps(false);
    std::atomic<int64_t> peer{0};  // set by the peer thread when it ends
    void report(benchmark::State& state, double units, const std::string& unit = "trip") {
        if (units <= 0) return;
        int64_t all = wakeUps(false) - processStart;
        state.counters["wakeups_per_" + unit] = (double)(all - peer.load()) / units;
        state.counters["peer_wakeups_per_" + unit] = (double)peer.load() / units;
    }
};

// Raw TCP's one-way p50 of this run: the floor the transport's is set
// against, with a reader blocked in recv (raw) and with a reader that polls
// and yields its core as the transport's waiting side does (polled). Which
// is lower depends on the machine: a blocked reader's wake-up may have to
// bring an idle core back first, a polling one keeps its core awake.
double rawP50 = 0;
double polledP50 = 0;

enum Floor { NotAFloor, BlockedFloor, PolledFloor };

void reportPercentiles(benchmark::State& state, std::vector<double>& oneWayUs, Floor floor = NotAFloor) {
    if (oneWayUs.empty()) return;
    std::sort(oneWayUs.begin(), oneWayUs.end());
    double p50 = oneWayUs[oneWayUs.size() / 2];
    state.counters["p50_us"] = p50;
    state.counters["p99_us"] = oneWayUs[oneWayUs.size() * 99 / 100];
    if (floor == BlockedFloor) rawP50 = p50;
    if (floor == PolledFloor) polledP50 = p50;
    if (floor != BlockedFloor && rawP50 > 0) state.counters["p50_vs_raw"] = p50 / rawP50;
    if (floor == NotAFloor && polledP50 > 0) state.counters["p50_vs_polled"] = p50 / polledP50;
}

double nowUs() {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Raw TCP: a 16-byte message there and back; one way is half the round trip.
void rawPingPong(benchmark::State& state, bool polled) {
    pinThisThreadTo(0);
    int32_t port = pickFreePort();
    int listener = rawListen(port);
    int client = rawConnect(port);
    int server = accept(listener, nullptr, nullptr);
    int one = 1;
    setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    WakeCount wakes;
    std::thread echo([&] {
        pinThisThreadTo(1);
        int64_t start = wakeUps(true);
        uint8_t b[16];
        while (readAll(server, b, 16, 1000)) writeAll(server, b, 16);
        wakes.peer = wakeUps(true) - start;
    });
    uint8_t message[16] = {};
    std::vector<double> samples;
    for (auto _ : state) {
        double start = nowUs();
        writeAll(client, message, 16);
        if (polled) {
            size_t got = 0;
            while (got < sizeof message) {
                ssize_t n = recv(client, message + got, sizeof message - got, MSG_DONTWAIT);
                if (n > 0)
                    got += static_cast<size_t>(n);
                else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                    break;
                else
                    std::this_thread::yield();
            }
        } else {
            readAll(client, message, 16);
        }
        samples.push_back((nowUs() - start) / 2);
    }
    close(client);
    echo.join();
    wakes.report(state, (double)samples.size());
    close(server);
    close(listener);
    reportPercentiles(state, samples, polled ? PolledFloor : BlockedFloor);
}
void RawTcpPingPong(benchmark::State& state) { rawPingPong(state, false); }
void RawTcpPingPongPolled(benchmark::State& state) { rawPingPong(state, true); }
BENCHMARK(RawTcpPingPong)->Iterations(20000)->UseRealTime();
BENCHMARK(RawTcpPingPongPolled)->Iterations(20000)->UseRealTime();

// The host side of the transport listening on a free loopback port for up to
// that many players; returns the port.
int32_t startListeningHost(int32_t players) {
    debugMode = 0;
    maxPlayers = players;
    resetNetwork();
    int32_t port = pickFreePort();
    usePort(port);
    startNetwork(0);
    waitUntil([] { return netState == 2; });
    return port;
}

// Sends a 16-byte message on slot 0 and waits for `peer`, a raw socket
// that echoes every frame, to send it back; one way is half the round trip.
// Each direction passes one of the transport's two halves, so half the round
// trip is one sendMessage to takeMessage trip. Batched: the message is sent
// inside a tick's sending batch, handed over when the batch ends, as the
// game's ticks send.
void echoPingPong(benchmark::State& state, int peer, bool batched, WakeCount& wakes) {
    std::thread echo([&] {
        pinThisThreadTo(1);
        int64_t start = wakeUps(true);
        RawFrame frame;
        while (readFrame(peer, frame, 1000)) writeFrame(peer, frame.kind, frame.payload, frame.length);
        wakes.peer = wakeUps(true) - start;
    });
    uint8_t payload[maxPayload] = {};
    int32_t length;
    uint8_t kind;
    std::vector<double> samples;
    for (auto _ : state) {
        double start = nowUs();
        if (batched) beginSendingBatch();
        sendMessage(payload, 16, 12, 0);
        if (batched) endSendingBatch();
        // Waiting gives the core away as a blocked reader would, so that
        // the peer woken on it runs at once.
        while (!takeMessage(0, payload, &length, &kind)) std::this_thread::yield();
        samples.push_back((nowUs() - start) / 2);
    }
    stopNetwork();
    echo.join();
    wakes.report(state, (double)samples.size());
    reportPercentiles(state, samples);
}

// The transport's host side: sendMessage -> the socket (written by the
// sender itself outside a batch, by the input/output thread at a batch's
// hand-over) -> TCP -> an echoing peer -> TCP -> that thread -> takeMessage.
void pingPong(benchmark::State& state, bool batched) {
    pinThisThreadTo(0);
    WakeCount wakes;
    int32_t port = startListeningHost(2);
    int peer = rawConnect(port);
    waitUntil([] { return connStatus(0) == ConnOpen; });
    echoPingPong(state, peer, batched, wakes);
    close(peer);
}
void TransportPingPong(benchmark::State& state) { pingPong(state, false); }
void TransportPingPongBatched(benchmark::State& state) { pingPong(state, true); }
BENCHMARK(TransportPingPongBatched)->Iterations(20000)->UseRealTime();
BENCHMARK(TransportPingPong)->Iterations(20000)->UseRealTime();

// The client side the same way, against a raw echoing host: a client's
// tick hands its batch over by writing it to the socket itself.
void ClientPingPongBatched(benchmark::State& state) {
    pinThisThreadTo(0);
    WakeCount wakes;
    debugMode = 0;
    resetNetwork();
    int32_t port = pickFreePort();
    int listener = rawListen(port);
    usePort(port);
    snprintf(serverAddress, sizeof serverAddress, "127.0.0.1");
    startNetwork(1);
    int host = accept(listener, nullptr, nullptr);
    int one = 1;
    setsockopt(host, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    waitUntil([] { return netState == 2; });
    echoPingPong(state, host, true, wakes);
    close(host);
    close(listener);
}
BENCHMARK(ClientPingPongBatched)->Iterations(20000)->UseRealTime();

// 12 connections, 40 messages each per 30 ms tick; counts what the peers
// received against what was sent. Arg 1000 ticks is 30 s of play.
void TwelveConnectionsFortyPerTick(benchmark::State& state) {
    pinThisThreadTo(0);
    WakeCount wakes;
    std::atomic<int64_t> peerWakes{0};
    int32_t port = startListeningHost(12);
    int peers[12];
    std::atomic<int64_t> received{0};
    std::vector<std::thread> readers;
    for (int32_t c = 0; c < 12; c++) {
        peers[c] = rawConnect(port);
        waitUntil([c] { return connStatus(c) == ConnOpen; });
        readers.emplace_back([&, c] {
            pinThisThreadTo(1);
            int64_t start = wakeUps(true);
            RawFrame frame;
            while (readFrame(peers[c], frame, 1000)) received++;
            peerWakes += wakeUps(true) - start;
        });
    }
    const int64_t ticks = state.range(0);
    int64_t sent = 0;
    uint8_t payload[64] = {};
    for (auto _ : state) {
        auto next = std::chrono::steady_clock::now();
        for (int64_t t = 0; t < ticks; t++) {
            for (int32_t m = 0; m < 40; m++)
                for (int32_t c = 0; c < 12; c++) sent += sendMessage(payload, 16, 12, c);
            next += std::chrono::milliseconds(30);
            std::this_thread::sleep_until(next);
        }
    }
    waitUntil([&] { return received.load() >= sent; }, 5000);
    state.counters["sent"] = static_cast<double>(sent);
    state.counters["lost"] = static_cast<double>(sent - received.load());
    for (int32_t c = 0; c < 12; c++) state.counters["filled"] += connectionFilled(c);
    stopNetwork();
    for (std::thread& r : readers) r.join();
    wakes.peer = peerWakes.load();
    // Per tick here: a tick is the unit the game pays its wake-ups in.
    wakes.report(state, (double)ticks, "tick");
    for (int fd : peers) close(fd);
}
BENCHMARK(TwelveConnectionsFortyPerTick)->Arg(1000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

double processCpuMs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// 12 open, silent connections: the CPU their threads use together.
void IdleThreads(benchmark::State& state) {
    pinThisThreadTo(0);
    int32_t port = startListeningHost(12);
    int peers[12];
    for (int32_t c = 0; c < 12; c++) {
        peers[c] = rawConnect(port);
        waitUntil([c] { return connStatus(c) == ConnOpen; });
    }
    double percent = 0, wakesPerSecond = 0;
    for (auto _ : state) {
        double cpu = processCpuMs();
        double wall = nowUs();
        int64_t wakes = wakeUps(false);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        double seconds = (nowUs() - wall) / 1e6;
        percent = (processCpuMs() - cpu) / (seconds * 1000.0) * 100.0;
        // This thread's own sleep is one of them.
        wakesPerSecond = (double)(wakeUps(false) - wakes - 1) / seconds;
    }
    state.counters["core_percent"] = percent;
    state.counters["wakeups_per_second"] = wakesPerSecond;
    stopNetwork();
    for (int fd : peers) close(fd);
}
BENCHMARK(IdleThreads)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
