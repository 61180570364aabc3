// Many dedicated hosts on two cores, the density a community server operator
// wants: N real korvane hosts, pinned with taskset to the two highest cores
// this program may use, each with twelve light players played by this
// program on its other cores. A light player joins, answers every ping,
// reads everything it is sent and, once its match has started, reports a
// PlayerState every sixth of its 30 ms ticks, walking a small circle.
//
// Before the players join, the idle hosts' CPU is measured: that is the
// floor (N hosts doing nothing but pacing their ticks). Then one match of
// every host runs, and the counters are:
//   hosts, players_dropped (announced as quit or kicked during the match, or
//   whose connection ended), worst_tick_p99_ms and median_tick_p99_ms (wall
//   time of a match tick, per host), the same for the main thread's CPU
//   time (worst_tick_cpu_p99_ms, median_tick_cpu_p99_ms), total_core_share
//   (CPU seconds of all hosts per wall second of the match: one core = 1),
//   idle_core_share (the same while idle) and busy_vs_idle (their ratio),
//   wakeups_per_host_tick (context switches of all of a host's threads,
//   voluntary and not, per host and 30 ms of the match: one is the tick's
//   own wait) and of those tick_thread_wakeups_per_host_tick (the main
//   thread's) and idle_wakeups_per_host_tick (all threads while idle).
// The hosts' ports lie below the kernel's own range and are each checked
// free before use; a host counts as up once it says "start server!", when
// it listens; a player whose connect is refused tries again 50 ms later.
// hostsKnee adds hosts 50 at a time until a host's tick p99 passes 1 ms or a
// player drops: knee_hosts, and the figures of the last count that held.
// Forty hosts twenty times: --benchmark_filter=hostsOnTwoCores/40/
// --benchmark_repetitions=20.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/game_state.h"
#include "common/vector3.h"
#include "net/protocol.h"
#include "net/session_table.h"
#include "net/transport.h"
#include "sim/human.h"
#include "sim/mission_start.h"
#include "world/briefing.h"
#include "common/units.h"
#include "tests/support/context_switches.h"
#include "tests/support/cpu_seconds.h"
#include "tests/support/game_process.h"
#include "tests/support/loopback.h"
#include "tests/support/wall_clock.h"

