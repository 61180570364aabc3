// A real dedicated host and twelve real bot clients (--bot: the bots that
// find their way and fight), each its own korvane process on loopback,
// playing one whole match. The host is pinned to the last core this program
// may use, the bots share the others. The host measures its own tick work
// without the pacer's wait (--tick-report); this program reads that report
// and the host's CPU time over the match from the scheduler's count in
// nanoseconds (/proc/PID/task/*/schedstat).
// Counters: tick_p50_ms, tick_p99_ms, tick_max_ms (wall time), the same as
// tick_cpu_* for the main thread's own CPU time, match_ticks,
// host_core_share (CPU seconds per wall second of the match, one core = 1)
// and its floor of the same run, idle_core_share: the host alone before
// anybody joins, pacing its ticks; busy_vs_idle is their ratio.
// Run as: taskset -c A,B,C <build>/bench/bench_dedicated_host
// BENCH_HOST_PROGRAM=<path> runs that program as the host instead.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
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

// The cores this program may use: the host takes the last, the bots the rest.
std::vector<int> allowedCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cores;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return cores;
    for (int c = 0; c < CPU_SETSIZE; c++)
        if (CPU_ISSET(c, &set)) cores.push_back(c);
    return cores;
}

void pinTo(pid_t pid, const std::vector<int>& cores) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cores) CPU_SET(c, &set);
    sched_setaffinity(pid, sizeof set, &set);
}

// Starts korvane in the run directory on the given cores; the pipes are
// kept only when asked for.
Process startGame(const std::vector<std::string>& args, bool pipes, const std::vector<int>& cores) {
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    if (pipes && (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)) return Process{};
    Process p;
    p.pid = fork();
    if (p.pid == 0) {
        if (!cores.empty()) pinTo(0, cores);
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
    std::vector<int> cores = allowedCores();
    if (cores.size() < 2) {
        state.SkipWithError("needs two cores: one for the host, the rest for the bots");
        return;
    }
    std::vector<int> hostCore = {cores.back()}, botCores(cores.begin(), cores.end() - 1);
    for (auto _ : state) {
        int port = freeLoopbackPort();
        if (port <= 0) {
            state.SkipWithError("no free port");
            return;
        }
        std::string portText = std::to_string(port);
        Process host = startGame({"--dedicated", "--port", portText, "--max-players", "12",
                                  "--time-limit", std::to_string(seconds), "--tick-report"},
                                 true, hostCore);
        if (host.pid < 0) {
            state.SkipWithError("host did not start");
            return;
        }
        std::string log;
        // The host listens once it says so ("wait..." comes before).
        bool up = waitForLog(host, log, 30.0, [](const std::string& l) {
            return l.find("start server!") != std::string::npos;
        });
        // The floor: the host alone, pacing its ticks.
        double idleCpu = runSecondsOf(host.pid), idleStart = wallSeconds();
        waitForLog(host, log, 3.0, [](const std::string&) { return false; });
        double idleShare = (runSecondsOf(host.pid) - idleCpu) / (wallSeconds() - idleStart);
        std::vector<Process> bots;
        for (int i = 0; up && i < botCount; i++) {
            bots.push_back(startGame({"--headless", "--join", "127.0.0.1", "--port", portText, "--bot", "--name",
                                      "bot" + std::to_string(i)},
                                     false, botCores));
        }
        bool joined = up && waitForLog(host, log, 30.0, [](const std::string& l) {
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
            double cpuStart = runSecondsOf(host.pid), wallStart = wallSeconds();
            ended = waitForLog(host, log, seconds + 30.0, [](const std::string& l) {
                return l.find("time is up!") != std::string::npos ||
                       l.find("team was wiped out") != std::string::npos;
            });
            cpu = runSecondsOf(host.pid) - cpuStart;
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
            state.SkipWithError(!up ? "the host never listened" : !joined ? "the bots did not all join"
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
        state.counters["idle_core_share"] = idleShare;
        state.counters["busy_vs_idle"] = idleShare > 0 && wall > 0 ? cpu / wall / idleShare : 0;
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
