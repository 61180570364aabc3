// Six bot clients playing through a slow link for two minutes: each talks to
// a real dedicated host through a proxy that delays every chunk 75 ms +- 15 ms
// each way and stalls a direction for 400 ms every 5 to 15 s. Nobody may be
// dropped or kicked. Counters: joined, dropped (quits the host announced and
// connections the bots lost), kicked (automatic kicks and bans), matches
// (match starts the host announced), stalls (made by the proxy), and
// host_core_share (the host's CPU seconds per wall second).
// SLOW_LINK_SECONDS=<n> plays n seconds instead of 120.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/net/slow_link_proxy.h"
#include "tests/support/cpu_seconds.h"
#include "tests/support/game_process.h"

namespace {

constexpr int botCount = 6;

void BM_SixBotsBehindASlowLink(benchmark::State& state) {
    const char* secondsSetting = getenv("SLOW_LINK_SECONDS");
    int seconds = secondsSetting ? atoi(secondsSetting) : 120;
    if (seconds < 10) seconds = 10;
    for (auto _ : state) {
        std::filesystem::path dir = freshRunDir("korvane_slow_link");
        if (dir.empty()) {
            state.SkipWithError("no run directory");
            return;
        }
        int hostPort = freeShortPort();
        int linkPort = freeShortPort();
        GameProcess host = startGame(dir, {"--dedicated", "--mission", "0", "--max-players", "6", "--time-limit",
                                           "45", "--port", std::to_string(hostPort)},
                                     {"host_out.txt", "host_err.txt"});
        if (!waitForOutput(host, "start server!\n", 1, 10000) || !startSlowLink(linkPort, hostPort, SlowLinkShape{})) {
            stopGame(host);
            state.SkipWithError("the host or the slow link did not start");
            return;
        }
        std::vector<GameProcess> bots;
        for (int i = 0; i < botCount; i++) {
            std::string name = "slow" + std::to_string(i);
            bots.push_back(startGame(dir, {"--headless", "--join", "127.0.0.1", "--port", std::to_string(linkPort),
                                           "--bot", "--name", name},
                                     {name + "_out.txt", name + "_err.txt"}));
        }
        auto start = std::chrono::steady_clock::now();
        double cpuBefore = cpuSecondsOf(host.pid);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        double cpu = cpuSecondsOf(host.pid) - cpuBefore;
        std::string hostLog = gameOutput(host);
        int lost = 0;
        for (GameProcess& b : bots) {
            lost += countOf(gameOutput(b), "error! disconnect");
            stopGame(b);
        }
        stopSlowLink();
        stopGame(host);
        int joined = 0, quits = 0;
        for (int i = 0; i < botCount; i++) {
            std::string name = "slow" + std::to_string(i);
            joined += countOf(hostLog, name + " join") > 0;
            quits += countOf(hostLog, name + " quit");
        }
        state.counters["joined"] = joined;
        state.counters["dropped"] = quits + lost;
        state.counters["kicked"] = countOf(hostLog, " auto kicked ") + countOf(hostLog, " auto banned ");
        state.counters["matches"] = countOf(hostLog, "START - ");
        state.counters["stalls"] = slowLinkStalls();
        state.counters["host_core_share"] = wall > 0 ? cpu / wall : 0;
        if (joined != botCount || quits + lost > 0) fprintf(stderr, "%s\n", hostLog.c_str());
    }
}
BENCHMARK(BM_SixBotsBehindASlowLink)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
