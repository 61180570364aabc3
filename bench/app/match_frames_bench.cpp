// Frames per second of a player's window in a twelve-bot match, drawn at
// the display's pace between ticks, on llvmpipe: a dedicated host keeping
// twelve players (eleven bots of its own and the measured client, a bot
// playing in a real window), the client pinned to two cores and the host
// with its bots to others. The floor, in the same run: the same client with
// every frame of the match empty (--empty-frames: the clear and the show).
// max_fps is 1000, so that the rate is what fits between the ticks rather
// than the display's 60. Each case reports the frames per second of the
// match time, its ratio to the empty frame of the same size, and the lowest
// tick rate ratio the client's meter showed after the match's first five
// seconds (it must stay at 0.99 or above: no frame delays a tick), the
// longest tick after the match's first second and how many ticks of that
// time took longer than the 30 ms period (none should: a tick never waits
// for a frame), and how many of the waits between ticks after the first
// second a frame made end past the next tick's due time, with the longest
// overrun (a tick begun that late; the pacer's balance makes it up). The
// client's longest ticks are told on standard error.
//   Window640   the default window, 640 x 480 (scale 1)
//   FullHD      full screen on a 1920 x 1080 desktop
//   FullHDHalf  the same at render scale 50 (the 3D scene drawn at half size
//               and scaled up, the setting for a software rasteriser)
//   FullHD75    the same at render scale 75
// Run as: <build>/bench/bench_match_frames; BENCH_CLIENT_CORES (default
// 0,1) and BENCH_HOST_CORES (default 2-7) say where each goes.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/render/xvfb_display.h"
#include "tests/support/game_process.h"
#include "tests/support/loopback.h"

namespace fs = std::filesystem;