namespace {

constexpr int playersPerHost = 12;
constexpr int matchSeconds = 30;
constexpr int missionNumber = 0;

// ---- the hosts --------------------------------------------------------------

// The lowest port the kernel hands out on its own (to every player's
// connection here): the hosts' ports lie below it, so that no connection
// made meanwhile can take one before its host binds it.
int ephemeralLow() {
    int low = 32768, high = 60999;
    if (FILE* f = fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        if (fscanf(f, "%d %d", &low, &high) != 2) low = 32768;
        fclose(f);
    }
    return low;
}

// Whether a host could listen on the port now: bound as the host binds it.
bool portFree(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    bool free = bind(fd, (sockaddr*)&a, sizeof a) == 0;
    close(fd);
    return free;
}

// count distinct ports below the kernel's own range, each checked free,
// from a place of their own in the range so that two runs at once seldom
// meet; empty when the range has too few.
std::vector<int> hostPorts(int count) {
    const int first = 10000, last = ephemeralLow() - 1;
    std::vector<int> ports;
    if (last - first + 1 < count) return ports;
    int span = last - first + 1;
    int start = first + (int)((unsigned)getpid() * 7919u % (unsigned)span);
    for (int k = 0; k < span && (int)ports.size() < count; k++) {
        int port = first + (start - first + k) % span;
        if (portFree(port)) ports.push_back(port);
    }
    if ((int)ports.size() < count) ports.clear();
    return ports;
}

struct Host {
    pid_t pid = -1;
    int port = -1;
    int console = -1;  // its standard input
    int output = -1;   // its standard output (the log lines)
    int errors = -1;   // its standard error (the tick report)
    std::string log, report;
};

Host startHost(const std::string& cores, int port) {
    int in[2], out[2], err[2];
    Host h;
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return h;
    h.pid = fork();
    if (h.pid == 0) {
        if (chdir(KORVANE_RUN_DIR) != 0) _exit(127);
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd = 3; fd < 1024; fd++) close(fd);
        // BENCH_HOST_PROGRAM runs another build's program as the hosts, to
        // compare two builds with the same players.
        const char* other = getenv("BENCH_HOST_PROGRAM");
        std::string exe = other != nullptr ? other : KORVANE_BINARY_DIR "/korvane";
        std::string portText = std::to_string(port);
        std::string limit = std::to_string(matchSeconds);
        const char* argv[] = {"taskset", "-c", cores.c_str(), exe.c_str(), "--dedicated", "--port",
                              portText.c_str(), "--max-players", "12", "--time-limit", limit.c_str(),
                              "--tick-report", nullptr};
        execvp("taskset", (char**)argv);
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    h.port = port;
    h.console = in[1];
    h.output = out[0];
    h.errors = err[0];
    fcntl(h.output, F_SETFL, O_NONBLOCK);
    fcntl(h.errors, F_SETFL, O_NONBLOCK);
    return h;
}

// Reads what the hosts have written, for up to waitMs.
void readHosts(std::vector<Host>& hosts, int waitMs) {
    std::vector<pollfd> fds;
    for (Host& h : hosts) {
        fds.push_back({h.output, POLLIN, 0});
        fds.push_back({h.errors, POLLIN, 0});
    }
    if (poll(fds.data(), fds.size(), waitMs) <= 0) return;
    char chunk[8192];
    for (size_t i = 0; i < hosts.size(); i++) {
        for (int k = 0; k < 2; k++) {
            int fd = k == 0 ? hosts[i].output : hosts[i].errors;
            ssize_t n;
            while ((n = read(fd, chunk, sizeof chunk)) > 0) (k == 0 ? hosts[i].log : hosts[i].report).append(chunk, (size_t)n);
        }
    }
}

// Reads until every host's log satisfies `done` or the time runs out.
bool waitForAll(std::vector<Host>& hosts, double seconds, bool (*done)(const Host&)) {
    double end = wallSeconds() + seconds;
    for (;;) {
        bool all = true;
        for (const Host& h : hosts) all = all && done(h);
        if (all) return true;
        if (wallSeconds() > end) return false;
        readHosts(hosts, 50);
    }
}

double cpuSecondsOfAll(const std::vector<Host>& hosts) {
    double sum = 0;
    for (const Host& h : hosts) sum += std::max(0.0, cpuSecondsOf(h.pid));
    return sum;
}

// The context switches of every host's threads, summed.
ContextSwitches switchesOfAll(const std::vector<Host>& hosts) {
    ContextSwitches sum;
    for (const Host& h : hosts) {
        ContextSwitches one;
        if (!contextSwitchesOf(h.pid, &one)) continue;
        sum.mainThread += one.mainThread;
        sum.otherThreads += one.otherThreads;
    }
    return sum;
}

// Switches per host per tick between two counts taken `seconds` apart.
double perHostTick(long long switches, size_t hosts, double seconds) {
    double ticks = seconds * 1000.0 / tickMs;
    return hosts > 0 && ticks > 0 ? (double)switches / ((double)hosts * ticks) : 0;
}

void stopHost(Host& h) {
    if (h.pid > 0) {
        kill(h.pid, SIGTERM);
        waitpid(h.pid, nullptr, 0);
        h.pid = -1;
    }
    for (int* fd : {&h.console, &h.output, &h.errors})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
}

// ---- the light players ------------------------------------------------------

// Where the mission start puts each human of the benchmark's mission, as
// every client works it out: a light player walks round its own.
Vec3 spawnSpots[humanCount];

bool findSpawnSpots() {
    if (chdir(KORVANE_RUN_DIR) != 0) return false;
    currentMission = missionNumber;
    loadBriefing();
    startMission();
    bool any = false;
    for (int i = 0; i < humanCount; i++) {
        spawnSpots[i] = Vec3{humans[i].x, humans[i].y, humans[i].z};
        any = any || humans[i].state != Empty;
    }
    return any;
}

struct Player {
    int socket = -1;
    int host = 0;
    int number = 0;
    int port = 0;
    int stage = 0;          // 0 not connected, 1 connecting, 2 connected
    bool lost = false;      // the host ended the connection
    bool playing = false;
    int32_t sessionIndex = -1;  // from the host's Welcome
    int32_t human = -1;         // its human in the match, from the host's Ping
    double nextTry = 0;     // when a refused connect is tried again
    uint8_t buffer[3 * 4096];
    int32_t have = 0;
    std::string pending;  // bytes the socket did not take yet
};

void flush(Player& p) {
    if (p.pending.empty()) return;
    ssize_t n = send(p.socket, p.pending.data(), p.pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) p.pending.erase(0, (size_t)n);
}

void sendFrame(Player& p, uint8_t kind, const uint8_t* payload, int32_t length) {
    uint8_t frame[3 + maxPayload];
    frame[0] = (uint8_t)(length & 0xFF);
    frame[1] = (uint8_t)(length >> 8);
    frame[2] = kind;
    if (length > 0) memcpy(frame + 3, payload, (size_t)length);
    p.pending.append((const char*)frame, (size_t)(3 + length));
    flush(p);
}

void joinHost(Player& p) {
    uint8_t out[maxPayload];
    char name[21];
    snprintf(name, sizeof name, "light%d", p.number);
    uint8_t envId[3] = {(uint8_t)(p.host >> 8), (uint8_t)p.host, (uint8_t)p.number};
    int32_t n = encodeMessage(out, joinRequestMessage(name, ownWeaponChecksum(), envId));
    sendFrame(p, JoinRequest, out, n);
}

// Takes whole frames out of what arrived: pongs the pings, notes the mission start.
void readFrames(Player& p) {
    for (;;) {
        ssize_t n = recv(p.socket, p.buffer + p.have, sizeof p.buffer - (size_t)p.have, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            p.lost = true;
            return;
        }
        if (n < 0) return;
        p.have += (int32_t)n;
        int32_t at = 0;
        while (p.have - at >= 3) {
            int32_t length = p.buffer[at] | (p.buffer[at + 1] << 8);
            if (length > maxPayload) {
                p.lost = true;
                return;
            }
            if (p.have - at < 3 + length) break;
            uint8_t kind = p.buffer[at + 2];
            const uint8_t* payload = p.buffer + at + 3;
            if (kind == Welcome && length >= messageLength(Welcome))
                p.sessionIndex = decodeMessage<WelcomeMessage>(payload, length).sessionIndex;
            if (kind == Ping) {
                sendFrame(p, Pong, nullptr, 0);
                // The host's session table names each player's human in the match.
                static SessionEntry table[sessionCount];
                int32_t rows = decodeSessionEntries(payload, length, table);
                if (p.sessionIndex >= 0 && p.sessionIndex < rows) {
                    int32_t h = table[p.sessionIndex].humanSlot;
                    p.human = h >= 0 && h < noHumanSlot ? h : -1;
                }
            }
            if (kind == MissionStart) p.playing = true;
            if (kind == MissionEnd) p.playing = false;
            at += 3 + length;
        }
        memmove(p.buffer, p.buffer + at, (size_t)(p.have - at));
        p.have -= at;
    }
}

// Starts a connect without waiting for it; the poller tells when it is made.
void startConnect(Player& p, int poller, uint64_t index) {
    p.socket = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(p.socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons((uint16_t)p.port);
    int result = connect(p.socket, (sockaddr*)&a, sizeof a);
    if (result != 0 && errno != EINPROGRESS) {
        close(p.socket);
        p.socket = -1;
        p.nextTry = wallSeconds() + 0.05;
        return;
    }
    epoll_event e{};
    e.events = EPOLLIN | EPOLLOUT;
    e.data.u64 = index;
    epoll_ctl(poller, EPOLL_CTL_ADD, p.socket, &e);
    p.stage = 1;
}

// A connect in progress has ended: joined, or tried again shortly.
void connectEnded(Player& p, int poller) {
    int error = 0;
    socklen_t length = sizeof error;
    getsockopt(p.socket, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error != 0) {
        epoll_ctl(poller, EPOLL_CTL_DEL, p.socket, nullptr);
        close(p.socket);
        p.socket = -1;
        p.stage = 0;
        p.nextTry = wallSeconds() + 0.05;
        return;
    }
    p.stage = 2;
    joinHost(p);
}

// The players' own 30 ms ticks, on one thread with epoll, until `stop`:
// they connect and join, then answer, read and report.
void playPlayers(std::vector<Player>& players, std::atomic<bool>& stop) {
    int poller = epoll_create1(EPOLL_CLOEXEC);
    double next = wallSeconds();
    int64_t tick = 0;
    epoll_event ready[256];
    while (!stop.load()) {
        double now = wallSeconds();
        if (now >= next) {
            tick++;
            next += 0.030;
            for (size_t i = 0; i < players.size(); i++) {
                Player& p = players[i];
                if (p.stage == 0 && now >= p.nextTry) startConnect(p, poller, i);
                if (p.stage != 2 || p.lost) continue;
                flush(p);
                if (!p.playing || p.human < 0 || (tick + p.number) % 6 != 0) continue;
                // A small circle round the spot the mission start put its
                // human on, at a walk: what an honest client may report.
                float t = (float)tick * 0.01f + (float)p.number;
                const Vec3& at = spawnSpots[p.human];
                uint8_t out[messageLength(PlayerState)];
                PlayerStateMessage state{.x = at.x + 0.25f * sinf(t), .y = at.y, .z = at.z + 0.25f * cosf(t), .yaw = t,
                                         .pitch = 0.0f, .bodyYaw = t, .animKind = 0, .animStep = 0, .steps = 6,
                                         .sessionIndex = 0};
                int32_t n = encodePlayerState(out, state, false);
                sendFrame(p, PlayerState, out, n);
            }
            continue;
        }
        int waitMs = (int)((next - now) * 1000.0) + 1;
        int n = epoll_wait(poller, ready, 256, waitMs);
        for (int i = 0; i < n; i++) {
            uint64_t index = ready[i].data.u64;
            Player& p = players[index];
            if (p.stage == 1) {
                connectEnded(p, poller);
                if (p.stage == 2) {
                    epoll_event e{};
                    e.events = EPOLLIN;
                    e.data.u64 = index;
                    epoll_ctl(poller, EPOLL_CTL_MOD, p.socket, &e);
                }
                continue;
            }
            if (p.lost || p.stage != 2) continue;
            readFrames(p);
            if (p.lost) epoll_ctl(poller, EPOLL_CTL_DEL, p.socket, nullptr);
        }
    }
    close(poller);
}

// Cores this program may use, in order.
std::vector<int> allowedCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cores;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return cores;
    for (int c = 0; c < CPU_SETSIZE; c++)
        if (CPU_ISSET(c, &set)) cores.push_back(c);
    return cores;
}

double parseReport(const std::string& report, double* wallP99, double* cpuP99) {
    size_t at = report.find("tick work:");
    int ticks = 0;
    double p50, longest, cpu50, cpuLongest;
    if (at == std::string::npos ||
        sscanf(report.c_str() + at,
               "tick work: %d match ticks, p50 %lf ms, p99 %lf ms, max %lf ms; "
               "on the CPU: p50 %lf ms, p99 %lf ms, max %lf ms",
               &ticks, &p50, wallP99, &longest, &cpu50, cpuP99, &cpuLongest) != 7)
        return -1;
    return ticks;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One run of hostCount hosts on hostCores with their players.
struct DensityFigures {
    std::string why;  // empty when every host served its match
    int dropped = 0;
    double worstP99 = 0, medianP99 = 0, worstCpuP99 = 0, medianCpuP99 = 0, coreShare = 0, idleShare = 0;
    double wakeups = 0, tickThreadWakeups = 0, idleWakeups = 0;  // per host per tick
};

DensityFigures runHosts(int hostCount, const std::string& hostCores) {
    DensityFigures out;
    std::vector<Host> hosts;
    std::vector<int> ports = hostPorts(hostCount);
    if (ports.empty()) {
        out.why = "too few free ports below the kernel's own range";
        return out;
    }
    for (int i = 0; i < hostCount; i++) hosts.push_back(startHost(hostCores, ports[(size_t)i]));
    // A host listens once it says "start server!" ("wait..." comes before
    // its listener is up); one that cannot listen says so and ends.
    bool up = waitForAll(hosts, 60.0, [](const Host& h) {
        return h.log.find("start server!") != std::string::npos || h.log.find("cannot listen") != std::string::npos;
    });
    std::string listenFailure;
    for (const Host& h : hosts) {
        size_t at = h.log.find("cannot listen");
        if (at != std::string::npos) listenFailure = h.log.substr(at, h.log.find('\n', at) - at);
    }
    up = up && listenFailure.empty();
    readHosts(hosts, 1000);
    // The floor: the idle hosts, pacing their ticks and nothing else.
    double idleCpu0 = cpuSecondsOfAll(hosts), idleWall0 = wallSeconds();
    ContextSwitches idleSwitches0 = switchesOfAll(hosts);
    double idleEnd = idleWall0 + 5.0;
    while (wallSeconds() < idleEnd) readHosts(hosts, 100);
    double idleWall = wallSeconds() - idleWall0;
    double idleShare = (cpuSecondsOfAll(hosts) - idleCpu0) / idleWall;
    ContextSwitches idleSwitches1 = switchesOfAll(hosts);
    double idleWakeups = perHostTick(idleSwitches1.mainThread + idleSwitches1.otherThreads -
                                         idleSwitches0.mainThread - idleSwitches0.otherThreads,
                                     hosts.size(), idleWall);

    std::vector<Player> players((size_t)(hostCount * playersPerHost));
    for (size_t i = 0; i < players.size(); i++) {
        Player& p = players[i];
        p.host = (int)i / playersPerHost;
        p.number = (int)i % playersPerHost;
        p.port = hosts[(size_t)p.host].port;
    }
    std::atomic<bool> stop{false};
    std::thread playing(playPlayers, std::ref(players), std::ref(stop));
    bool joined = up && waitForAll(hosts, 60.0, [](const Host& h) {
        return countOf(h.log, " join\n") >= playersPerHost;
    });
    bool started = false, ended = false;
    double cpu = 0, wall = 0;
    ContextSwitches switches0, switches1;
    if (joined) {
        std::string command = "start " + std::to_string(missionNumber) + "\n";
        started = true;
        for (Host& h : hosts)
            started = started && write(h.console, command.data(), command.size()) == (ssize_t)command.size();
        started = started && waitForAll(hosts, 30.0, [](const Host& h) {
            return h.log.find("START - ") != std::string::npos;
        });
    }
    std::vector<size_t> logAtStart(hosts.size(), std::string::npos);
    if (started) {
        for (size_t i = 0; i < hosts.size(); i++) logAtStart[i] = hosts[i].log.find("START - ");
        double cpu0 = cpuSecondsOfAll(hosts), wall0 = wallSeconds();
        switches0 = switchesOfAll(hosts);
        ended = waitForAll(hosts, matchSeconds + 60.0, [](const Host& h) {
            return h.log.find("time is up!") != std::string::npos ||
                   h.log.find("team was wiped out") != std::string::npos;
        });
        cpu = cpuSecondsOfAll(hosts) - cpu0;
        wall = wallSeconds() - wall0;
        switches1 = switchesOfAll(hosts);
    }
    stop.store(true);
    playing.join();
    int dropped = 0;
    for (const Player& p : players) dropped += p.lost || p.stage != 2 ? 1 : 0;
    int announced = 0;
    for (size_t i = 0; i < hosts.size(); i++) {
        if (logAtStart[i] == std::string::npos) continue;
        std::string match = hosts[i].log.substr(logAtStart[i]);
        announced += countOf(match, " quit ") + countOf(match, " auto kicked") + countOf(match, " auto banned");
    }
    for (Player& p : players)
        if (p.socket >= 0) close(p.socket);
    for (Host& h : hosts)
        if (write(h.console, "quit\n", 5) != 5) {
        }
    waitForAll(hosts, 30.0, [](const Host& h) {
        size_t at = h.report.find("tick work:");
        return at != std::string::npos && h.report.find('\n', at) != std::string::npos;
    });
    std::vector<double> wallP99s, cpuP99s;
    for (Host& h : hosts) {
        double w = 0, c = 0;
        if (parseReport(h.report, &w, &c) > 0) {
            wallP99s.push_back(w);
            cpuP99s.push_back(c);
        }
    }
    if (getenv("BENCH_DENSITY_LOG")) fprintf(stderr, "%s\n%s\n", hosts[0].log.c_str(), hosts[0].report.c_str());
    for (Host& h : hosts) stopHost(h);
    if (!up || !joined || !started || !ended || wallP99s.size() != hosts.size()) {
        out.why = !listenFailure.empty() ? listenFailure
                  : !up ? "a host did not come up"
                  : !joined ? "the players did not all join"
                  : !started ? "a match did not start"
                  : !ended ? "a match did not end" : "a host gave no tick report";
        return out;
    }
    out.dropped = std::max(dropped, announced);
    out.worstP99 = *std::max_element(wallP99s.begin(), wallP99s.end());
    out.medianP99 = median(wallP99s);
    out.worstCpuP99 = *std::max_element(cpuP99s.begin(), cpuP99s.end());
    out.medianCpuP99 = median(cpuP99s);
    out.coreShare = wall > 0 ? cpu / wall : 0;
    out.idleShare = idleShare;
    long long tickThread = switches1.mainThread - switches0.mainThread;
    out.tickThreadWakeups = perHostTick(tickThread, hosts.size(), wall);
    out.wakeups = perHostTick(tickThread + switches1.otherThreads - switches0.otherThreads, hosts.size(), wall);
    out.idleWakeups = idleWakeups;
    return out;
}

// The hosts take the two highest cores this program was given; the players
// keep the rest. False when there are fewer than three.
bool splitCores(std::string* hostCores) {
    static bool spotsFound = findSpawnSpots();
    if (!spotsFound) return false;
    // The cores given to the program at start: the first case narrows its own.
    static std::vector<int> cores = allowedCores();
    if (cores.size() < 3) return false;
    *hostCores = std::to_string(cores[cores.size() - 2]) + "," + std::to_string(cores.back());
    cpu_set_t own;
    CPU_ZERO(&own);
    for (size_t i = 0; i + 2 < cores.size(); i++) CPU_SET(cores[i], &own);
    sched_setaffinity(0, sizeof own, &own);
    return true;
}

void setCounters(benchmark::State& state, int hostCount, const DensityFigures& f) {
    state.counters["hosts"] = hostCount;
    state.counters["players_dropped"] = f.dropped;
    state.counters["worst_tick_p99_ms"] = f.worstP99;
    state.counters["median_tick_p99_ms"] = f.medianP99;
    state.counters["worst_tick_cpu_p99_ms"] = f.worstCpuP99;
    state.counters["median_tick_cpu_p99_ms"] = f.medianCpuP99;
    state.counters["total_core_share"] = f.coreShare;
    state.counters["idle_core_share"] = f.idleShare;
    state.counters["busy_vs_idle"] = f.idleShare > 0 ? f.coreShare / f.idleShare : 0;
    state.counters["wakeups_per_host_tick"] = f.wakeups;
    state.counters["tick_thread_wakeups_per_host_tick"] = f.tickThreadWakeups;
    state.counters["idle_wakeups_per_host_tick"] = f.idleWakeups;
}

void hostsOnTwoCores(benchmark::State& state) {
    const int hostCount = (int)state.range(0);
    signal(SIGPIPE, SIG_IGN);
    std::string hostCores;
    if (!splitCores(&hostCores)) {
        state.SkipWithError("needs at least three cores: two for the hosts, one for the players");
        return;
    }
    for (auto _ : state) {
        DensityFigures f = runHosts(hostCount, hostCores);
        if (!f.why.empty()) {
            state.SkipWithError(f.why.c_str());
            return;
        }
        setCounters(state, hostCount, f);
    }
}

// The knee: more hosts, step by step, until the first count at which a
// host's tick p99 passes 1 ms or a player drops (knee_hosts; the last count
// that held is last_good_hosts, with its figures). A run that fails on its
// own (a host that does not come up, players that cannot join) ends it with
// that error.
void hostsKnee(benchmark::State& state) {
    const int step = (int)state.range(0), most = (int)state.range(1);
    signal(SIGPIPE, SIG_IGN);
    std::string hostCores;
    if (!splitCores(&hostCores)) {
        state.SkipWithError("needs at least three cores: two for the hosts, one for the players");
        return;
    }
    for (auto _ : state) {
        int knee = 0, lastGood = 0;
        DensityFigures good;
        for (int count = step; count <= most && knee == 0; count += step) {
            DensityFigures f = runHosts(count, hostCores);
            if (!f.why.empty()) {
                state.SkipWithError((f.why + " at " + std::to_string(count) + " hosts").c_str());
                return;
            }
            fprintf(stderr, "%d hosts: worst tick p99 %.2f ms, %d dropped, %.2f cores, %.2f wake-ups a host a tick\n",
                    count, f.worstP99, f.dropped, f.coreShare, f.wakeups);
            if (f.worstP99 > 1.0 || f.dropped > 0) {
                knee = count;
            } else {
                lastGood = count;
                good = f;
            }
        }
        setCounters(state, lastGood, good);
        state.counters["knee_hosts"] = knee;
        state.counters["last_good_hosts"] = lastGood;
    }
}

}  // namespace

// Hosts.
BENCHMARK(hostsOnTwoCores)->Arg(1)->Arg(40)->Arg(300)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
// More hosts at a time, 50 by 50 up to 600: where the two cores give out.
BENCHMARK(hostsKnee)->Args({50, 600})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
