// A host with 12 scripted players over loopback playing a match: the work of
// one host tick (network step, bullets, deaths, wipe-out test), without the
// pacer's wait. Counters: p50 and p99 of the tick work in milliseconds, and
// the process's CPU time per 30 ms tick as a share of one core.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <memory>
#include <vector>

#include "common/game_state.h"
#include "net/host_state.h"
#include "net/protocol.h"
#include "match/host_match.h"
#include "match/network_step.h"
#include "net/session.h"
#include "net/session_table.h"
#include "sim/bullets.h"
#include "sim/human.h"
#include "tests/session/session_harness.h"

namespace {

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double)u.ru_utime.tv_sec + (double)u.ru_stime.tv_sec +
           ((double)u.ru_utime.tv_usec + (double)u.ru_stime.tv_usec) * 1e-6;
}

void hostMatchWithTwelvePlayers(benchmark::State& state) {
    const int players = 12;
    const int ticks = (int)state.range(0);
    if (!startTestHost(players, ticks + 10)) {
        state.SkipWithError("no free port");
        return;
    }
    std::vector<std::unique_ptr<ScriptedClient>> clients;
    for (int i = 0; i < players; i++) {
        clients.push_back(std::make_unique<ScriptedClient>());
        if (!clients.back()->connectTo(testHostPort())) {
            state.SkipWithError("connect failed");
            stopTestHost();
            return;
        }
        char name[16];
        snprintf(name, sizeof name, "bot%d", i);
        clients.back()->sendJoin(name, "1.8", 0, false, (uint8_t)i);
    }
    for (int t = 0; t < 200 && connectedPlayers < players; t++) {
        hostTick();
        for (auto& c : clients) c->poll();
    }
    TestSeat seats[players];
    for (int i = 0; i < players; i++) {
        seats[i] = TestSeat{(float)(i / 2) * 3.0f, 0, i % 2 ? 20.0f : 0.0f, i % 2 ? 3.14159f : 0.0f, i % 2};
    }

    std::vector<double> work;
    work.reserve((size_t)ticks * 4);
    double cpuTotal = 0;
    int tickTotal = 0;
    for (auto _ : state) {
        startTestMatch(seats, players);
        double cpuStart = cpuSeconds();
        for (int t = 0; t < ticks && gameState == Playing; t++) {
            // Every player reports its human every sixth tick and fires now and then.
            for (int i = 0; i < players; i++) {
                ScriptedClient& c = *clients[i];
                if ((frameCount + i) % 6 == 0) {
                    uint8_t out[messageLength(PlayerState)];
                    const TestSeat& s = seats[i];
                    PlayerStateMessage state{.x = s.x + (float)(t % 50) * 0.01f, .y = 0, .z = s.z, .yaw = s.yaw,
                                             .pitch = 0, .bodyYaw = s.yaw, .animKind = 1, .animStep = 1,
                                             .steps = 0, .sessionIndex = (uint8_t)i};
                    int32_t n = encodePlayerState(out, state, false);
                    c.send(PlayerState, out, n);
                }
                if ((frameCount + 3 * i) % 40 == 0) {
                    uint8_t out[messageLength(Shot)];
                    ShotMessage shot{.x = seats[i].x, .y = 1.9f, .z = seats[i].z, .yaw = seats[i].yaw, .pitch = 0.2f,
                                     .speed = 20, .penetration = 0, .team = 0, .life = 40, .power = 1, .shooter = 0,
                                     .bulletId = frameCount * 16 + i};
                    int32_t n = encodeMessage(out, shot);
                    c.send(Shot, out, n);
                }
                c.poll();
                c.frames.clear();
            }
            auto start = std::chrono::steady_clock::now();
            networkStep();
            moveRemoteHumans();
            updateBullets();
            handleDeaths();
            checkWipeOut();
            auto end = std::chrono::steady_clock::now();
            frameCount += 1;
            work.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            // Let the transport threads move the bytes as they would between ticks.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            tickTotal++;
        }
        cpuTotal += cpuSeconds() - cpuStart;
        gameState = MissionSelect;
    }
    std::sort(work.begin(), work.end());
    if (!work.empty()) {
        state.counters["tick_p50_ms"] = work[work.size() / 2];
        state.counters["tick_p99_ms"] = work[std::min(work.size() - 1, work.size() * 99 / 100)];
        state.counters["tick_max_ms"] = work.back();
    }
    // Includes the scripted players' own work in this process, so it is an
    // upper bound of the host's share.
    if (tickTotal > 0) state.counters["core_share_at_30ms"] = cpuTotal / tickTotal / 0.030;
    stopTestHost();
}

}  // namespace

BENCHMARK(hostMatchWithTwelvePlayers)->Arg(1500)->Iterations(1)->Unit(benchmark::kMillisecond);
