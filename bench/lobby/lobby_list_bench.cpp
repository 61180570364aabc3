// List fetches per second from a lobby of 5,000 servers under a real lighttpd,
// against the same web server sending the same answer as a static file: the
// floor, measured in the same run. A load generator keeps 32 HTTP/1.0 fetches
// under way, one connection each as the game's client makes them, and counts
// the whole answers; each measure is bounded in fetches and in time. Three
// rounds, static and lobby alternating; the counters are their medians.
// Counters: static_per_s (the floor), fastcgi_per_s and fastcgi_vs_static
// (the lobby as one FastCGI process), cgi_per_s and cgi_vs_static (the same
// program as CGI, a process per fetch).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/game_process.h"
#include "tests/support/loopback.h"
#include "tools/lobby/lobby_database.h"

namespace {

constexpr int serverCount = 5000;
// As epoll reports each descriptor at most once per wait, an event array of this size holds all
// that can be ready.
constexpr int inFlight = 32;
const char listPath[] = "/~quillon/velmora/slsv.cgi";

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a value that itself contains the placeholder
    // is not expanded again. The placeholder must not be empty, or the loop would never end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// 5,000 servers on 500 addresses (text only: nothing connects to them), a
// third of them full, all fresh.
bool fillDatabase(const std::string& file) {
    std::string error;
    LobbyDatabase* db = openLobbyDatabase(file.c_str(), error);
    if (!db) return false;
    // All rows go in between one beginWrite and one commitWrite. The first failing insert ends the
    // loop and the commit is skipped.
    bool ok = beginWrite(db);
    for (int i = 0; ok && i < serverCount; i++) {
        std::string address = "127.4." + std::to_string(i / 10 / 250) + "." + std::to_string(i / 10 % 250 + 1);
        // Multiples of three are full at 12; the others get 1 to 11, so none of them is full or
        // empty. Server 15 has 12 players, server 16 has 4.
        int players = i % 3 == 0 ? 12 : i % 12;
        ok = runStatement(db, "INSERT INTO lobby_servers VALUES ($1, $2, $3, $4, $5, $6)",
                          {sqlText(address.c_str()), sqlNumber(2000 + i % 10), sqlText("Benchmark server of many"),
                           sqlNumber(players), sqlNumber(12), sqlNumber((int64_t)time(nullptr) + 3600)});
    }
    ok = ok && commitWrite(db);
    closeLobbyDatabase(db);
    return ok;
}

struct WebServer {
    GameProcess process;
    int port = 0;
};

// Fills in the configuration template, starts the server and waits until its port accepts a
// connection. On false the process may have been started, so the caller still has to stop it.
bool startLighttpd(WebServer& web, const std::filesystem::path& dir, const char* config, const std::string& db) {
    std::string text = readAll(std::filesystem::path(KORVANE_SOURCE_DIR) / "tools/lobby" / config);
    std::string script = LOBBY_SCRIPT;
    web.port = freeLoopbackPort();
    replaceAll(text, "@PORT@", std::to_string(web.port));
    replaceAll(text, "@ROOT@", dir.string());
    replaceAll(text, "@CGI_DIR@", script.substr(0, script.rfind('/')));
    replaceAll(text, "@DB@", db);
    std::filesystem::path conf = dir / "lighttpd.conf";
    // The temporary stream is closed at the end of this statement, so the configuration is on disk
    // before lighttpd reads it.
    std::ofstream(conf) << text;
    // With -D lighttpd stays in the foreground, so the process kept here is the server itself and
    // not a parent that has already exited.
    web.process = startProcess({"/usr/sbin/lighttpd", "-D", "-f", conf.string()}, dir, {"lighttpd.out", "lighttpd.out"});
    // 200 tries 25 ms apart give the server about five seconds to listen.
    for (int i = 0; i < 200; i++) {
        int fd = connectLoopback(web.port);
        if (fd >= 0) {
            close(fd);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

std::string request(int port, const std::string& target) {
    // HTTP/1.0 without keep-alive makes the server close the connection after its answer; the
    // readers take that close as the end of the answer.
    return "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
}

// One whole answer, by a plain blocking fetch.
std::string fetchOnce(int port, const std::string& target) {
    int fd = connectLoopback(port);
    return fd >= 0 ? sendAndReadToEnd(fd, request(port, target)) : "";
}

std::string bodyOf(const std::string& answer) {
    size_t at = answer.find("\r\n\r\n");
    return at == std::string::npos ? "" : answer.substr(at + 4);
}

struct Fetch {
    int fd = -1;
    size_t sent = 0;
    std::string received;
};

// Fetches target until `fetches` whole answers whose body is `body` arrived
// or `seconds` passed; whole answers a second. A wrong answer counts as none.
double fetchesPerSecond(int port, const std::string& target, const std::string& body, int fetches, double seconds) {
    std::string r = request(port, target);
    int epoll = epoll_create1(EPOLL_CLOEXEC);
    std::vector<Fetch> slots(inFlight);
    int started = 0, done = 0, wrong = 0;
    auto begin = std::chrono::steady_clock::now();
    auto deadline = begin + std::chrono::duration<double>(seconds);
    auto open = [&](int i) {
        Fetch& f = slots[(size_t)i];
        f = Fetch{};
        f.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a = loopbackAddress(port);
        // The socket is non-blocking, so this normally returns before the connection stands.
        // Success shows later as EPOLLOUT, and a refusal as an error event that ends the fetch in
        // the receive loop.
        connect(f.fd, (sockaddr*)&a, sizeof a);
        epoll_event e{};
        e.events = EPOLLOUT | EPOLLIN;
        e.data.u32 = (uint32_t)i;
        epoll_ctl(epoll, EPOLL_CTL_ADD, f.fd, &e);
        started++;
    };
    for (int i = 0; i < inFlight && started < fetches; i++) open(i);
    int open_ = started;
    epoll_event events[inFlight];
    char buffer[16384];
    while (open_ > 0 && std::chrono::steady_clock::now() < deadline) {
        // The 100 ms limit lets the loop look at the deadline even when no socket stirs.
        int n = epoll_wait(epoll, events, inFlight, 100);
        for (int k = 0; k < n; k++) {
            int i = (int)events[k].data.u32;
            Fetch& f = slots[(size_t)i];
            bool finished = false;
            if ((events[k].events & EPOLLOUT) && f.sent < r.size()) {
                // A send may take only part of the request; the rest waits for the next EPOLLOUT.
                // MSG_NOSIGNAL turns a connection closed by the server into an error here instead
                // of a SIGPIPE that would end the benchmark.
                ssize_t w = send(f.fd, r.data() + f.sent, r.size() - f.sent, MSG_NOSIGNAL);
                if (w > 0) f.sent += (size_t)w;
                if (w < 0 && errno != EAGAIN) finished = true;
                if (f.sent == r.size()) {
                    epoll_event e{};
                    // Once the request is out, only reading matters. Epoll is level-triggered, so
                    // an idle writable socket left on EPOLLOUT would wake every wait and burn the
                    // CPU being measured.
                    e.events = EPOLLIN;
                    e.data.u32 = (uint32_t)i;
                    epoll_ctl(epoll, EPOLL_CTL_MOD, f.fd, &e);
                }
            }
            // EPOLLHUP and EPOLLERR come without being asked for; recv then tells whether data,
            // the end or an error is next.
            if (events[k].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) {
                for (;;) {
                    ssize_t got = recv(f.fd, buffer, sizeof buffer, 0);
                    if (got > 0) {
                        f.received.append(buffer, (size_t)got);
                        continue;
                    }
                    // Zero is the server's close, the normal end of an answer. EAGAIN only means
                    // that more is to come, so the slot stays open.
                    if (got == 0 || errno != EAGAIN) finished = true;
                    break;
                }
            }
            if (!finished) continue;
            if (f.received.compare(0, 12, "HTTP/1.0 200") == 0 && bodyOf(f.received) == body)
                done++;
            else
                wrong++;
            close(f.fd);
            open_--;
            if (started < fetches && std::chrono::steady_clock::now() < deadline) {
                // The finished slot is used again at once, which keeps the load constant until the
                // fetch limit or the deadline.
                open(i);
                open_++;
            }
        }
    }
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    for (Fetch& f : slots)
        if (f.fd >= 0) close(f.fd);
    close(epoll);
    // A single wrong answer makes the whole measure 0, however many were right. Fetches cut off by
    // the deadline count neither as done nor as wrong.
    return wrong > 0 ? 0.0 : done / elapsed;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // Three rounds give the middle value, index 1. The list must not be empty.
    return v[v.size() / 2];
}

void lobbyListAtFiveThousand(benchmark::State& state) {
    std::filesystem::path dir = freshTempDir("korvane_lobby_bench");
    std::filesystem::path fastDir = dir / "fastcgi", cgiDir = dir / "cgi";
    std::filesystem::create_directories(fastDir);
    std::filesystem::create_directories(cgiDir);
    std::string db = (dir / "lobby.sqlite").string();
    WebServer fast, cgi;
    if (!fillDatabase(db) || !startLighttpd(fast, fastDir, "lighttpd_fastcgi_test.conf", db) ||
        !startLighttpd(cgi, cgiDir, "lighttpd_test.conf", db)) {
        state.SkipWithError("the lobby or lighttpd did not start");
        stopGame(fast.process);
        stopGame(cgi.process);
        return;
    }
    // The floor: the very answer the lobby gives, as a file lighttpd sends.
    std::string body = bodyOf(fetchOnce(fast.port, listPath));
    std::ofstream(fastDir / "list.txt", std::ios::binary) << body;
    // Each measure compares its answers with this one body, so it must be a full page and the same
    // from both servers before timing starts.
    if (std::count(body.begin(), body.end(), '\n') != 52 || bodyOf(fetchOnce(cgi.port, listPath)) != body) {
        state.SkipWithError("the lobby's answer is not a full page");
        stopGame(fast.process);
        stopGame(cgi.process);
        return;
    }
    std::vector<double> floor, fastCgi, plainCgi;
    for (auto _ : state) {
        for (int round = 0; round < 3; round++) {
            // The time limit rules below about 13,333 fetches a second here, and below 1,500 for
            // CGI; faster servers stop at the fetch limit. Taking turns spreads a drift in the
            // machine's speed over all three.
            floor.push_back(fetchesPerSecond(fast.port, "/list.txt", body, 40000, 3.0));
            fastCgi.push_back(fetchesPerSecond(fast.port, listPath, body, 40000, 3.0));
            plainCgi.push_back(fetchesPerSecond(cgi.port, listPath, body, 3000, 2.0));
        }
    }
    stopGame(fast.process);
    stopGame(cgi.process);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    double f = median(floor);
    state.counters["static_per_s"] = f;
    state.counters["fastcgi_per_s"] = median(fastCgi);
    state.counters["cgi_per_s"] = median(plainCgi);
    // The floor is 0 when a static answer was wrong, and the ratio is then reported as 0 instead
    // of dividing by it.
    state.counters["fastcgi_vs_static"] = f > 0 ? median(fastCgi) / f : 0;
    state.counters["cgi_vs_static"] = f > 0 ? median(plainCgi) / f : 0;
    state.counters["answer_bytes"] = (double)body.size();
}

// One iteration is enough because the rounds are inside it. Real time is used since much of the
// work happens in the server processes, outside this thread's CPU time.
BENCHMARK(lobbyListAtFiveThousand)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
