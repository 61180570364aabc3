// A real dedicated host and twelve real bot clients, each its own korvane
// process on loopback, playing one whole match. The host measures its own
// tick work without the pacer's wait (--tick-report); this program reads that
// report and the host's CPU time from /proc/PID/stat over the match.
// Counters: tick_p50_ms, tick_p99_ms, tick_max_ms (wall time), the same as
// tick_cpu_* for the main thread's own CPU time, match_ticks and
// host_core_share (CPU seconds per wall second of the match, one core = 1).
// BENCH_HOST_PROGRAM=<path> runs that program as the host instead.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/cpu_seconds.h"
#include "tests/support/game_process.h"
#include "tests/support/loopback.h"
#include "tests/support/wall_clock.h"

namespace {

constexpr int botCount = 12;

struct Process {
    pid_t pid = -1;
    int input = -1;   // its standard input, -1 when not kept
    int output = -1;  // its standard output, -1 when not kept
    int errors = -1;  // its standard error, -1 when not kept
};

// Starts korvane in the run directory; the pipes are kept only when asked for.
Process startGame(const std::vector<std::string>& args, bool pipes) {
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    if (pipes && (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)) return Process{};
    Process p;
    p.pid = fork();
    if (p.pid == 0) {
        if (chdir(KORVANE_RUN_DIR) != 0) _exit(127);
        int null = open("/dev/null", O_RDWR);
        dup2(pipes ? in[0] : null, 0);
        dup2(pipes ? out[1] : null, 1);
        dup2(pipes ? err[1] : null, 2);
        for (int fd = 3; fd < 256; fd++) close(fd);
        // BENCH_HOST_PROGRAM runs another build's program as the host (the
        // one started with pipes), to compare two builds with the same bots.
        const char* other = pipes ? getenv("BENCH_HOST_PROGRAM") : nullptr;
        std::string exe = other != nullptr ? other : KORVANE_BINARY_DIR "/korvane";
        std::vector<char*> argv{(char*)exe.c_str()};
        for (const std::string& a : args) argv.push_back((char*)a.c_str());
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    if (pipes) {
        close(in[0]);
        close(out[1]);
        close(err[1]);
        p.input = in[1];
        p.output = out[0];
        p.errors = err[0];
        fcntl(p.output, F_SETFL, O_NONBLOCK);
        fcntl(p.errors, F_SETFL, O_NONBLOCK);
    }
    return p;
}

// Appends what has arrived on fd within waitMs; false at its end.
bool readSome(int fd, std::string& into, int waitMs) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) return true;
    char chunk[4096];
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) into.append(chunk, (size_t)n);
    return n != 0;
}

// Reads the host's log until `done` holds or the time runs out.
bool waitForLog(Process& host, std::string& log, double seconds, bool (*done)(const std::string&)) {
    double end = wallSeconds() + seconds;
    while (!done(log)) {
        if (wallSeconds() > end || !readSome(host.output, log, 50)) return done(log);
    }
    return true;
}

void stopProcess(Process& p, int signal) {
    if (p.pid > 0) {
        kill(p.pid, signal);
        waitpid(p.pid, nullptr, 0);
        p.pid = -1;
    }
    for (int* fd : {&p.input, &p.output, &p.errors})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
}

void dedicatedHostWithTwelveBots(benchmark::State& state) {
    const int mission = (int)state.range(0);
    const int seconds = (int)state.range(1);
    signal(SIGPIPE, SIG_IGN);
    for (auto _ : state) {
        int port = freeLoopbackPort();
        if (port <= 0) {
            state.SkipWithError("no free port");
            return;
        }
        std::string portText = std::to_string(port);
        Process host = startGame({"--dedicated", "--port", portText, "--max-players", "12",
                                  "--time-limit", std::to_string(seconds), "--tick-report"},
                                 true);
        if (host.pid < 0) {
            state.SkipWithError("host did not start");
            return;
        }
        std::string log;
        waitForLog(host, log, 0.5, [](const std::string&) { return false; });
        // The host listens once its first tick has run; a short head start is enough.
        std::vector<Process> bots;
        for (int i = 0; i < botCount; i++) {
            bots.push_back(startGame({"--headless", "--join", "127.0.0.1", "--port", portText,
                                      "--simple-bot", "--name", "bot" + std::to_string(i)},
                                     false));
        }
        bool joined = waitForLog(host, log, 30.0, [](const std::string& l) {
            return countOf(l, " join\n") >= botCount;
        });
        bool started = false, ended = false;
        double cpu = 0, wall = 0;
        if (joined) {
            std::string command = "start " + std::to_string(mission) + "\n";
            started = write(host.input, command.data(), command.size()) == (ssize_t)command.size();
            started = started && waitForLog(host, log, 10.0, [](const std::string& l) {
                return l.find("START - ") != std::string::npos;
            });
        }
        if (started) {
            double cpuStart = cpuSecondsOf(host.pid), wallStart = wallSeconds();
            ended = waitForLog(host, log, seconds + 30.0, [](const std::string& l) {
                return l.find("time is up!") != std::string::npos ||
                       l.find("team was wiped out") != std::string::npos;
            });
            cpu = cpuSecondsOf(host.pid) - cpuStart;
            wall = wallSeconds() - wallStart;
        }
        for (Process& b : bots) stopProcess(b, SIGTERM);
        std::string report;
        if (write(host.input, "quit\n", 5) == 5) {
            double end = wallSeconds() + 10.0;
            while (report.find("tick work:") == std::string::npos ||
                   report.find('\n', report.find("tick work:")) == std::string::npos) {
                if (wallSeconds() > end || !readSome(host.errors, report, 50)) break;
            }
        }
        stopProcess(host, SIGTERM);
        if (!joined || !started || !ended) {
            fprintf(stderr, "host log:\n%s\n", log.c_str());
            state.SkipWithError(!joined ? "the bots did not all join"
                                        : (!started ? "the match did not start"
                                                    : "the match did not end"));
            return;
        }
        int ticks = 0;
        double p50 = 0, p99 = 0, longest = 0, cpu50 = 0, cpu99 = 0, cpuLongest = 0;
        size_t at = report.find("tick work:");
        if (at == std::string::npos ||
            sscanf(report.c_str() + at,
                   "tick work: %d match ticks, p50 %lf ms, p99 %lf ms, max %lf ms; "
                   "on the CPU: p50 %lf ms, p99 %lf ms, max %lf ms",
                   &ticks, &p50, &p99, &longest, &cpu50, &cpu99, &cpuLongest) != 7) {
            fprintf(stderr, "host stderr:\n%s\n", report.c_str());
            state.SkipWithError("no tick report from the host");
            return;
        }
        state.counters["match_ticks"] = ticks;
        state.counters["tick_p50_ms"] = p50;
        state.counters["tick_p99_ms"] = p99;
        state.counters["tick_max_ms"] = longest;
        state.counters["tick_cpu_p50_ms"] = cpu50;
        state.counters["tick_cpu_p99_ms"] = cpu99;
        state.counters["tick_cpu_max_ms"] = cpuLongest;
        state.counters["host_core_share"] = wall > 0 ? cpu / wall : 0;
        state.counters["deaths"] = (double)countOf(log, " killed ");
    }
}

}  // namespace

// Mission, time limit in seconds.
BENCHMARK(dedicatedHostWithTwelveBots)
    ->Args({0, 60})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
