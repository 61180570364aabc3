// Six bot clients and four scripted honest players (bench_honest_player:
// every action a person has, at the keys of a real client) playing through
// a slow link for two minutes: each talks to a real dedicated host through a
// proxy that delays every chunk 75 ms +- 15 ms each way and stalls a
// direction for 400 ms every 5 to 15 s. Nobody may be dropped or kicked, and
// the host may refuse none of their claims. Counters: joined, dropped (quits
// the host announced and connections the players lost), kicked (automatic
// kicks and bans), refused (claims the host refused), bounded (claims it cut
// down to its bounds), matches (match starts
// the host announced), stalls (made by the proxy), host_core_share (the
// host's CPU seconds per wall second), and honest_* (what the honest players
// did: shots, throws, reloads, changes, drops, pickups, modes, jumps, deaths).
// SLOW_LINK_SECONDS=<n> plays n seconds instead of 120 (600 for ten minutes).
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
constexpr int honestCount = 4;
constexpr int playerCount = botCount + honestCount;

std::string playerName(int i) { return i < botCount ? "slow" + std::to_string(i) : "honest" + std::to_string(i - botCount); }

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
        GameProcess host = startGame(dir, {"--dedicated", "--mission", "0", "--max-players", "10", "--time-limit",
                                           "45", "--port", std::to_string(hostPort)},
                                     {"host_out.txt", "host_err.txt"});
        if (!waitForOutput(host, "start server!\n", 1, 10000) || !startSlowLink(linkPort, hostPort, SlowLinkShape{})) {
            stopGame(host);
            state.SkipWithError("the host or the slow link did not start");
            return;
        }
        std::vector<GameProcess> bots;
        const std::string honest = std::string(KORVANE_BINARY_DIR) + "/bench/bench_honest_player";
        for (int i = 0; i < playerCount; i++) {
            std::string name = playerName(i);
            ProcessLogs logs{name + "_out.txt", name + "_err.txt"};
            if (i < botCount)
                bots.push_back(startGame(dir, {"--headless", "--join", "127.0.0.1", "--port", std::to_string(linkPort),
                                               "--bot", "--name", name},
                                         logs));
            else
                bots.push_back(startProcess({honest, std::to_string(linkPort), name, std::to_string(i)}, dir, logs));
        }
        auto start = std::chrono::steady_clock::now();
        double cpuBefore = cpuSecondsOf(host.pid);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        double cpu = cpuSecondsOf(host.pid) - cpuBefore;
        std::string hostLog = gameOutput(host);
        int lost = 0;
        const char* actions[] = {"shots", "throws", "reloads", "changes", "drops", "pickups", "modes", "jumps", "deaths"};
        int done[9] = {};
        for (GameProcess& b : bots) {
            lost += countOf(gameOutput(b), "error! disconnect");
            stopGame(b);
            // What the honest players did, as they counted it.
            std::string said = gameOutput(b);
            size_t at = said.find("honest-player: ");
            int n[9] = {};
            if (at != std::string::npos &&
                sscanf(said.c_str() + at, "honest-player: shots %d throws %d reloads %d changes %d drops %d pickups %d modes %d jumps %d deaths %d",
                       &n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8]) == 9)
                for (int k = 0; k < 9; k++) done[k] += n[k];
        }
        for (int k = 0; k < 9; k++) state.counters[std::string("honest_") + actions[k]] = done[k];
        stopSlowLink();
        stopGame(host);
        int joined = 0, quits = 0;
        for (int i = 0; i < playerCount; i++) {
            std::string name = playerName(i);
            joined += countOf(hostLog, name + " join") > 0;
            quits += countOf(hostLog, name + " quit");
        }
        state.counters["joined"] = joined;
        state.counters["dropped"] = quits + lost;
        state.counters["kicked"] = countOf(hostLog, " auto kicked ") + countOf(hostLog, " auto banned ");
        state.counters["refused"] = countOf(hostLog, "refused ");
        state.counters["bounded"] = countOf(hostLog, "bounded ");
        state.counters["matches"] = countOf(hostLog, "START - ");
        state.counters["stalls"] = slowLinkStalls();
        state.counters["host_core_share"] = wall > 0 ? cpu / wall : 0;
        if (joined != playerCount || quits + lost > 0 || countOf(hostLog, "refused ") > 0 || countOf(hostLog, "bounded ") > 0)
            fprintf(stderr, "%s\n", hostLog.c_str());
    }
}
BENCHMARK(BM_SixBotsBehindASlowLink)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
