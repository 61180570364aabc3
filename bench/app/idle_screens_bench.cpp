// What screens that wait cost: the real program in a window on an X server
// of its own (llvmpipe), left alone on each screen, its CPU time (every
// thread, the rasteriser's too, in the scheduler's nanoseconds from /proc)
// over a few seconds as a share of one core. The floor, in the same run: a
// dedicated host with nobody in it, whose tick goes on at the same pace
// without a window.
//   NetworkDialog   the first screen, before any network role is chosen
//   WaitingClient   a client knocking at a port where nobody listens
//   HostMenu        a host's mission menu
//   OptionsScreen   the options screen (F3) over the host's menu
//   PausedPlayback  a recording played back, paused (Space) in the match
// Run as: taskset -c A,B <build>/bench/bench_idle_screens
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/render/xvfb_display.h"
#include "tests/support/bot_match.h"
#include "tests/support/cpu_seconds.h"
#include "tests/support/game_process.h"
#include "tests/support/loopback.h"
#include "tests/support/screen_grab.h"

namespace fs = std::filesystem;

namespace {

constexpr int settleMs = 2000;
constexpr int measureMs = 4000;

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string waitForWindow(const GameProcess& p, const std::string& title) {
    std::string id;
    for (int i = 0; i < 150 && id.empty(); i++) {
        pause(100);
        id = findWindowOf(p.pid, title);
    }
    return id;
}

bool pressKey(const std::string& window, const std::string& key) {
    std::string cmd = "timeout 10 xdotool windowfocus --sync " + window + " key " + key + " >/dev/null 2>&1";
    return system(cmd.c_str()) == 0;
}

// Share of one core the process ran over measureMs after settling.
double coreShare(const GameProcess& p) {
    pause(settleMs);
    double before = runSecondsOf(p.pid);
    auto start = std::chrono::steady_clock::now();
    pause(measureMs);
    double after = runSecondsOf(p.pid);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (before < 0 || after < 0) return -1;
    return (after - before) / wall;
}

enum Screen { NetworkDialog, WaitingClient, HostMenu, OptionsScreen, PausedPlayback, EmptyHost };

fs::path recording;  // made once, for the playback

void BM_IdleScreen(benchmark::State& state) {
    Screen screen = (Screen)state.range(0);
    if (!startOwnXServer()) {
        state.SkipWithError("no Xvfb to start");
        return;
    }
    fs::path base = freshTempDir("korvane_idle");
    fs::path dir = makeRunDir(base / "run");
    std::vector<GameProcess> others;
    if (screen == PausedPlayback && recording.empty()) {
        fs::path kept;
        std::string why = recordThreeSecondsOfAMatch(others, base / "recording", {"--time-limit", "60"}, &kept);
        for (GameProcess& g : others) stopGame(g);
        others.clear();
        if (!why.empty()) {
            state.SkipWithError(("no recording: " + why).c_str());
            return;
        }
        recording = fs::temp_directory_path() / ("korvane_idle_recording_" + std::to_string(getpid()) + ".dat");
        fs::copy_file(kept, recording, fs::copy_options::overwrite_existing);
    }
    std::string port = std::to_string(freeLoopbackPort());
    std::vector<std::string> args;
    std::string title = "^Korvane$";
    switch (screen) {
    case NetworkDialog: title = "NETWORK DIALOG"; break;
    case WaitingClient: args = {"--join", "127.0.0.1", "--port", port}; break;
    case HostMenu:
    case OptionsScreen: args = {"--host", "--port", port}; break;
    case PausedPlayback:
        fs::create_directories(dir / "replays");
        fs::copy_file(recording, dir / "replays" / "idle.dat", fs::copy_options::overwrite_existing);
        args = {"--replay", "replays/idle.dat"};
        break;
    case EmptyHost: args = {"--dedicated", "--port", port}; break;
    }
    for (auto _ : state) {
        GameProcess p = startGame(dir, args, {"out.log", "err.log"}, {"SDL_AUDIODRIVER=dummy"});
        bool ok = true;
        if (screen != EmptyHost) {
            std::string window = waitForWindow(p, title);
            ok = !window.empty();
            if (ok && screen == OptionsScreen) ok = pressKey(window, "F3");
            if (ok && screen == PausedPlayback) {
                pause(1200);  // into the recorded match, well before its end
                ok = pressKey(window, "space");
            }
        } else {
            ok = waitForOutput(p, "start server!\n", 1, 10000);
        }
        double share = ok ? coreShare(p) : -1;
        bool alive = !hasEnded(p);
        stopGame(p, SIGTERM, 5000);
        if (!ok || share < 0 || !alive) {
            state.SkipWithError(("the program did not reach its screen or ended: " + gameErrors(p)).c_str());
            break;
        }
        state.SetIterationTime(measureMs / 1000.0);
        state.counters["core_percent"] = share * 100.0;
    }
    fs::remove_all(base);
}

BENCHMARK(BM_IdleScreen)
    ->ArgName("screen")
    ->Arg(EmptyHost)
    ->Arg(NetworkDialog)
    ->Arg(WaitingClient)
    ->Arg(HostMenu)
    ->Arg(OptionsScreen)
    ->Arg(PausedPlayback)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