namespace {

constexpr int matchSeconds = 20;

enum Size { Window640, FullHD, FullHDHalf, FullHD75 };
const char* const sizeNames[] = {"Window640", "FullHD", "FullHDHalf", "FullHD75"};
enum Frames { EmptyFrames, MatchFrames };

std::string cores(const char* name, const char* fallback) {
    const char* v = getenv(name);
    return v && v[0] ? v : fallback;
}

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct Report {
    bool ok = false;
    double framesPerSecond = 0, seconds = 0, lowestTickRate = 0;
    double longestSettledTick = 0;
    int ticksOverPeriod = 0, settledTicks = 0;
    long long lateWaits = 0;
    double longestLateMs = 0;
};

Report readReport(const std::string& errors) {
    Report r;
    size_t at = errors.find("frames: ");
    if (at == std::string::npos) return r;
    long long frames = 0, between = 0;
    if (sscanf(errors.c_str() + at,
               "frames: %lld in %lf s of matches, %lf per second, %lld drawn between ticks; lowest tick rate "
               "ratio in a match %lf",
               &frames, &r.seconds, &r.framesPerSecond, &between, &r.lowestTickRate) == 5)
        r.ok = r.seconds > matchSeconds / 2;
    at = errors.find("after the first second: ");
    if (at == std::string::npos ||
        sscanf(errors.c_str() + at, "after the first second: max %lf ms, %d of %d ticks over 30 ms",
               &r.longestSettledTick, &r.ticksOverPeriod, &r.settledTicks) != 3)
        r.ok = false;
    long long afterShow = 0;
    at = errors.find("waits past the tick's due time after the first second: ");
    if (at == std::string::npos ||
        sscanf(errors.c_str() + at,
               "waits past the tick's due time after the first second: %lld (%lld after a show), longest %lf ms",
               &r.lateWaits, &afterShow, &r.longestLateMs) != 3)
        r.ok = false;
    return r;
}

// The client's longest ticks, on the benchmark's standard error: where a
// long tick's time went (its CPU time, its parts).
void tellLongTicks(const std::string& name, const std::string& errors) {
    static const char* const told[] = {"long tick:", "after the first second:", "waits past the tick's due time"};
    size_t at = 0;
    while ((at = errors.find('\n', at)) != std::string::npos) {
        at++;
        bool wanted = false;
        for (const char* t : told) wanted = wanted || errors.compare(at, strlen(t), t) == 0;
        if (!wanted) continue;
        size_t end = errors.find('\n', at);
        fprintf(stderr, "%s: %s\n", name.c_str(), errors.substr(at, end - at).c_str());
    }
}

// The empty frame's rate of each size, from the same run.
std::map<int, double> floorRate;

void BM_MatchFrames(benchmark::State& state) {
    Size size = (Size)state.range(0);
    Frames frames = (Frames)state.range(1);
    if (!startOwnXServerOfSize(1920, 1080)) {
        state.SkipWithError("no Xvfb to start");
        return;
    }
    bool full = size != Window640;
    if (full && !startWindowManager()) {
        state.SkipWithError("no window manager to start (matchbox-window-manager)");
        return;
    }
    fs::path base = freshTempDir("korvane_match_frames");
    fs::path hostDir = makeRunDir(base / "host"), clientDir = makeRunDir(base / "client");
    std::ofstream(clientDir / "settings.txt")
        << "scale 1\nmax_fps 1000\nrender_scale " << (size == FullHDHalf ? 50 : size == FullHD75 ? 75 : 100) << "\n";
    if (full) {
        std::string set = std::string(KORVANE_BINARY_DIR) + "/korvane-config set full-screen on " +
                          (clientDir / "config.dat").string() + " >/dev/null";
        if (system(set.c_str()) != 0) {
            state.SkipWithError("korvane-config could not set full screen");
            return;
        }
    }
    const std::string game = std::string(KORVANE_BINARY_DIR) + "/korvane";
    for (auto _ : state) {
        std::string port = std::to_string(freeLoopbackPort());
        GameProcess host = startProcess({"/usr/bin/taskset", "-c", cores("BENCH_HOST_CORES", "2-7"), game, "--dedicated",
                                         "--port", port, "--max-players", "12", "--bots", "12", "--mission", "0",
                                         "--time-limit", "600"},
                                        hostDir, {"out.log", "err.log"});
        if (!waitForOutput(host, "start server!", 1, 10000)) {
            stopGame(host);
            state.SkipWithError(("the host did not start: " + gameErrors(host)).c_str());
            break;
        }
        std::vector<std::string> client = {"/usr/bin/taskset", "-c", cores("BENCH_CLIENT_CORES", "0,1"), game, "--join",
                                           "127.0.0.1", "--port", port, "--bot", "--name", "measured",
                                           "--tick-report"};
        if (frames == EmptyFrames) client.push_back("--empty-frames");
        GameProcess player = startProcess(client, clientDir, {"out.log", "err.log"}, {"SDL_AUDIODRIVER=dummy"});
        // The match starts once the bots are in; the client's report counts
        // only the time in a match.
        bool started = waitForOutput(host, "measured join", 1, 20000);
        pause((matchSeconds + 8) * 1000);
        stopGame(player, SIGTERM, 10000);
        stopGame(host, SIGTERM, 10000);
        Report r = readReport(gameErrors(player));
        if (!started || !r.ok) {
            state.SkipWithError(("no match measured: " + gameErrors(player).substr(0, 400)).c_str());
            break;
        }
        state.SetIterationTime(r.seconds);
        state.counters["fps"] = r.framesPerSecond;
        state.counters["match_s"] = r.seconds;
        state.counters["tick_rate_lowest"] = r.lowestTickRate;
        state.counters["tick_max_ms"] = r.longestSettledTick;
        state.counters["ticks_over_30ms"] = r.ticksOverPeriod;
        state.counters["late_waits"] = (double)r.lateWaits;
        state.counters["late_max_ms"] = r.longestLateMs;
        tellLongTicks(std::string(sizeNames[size]) + (frames == EmptyFrames ? " empty" : " match"), gameErrors(player));
        if (frames == EmptyFrames) floorRate[size] = r.framesPerSecond;
        if (frames == MatchFrames && floorRate[size] > 0)
            state.counters["vs_empty"] = r.framesPerSecond / floorRate[size];
    }
    stopOwnXServer();
    fs::remove_all(base);
}

// Each size's floor first, then its match; three rounds of all.
void arguments(benchmark::internal::Benchmark* b) {
    for (int size : {Window640, FullHD, FullHDHalf, FullHD75})
        for (int frames : {EmptyFrames, MatchFrames}) b->Args({size, frames});
}

BENCHMARK(BM_MatchFrames)
    ->ArgNames({"size", "frames"})
    ->Apply(arguments)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
