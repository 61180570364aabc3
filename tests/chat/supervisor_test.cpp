// A dedicated server as a supervisor sees it: refusing to run without a
// mission it can play, the service manager's notifications, the metrics
// scraped by a real Prometheus, and the JSON lines of the status and the log.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/game_process.h"

namespace fs = std::filesystem;

namespace {

// The content is replaced and the stream is closed on return, so a tool started next sees the
// complete file.
void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// True when the path exists and this user may execute it. Tests use it to skip a check that
// depends on an installed tool.
bool programExists(const char* path) { return access(path, X_OK) == 0; }

// Holds a temporary tree with a ready run directory "host", one game port, and each process a test
// starts, whether server, player or outside tool. Tests drive a server through its console, its
// environment or signals and compare its outputs, files and exit code.
class Supervisor : public ::testing::Test {
protected:
    fs::path base;
    std::string port;
    // A deque, because tests keep references to earlier processes while new ones are added at the
    // end. A vector could move its elements and leave those references dangling.
    std::deque<GameProcess> games;

    // When the program has not been built the test is skipped with base still empty, and TearDown
    // then has nothing to remove.
    void SetUp() override {
        if (!fs::exists(fs::path(KORVANE_BINARY_DIR) / "korvane")) GTEST_SKIP() << "no korvane program";
        base = freshTempDir("korvane_supervisor");
        ASSERT_FALSE(base.empty());
        ASSERT_FALSE(makeRunDir(base / "host").empty());
        port = std::to_string(freeShortPort());
    }
    // SIGKILL ends whatever still runs without waiting for an orderly shutdown. A test that cares
    // about an exit code therefore stops the process itself before it returns. The directory is
    // removed only after a success.
    void TearDown() override {
        for (GameProcess& g : games) stopGame(g, SIGKILL);
        if (!HasFailure() && !base.empty()) fs::remove_all(base);
    }
    // The environment entries are written as NAME=VALUE. Without them the list is empty.
    GameProcess& start(const std::string& dir, const std::vector<std::string>& args,
                       const std::vector<std::string>& environment = {}) {
        games.push_back(startGame(base / dir, args, {}, environment));
        return games.back();
    }
    // Runs a program other than the game. Its directory is created as an empty one under base, so
    // relative paths such as ../metrics.txt lead to files that the test wrote there.
    GameProcess& startTool(const std::vector<std::string>& argv, const std::string& dir) {
        fs::create_directories(base / dir);
        games.push_back(startProcess(argv, base / dir));
        return games.back();
    }
    // The name is used for the directory and, unless shownName is given, for the player too. The
    // separate name allows blanks and quotes that do not belong in a path.
    GameProcess& join(const std::string& name, const std::string& shownName = "") {
        makeRunDir(base / name);
        return start(name, {"--headless", "--join", "127.0.0.1", "--port", port, "--name",
                            shownName.empty() ? name : shownName});
    }
};

TEST_F(Supervisor, AServerThatCanStartNoMissionEndsWithCodeOneAndSaysWhy) {
    // No data tree at all: the built-in mission list and none of its files.
    fs::create_directories(base / "bare");
    // The last argument of each entry is used again below to tell which mission the message must
    // name.
    const std::vector<std::string> cases[] = {
        {"--dedicated", "--port", port, "--log-file", "server.log"},
        {"--dedicated", "--port", port, "--log-file", "server.log", "--bots", "2"},
        {"--dedicated", "--port", port, "--log-file", "server.log", "--mission", "3"},
    };
    for (const std::vector<std::string>& args : cases) {
        // Removed so that the reason and the exit code found in the log belong to this run and not
        // to the one before.
        fs::remove(base / "bare" / "server.log");
        GameProcess& host = start("bare", args);
        EXPECT_EQ(waitForExit(host, 5000), 1) << args.back();
        // The first mission it would play names the reason: the one given, else the first.
        std::string first = args.back() == "3" ? "3" : "0";
        // The same pattern is used for standard error and for the log file, so both must give the
        // same reason. The mission's short name and the number of its folder are left open.
        std::regex why("no mission of the rotation can be started \\(mission " + first +
                       R"( \([A-Z_]+\): block file ./data/map\d+/temp.bd1 is missing\))");
        EXPECT_TRUE(std::regex_search(gameErrors(host), why)) << gameErrors(host);
        EXPECT_EQ(gameOutput(host).find("start server!"), std::string::npos) << gameOutput(host);
        std::string log = readText(base / "bare" / "server.log");
        EXPECT_TRUE(std::regex_search(log, why)) << log;
        EXPECT_NE(log.find("shutdown: exit code 1"), std::string::npos) << log;
    }
    // One mission of the rotation with its files is enough.
    writeText(base / "host" / "server.cfg", "dedicated\nrotation 2\n");
    GameProcess& good = start("host", {"--config", "server.cfg", "--port", port});
    EXPECT_TRUE(waitForOutput(good, "start server!\n")) << gameErrors(good);
    EXPECT_EQ(stopGame(good), 0);
}

// A service manager's notification socket: a Unix datagram socket bound to a
// path or an abstract name, collecting what the server says.
struct NotifyListener {
    // -1 until open() succeeds in making a socket; the destructor closes only a real one.
    int fd = -1;
    std::string name;  // as NOTIFY_SOCKET gives it
    // One entry for each datagram, in order of arrival. Only waitFor() adds to it, so a count
    // covers just what has been collected so far.
    std::vector<std::string> received;

    // A path or, with a leading '@', an abstract name. It must not be empty and has to fit into
    // sun_path, because it is copied without a length check.
    bool open(const std::string& where) {
        fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        memcpy(a.sun_path, where.data(), where.size());
        // The length decides what the kernel takes as the name. For an abstract name every counted
        // byte belongs to it, so "@ab" becomes a null byte and "ab", 3 bytes and no more. A path
        // "/ab" counts its closing null byte as well, 4 bytes.
        socklen_t length = (socklen_t)(offsetof(sockaddr_un, sun_path) + where.size());
        if (where[0] == '@') a.sun_path[0] = '\0';
        else length += 1;
        name = where;
        return fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), length) == 0;
    }
    // Closes the socket but leaves the file of a path name behind, so a path can be opened only
    // once in a test.
    ~NotifyListener() {
        if (fd >= 0) close(fd);
    }
    // Collects datagrams until one holds `text` or the time is up.
    bool waitFor(const std::string& text, int timeoutMs = 10000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // Datagrams collected earlier count as well. To wait for a new one with the same text,
        // received has to be cleared first.
        for (const std::string& d : received)
            if (d.find(text) != std::string::npos) return true;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            // Waits in steps of 100 ms, so the deadline is checked regularly even when nothing
            // arrives.
            if (poll(&p, 1, 100) != 1) continue;
            char buffer[1024];
            ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) continue;
            // A datagram is received as a whole, so each entry is one complete message with
            // exactly the length received.
            received.emplace_back(buffer, (size_t)n);
            if (received.back().find(text) != std::string::npos) return true;
        }
        return false;
    }
    // Compares the whole datagram, unlike waitFor(), which is content with a part. This tells
    // "READY=1" with its status line apart from any other message that contains it.
    int countOfDatagram(const std::string& whole) {
        int n = 0;
        for (const std::string& d : received) n += d == whole;
        return n;
    }
};

TEST_F(Supervisor, TheServiceManagerHearsReadyStatusWatchdogAndStopping) {
    // Both kinds of address are tried. Abstract names have no directory to keep them apart, so the
    // process number and the port make this one unique.
    const std::string where[] = {
        (base / "notify.sock").string(),
        "@korvane-notify-" + std::to_string(getpid()) + "-" + port,
    };
    for (const std::string& socketName : where) {
        NotifyListener listener;
        ASSERT_TRUE(listener.open(socketName)) << socketName << ": " << strerror(errno);
        // The interval of 200000 microseconds is 200 ms. Pings are expected at half of it, which
        // leaves one in reserve before the time is up.
        GameProcess& host = start("host", {"--dedicated", "--port", port},
                                  {"NOTIFY_SOCKET=" + socketName, "WATCHDOG_USEC=200000"});
        ASSERT_TRUE(listener.waitFor("READY=1")) << socketName << "\n" << gameErrors(host);
        EXPECT_TRUE(waitForOutput(host, "start server!\n", 1, 1000));
        // Ready is said once, after the server listens: a join is answered.
        EXPECT_EQ(listener.countOfDatagram("READY=1\nSTATUS=at the menu, 0 players, 0 bots"), 1);
        GameProcess& alpha = join("alpha");
        ASSERT_TRUE(waitForOutput(alpha, "alpha join\n")) << gameOutput(alpha);
        EXPECT_TRUE(listener.waitFor("STATUS=at the menu, 1 players, 0 bots")) << socketName;
        // Every 100 ms: well over five in a second.
        listener.received.clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        // The pings of that second are still waiting in the socket. Asking for a text that never
        // comes reads them all into received. About ten are due at one every 100 ms, and five are
        // enough on a slow machine.
        listener.waitFor("never said", 100);
        EXPECT_GE(listener.countOfDatagram("WATCHDOG=1"), 5) << socketName;
        EXPECT_EQ(stopGame(alpha), 0);
        EXPECT_EQ(stopGame(host), 0);
        EXPECT_TRUE(listener.waitFor("STOPPING=1", 2000)) << socketName;
        // Neither the leaving player nor the shutdown may announce the server as ready again.
        EXPECT_EQ(listener.countOfDatagram("READY=1\nSTATUS=at the menu, 0 players, 0 bots"), 0);
    }
    // Without WATCHDOG_USEC, or with one meant for another process, no pings.
    NotifyListener quiet;
    ASSERT_TRUE(quiet.open((base / "quiet.sock").string()));
    // WATCHDOG_PID names process 1 and not the server, so the interval next to it is not meant for
    // the server and must be ignored.
    GameProcess& host = start("host", {"--dedicated", "--port", port},
                              {"NOTIFY_SOCKET=" + quiet.name, "WATCHDOG_USEC=100000", "WATCHDOG_PID=1"});
    ASSERT_TRUE(quiet.waitFor("READY=1")) << gameErrors(host);
    // 800 ms is eight times the interval given, so pings sent in spite of the foreign process
    // number would be seen. The result is judged by the count that follows.
    quiet.waitFor("WATCHDOG=1", 800);
    EXPECT_EQ(quiet.countOfDatagram("WATCHDOG=1"), 0);
    EXPECT_EQ(stopGame(host), 0);
}

// GET path from 127.0.0.1:port; the whole answer, head and body.
std::string httpGet(int port, const std::string& path) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopbackAddress(port);
    // Without a connection the answer is empty. The polling loops below take that as "not there
    // yet" and try again.
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return "";
    }
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    // Reads until the other side closes or stays silent for 3 seconds. The request does not ask
    // for the connection to be closed, so the silence is what ends the loop with a server that
    // keeps it open.
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 3000) != 1) break;
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, (size_t)n);
    }
    close(fd);
    return answer;
}

// The head ends at the first empty line, whose two line ends are 4 characters long. An answer
// without one gives an empty body.
std::string bodyOf(const std::string& answer) {
    size_t at = answer.find("\r\n\r\n");
    return at == std::string::npos ? "" : answer.substr(at + 4);
}

// The value of a sample line "NAME VALUE" in a metrics text, -1 when absent.
double sampleValue(const std::string& text, const std::string& name) {
    // The blank is part of the comparison, so "korvane_players" matches neither a longer name nor
    // a sample with labels in braces. Comment lines start with '#' and are passed over as well.
    for (const std::string& line : outputLines(text))
        if (line.compare(0, name.size() + 1, name + " ") == 0) return std::stod(line.substr(name.size() + 1));
    return -1;
}

TEST_F(Supervisor, TheMetricsAreScrapedByPrometheusAndPassPromtool) {
    if (!programExists("/usr/bin/prometheus") || !programExists("/usr/bin/promtool"))
        GTEST_SKIP() << "prometheus and promtool are not installed (Debian's prometheus package)";
    int metrics = freeShortPort();
    GameProcess& host = start("host", {"--dedicated", "--port", port, "--metrics-port", std::to_string(metrics),
                                       "--mission", "0", "--time-limit", "60"});
    ASSERT_TRUE(waitForOutput(host, "start server!\n")) << gameErrors(host);
    join("alpha");
    join("bravo");
    ASSERT_TRUE(waitForOutput(host, "START - ")) << gameOutput(host);
    // The text is made anew every second.
    std::string text;
    // Up to 150 rounds of 100 ms, 15 seconds and the requests themselves. sampleValue gives -1 for
    // an empty text, so failed requests keep the loop going.
    for (int i = 0; i < 150 && sampleValue(text, "korvane_players") != 2; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        text = bodyOf(httpGet(metrics, "/metrics"));
    }
    EXPECT_EQ(sampleValue(text, "korvane_players"), 2) << text;
    EXPECT_EQ(sampleValue(text, "korvane_bots"), 0) << text;
    EXPECT_EQ(sampleValue(text, "korvane_match_running"), 1) << text;
    EXPECT_EQ(sampleValue(text, "korvane_matches_started_total"), 1) << text;
    // The traffic depends on timing, so only a lower bound is checked, unlike the exact numbers of
    // players and matches.
    EXPECT_GT(sampleValue(text, "korvane_received_bytes_total"), 100) << text;
    EXPECT_GT(sampleValue(text, "korvane_sent_bytes_total"), 100) << text;
    EXPECT_GT(sampleValue(text, "korvane_tick_work_seconds_count"), 0) << text;
    EXPECT_NE(httpGet(metrics, "/other").find("HTTP/1.1 404 "), std::string::npos);
    // An operator's kick is counted by its reason.
    typeLine(host, "kick 1");
    ASSERT_TRUE(waitForOutput(host, " kicked\n")) << gameOutput(host);
    for (int i = 0; i < 150 && text.find("korvane_kicks_total{reason=\"operator\"} 1") == std::string::npos; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        text = bodyOf(httpGet(metrics, "/metrics"));
    }
    // The loop stops at a text that begins like this; the line break here makes sure that the
    // value is 1 and not, say, 10.
    EXPECT_NE(text.find("korvane_kicks_total{reason=\"operator\"} 1\n"), std::string::npos) << text;

    writeText(base / "metrics.txt", text);
    // promtool reads the text from standard input, so a shell is needed for the redirection. The
    // tool runs in its own directory below base, one level under the saved file.
    GameProcess& check = startTool({"/bin/sh", "-c", "promtool check metrics < ../metrics.txt"}, "promtool");
    EXPECT_EQ(waitForExit(check, 20000), 0) << gameOutput(check) << gameErrors(check);

    // A real Prometheus scrapes the server every second.
    int web = freeShortPort();
    fs::create_directories(base / "prometheus");
    // Both times are one second: the timeout may not be longer than the interval.
    writeText(base / "prometheus" / "prometheus.yml",
              "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
              "scrape_configs:\n  - job_name: korvane\n    static_configs:\n      - targets: ['127.0.0.1:" +
                  std::to_string(metrics) + "']\n");
    GameProcess& prometheus =
        startTool({"/usr/bin/prometheus", "--config.file=prometheus.yml", "--storage.tsdb.path=data",
                   "--web.listen-address=127.0.0.1:" + std::to_string(web)},
                  "prometheus");
    std::string players;
    // Prometheus needs time to start and to scrape once. Until then the query fails or has no
    // value in its result, so it is repeated for up to 600 rounds of 100 ms.
    for (int i = 0; i < 600; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        players = bodyOf(httpGet(web, "/api/v1/query?query=korvane_players"));
        if (players.find("\"value\":[") != std::string::npos) break;
    }
    EXPECT_NE(players.find("\"job\":\"korvane\""), std::string::npos) << players << gameErrors(prometheus);
    // The value pair holds a time stamp and the sample as a quoted string. It is "1" because one
    // of the two players was kicked.
    EXPECT_TRUE(std::regex_search(players, std::regex(R"("value":\[[0-9.]+,"1"\])"))) << players;
    std::string health = bodyOf(httpGet(web, "/api/v1/targets"));
    EXPECT_NE(health.find("\"health\":\"up\""), std::string::npos) << health;
    EXPECT_EQ(stopGame(prometheus), 0) << gameErrors(prometheus);
    EXPECT_EQ(stopGame(host), 0);
}

TEST_F(Supervisor, QuitAfterMatchRefusesJoinsAndEndsWhenTheMatchEnds) {
    // A limit of 4 seconds lets the match run out by itself, which is the end that the closing
    // server waits for.
    GameProcess& host = start("host", {"--dedicated", "--port", port, "--mission", "0", "--time-limit", "4",
                                       "--log-file", "server.log"});
    ASSERT_TRUE(waitForOutput(host, "start server!\n")) << gameErrors(host);
    GameProcess& alpha = join("alpha");
    join("bravo");
    ASSERT_TRUE(waitForOutput(host, "START - ")) << gameOutput(host);
    typeLine(host, "quit after-match");
    ASSERT_TRUE(waitForOutput(host, "closing: no new joins, the server ends when no match runs\n")) << gameOutput(host);
    typeLine(host, "status");
    EXPECT_TRUE(waitForOutput(host, "closing after the match: mission 0 (")) << gameOutput(host);
    GameProcess& charlie = join("charlie");
    EXPECT_TRUE(waitForOutput(charlie, "server is closing\n")) << gameOutput(charlie);
    EXPECT_EQ(waitForExit(charlie, 5000), 1);  // refused: its run failed
    // The refused player must not have ended the server early, because the match is still being
    // played.
    EXPECT_FALSE(hasEnded(host)) << gameOutput(host);
    // The match is played to its end, and then the server ends cleanly.
    EXPECT_EQ(waitForExit(host, 15000), 0) << gameOutput(host);
    std::string said = gameOutput(host);
    size_t timeUp = said.find("time is up!\n");
    size_t end = said.find("closing: no match runs, the server ends\n");
    EXPECT_NE(timeUp, std::string::npos) << said;
    EXPECT_NE(end, std::string::npos) << said;
    // The order proves that the match was played to its end and not cut off by the command.
    EXPECT_LT(timeUp, end) << said;
    EXPECT_EQ(said.find("charlie join"), std::string::npos) << said;
    // No further match of the rotation may begin once the server is closing.
    EXPECT_EQ(countOf(said, "START - "), 1) << said;
    EXPECT_TRUE(waitForOutput(alpha, "server shutting down\n", 1, 5000)) << gameOutput(alpha);
    EXPECT_NE(readText(base / "host" / "server.log").find("shutdown: exit code 0"), std::string::npos);

    // SIGUSR1 does the same; with no match running the server ends at once.
    GameProcess& idle = start("host", {"--dedicated", "--port", port});
    ASSERT_TRUE(waitForOutput(idle, "start server!\n")) << gameErrors(idle);
    // With no match to wait for, the signal leads straight to the same closing message and exit
    // code 0.
    kill(idle.pid, SIGUSR1);
    EXPECT_EQ(waitForExit(idle, 5000), 0) << gameOutput(idle);
    EXPECT_NE(gameOutput(idle).find("closing: no match runs, the server ends\n"), std::string::npos);
}

// Follows the ban lists through a killed server, a restart, an edit by hand and a damaged edit.
// Address bans and identity bans are checked apart from each other all the way.
TEST_F(Supervisor, BansOutliveAKilledServerAndAHandEditIsReloaded) {
    GameProcess& host = start("host", {"--dedicated", "--port", port});
    ASSERT_TRUE(waitForOutput(host, "start server!\n")) << gameErrors(host);
    typeLine(host, "ban 198.51.100.0/24");
    typeLine(host, "ban 2001:db8::/32");
    // Both commands were typed in order, so the answer to the second is enough to know that the
    // first is done.
    ASSERT_TRUE(waitForOutput(host, "banned 2001:db8::/32\n")) << gameOutput(host);
    join("alpha");
    ASSERT_TRUE(waitForOutput(host, "alpha join\n")) << gameOutput(host);
    typeLine(host, "idban 0");
    ASSERT_TRUE(waitForOutput(host, "alpha envid-banned\n")) << gameOutput(host);
    typeLine(host, "ban 0");  // alpha is gone by now or goes with it: nobody to ban
    typeLine(host, "ban 127.0.0.1");
    ASSERT_TRUE(waitForOutput(host, "banned 127.0.0.1\n")) << gameOutput(host);
    // No chance to write anything at the end.
    EXPECT_EQ(stopGame(host, SIGKILL), 128 + SIGKILL);

    GameProcess& again = start("host", {"--dedicated", "--port", port});
    ASSERT_TRUE(waitForOutput(again, "start server!\n")) << gameErrors(again);
    typeLine(again, "banlist");
    ASSERT_TRUE(waitForOutput(again, "identity ban: ")) << gameOutput(again);
    std::string said = gameOutput(again);
    // The list must keep the order in which the bans were given.
    EXPECT_NE(said.find("address ban: 198.51.100.0/24\naddress ban: 2001:db8::/32\naddress ban: 127.0.0.1\n"),
              std::string::npos)
        << said;
    GameProcess& bravo = join("bravo");
    EXPECT_TRUE(waitForOutput(bravo, "you are not welcome\n")) << gameOutput(bravo);
    // Lifted by hand in the file and read again: the address is welcome, the
    // machine still is not.
    std::ofstream(base / "host" / "addressbans.txt") << "198.51.100.0/24 # kept\n";
    typeLine(again, "banlist reload");
    ASSERT_TRUE(waitForOutput(again, "banlist: 1 address bans, 1 identity bans\n")) << gameOutput(again);
    GameProcess& charlie = join("charlie");
    // The blank after "welcome" matters: bravo's refusal by address ended with a line break there,
    // while the refusal by identity goes on with more text.
    EXPECT_TRUE(waitForOutput(charlie, "you are not welcome ")) << gameOutput(charlie);
    // A file that is no list is refused, the bans stay, and a start with it stops.
    std::ofstream(base / "host" / "addressbans.txt") << "198.51.100.0/24\nnonsense here\n";
    typeLine(again, "banlist reload");
    ASSERT_TRUE(waitForOutput(again, "banlist: addressbans.txt:2: nonsense is no address or prefix; the bans stay "
                                     "as they were\n"))
        << gameOutput(again);
    EXPECT_EQ(stopGame(again), 0);
    // The server must not have written its own list over the hand-edited file, either at the
    // failed reload or at its end.
    EXPECT_EQ(readText(base / "host" / "addressbans.txt"), "198.51.100.0/24\nnonsense here\n");
    // The same file that a running server only reports stops a new one with code 1, so no server
    // starts without its bans.
    GameProcess& refused = start("host", {"--dedicated", "--port", port});
    EXPECT_EQ(waitForExit(refused, 5000), 1);
    EXPECT_NE(gameErrors(refused).find("korvane: addressbans.txt:2: nonsense is no address or prefix\n"),
              std::string::npos)
        << gameErrors(refused);
}

// The name contains blanks, quotes and the word "killed", so it could be confused with the text of
// an event. The test follows it through the JSON status, the text table and the log file.
TEST_F(Supervisor, StatusAndTheLogInJsonKeepANameWithBlanksWhole) {
    GameProcess& host = start("host", {"--dedicated", "--port", port, "--log-file", "server.log", "--log-format",
                                       "json"});
    // The JSON format applies to standard output too, so the usual start message is awaited as an
    // object.
    ASSERT_TRUE(waitForOutput(host, "{\"text\":\"start server!\"}\n")) << gameOutput(host) << gameErrors(host);
    GameProcess& ann = join("ann", "Ann killed \"Bob\"");
    ASSERT_TRUE(waitForOutput(ann, "join\n")) << gameOutput(ann);
    typeLine(host, "status json");
    ASSERT_TRUE(waitForOutput(host, "{\"kind\":\"player\"")) << gameOutput(host);
    typeLine(host, "status");
    ASSERT_TRUE(waitForOutput(host, " watching\n")) << gameOutput(host);
    std::string said = gameOutput(host);
    // At the menu the mission is null and not a number, so a reader can tell it from mission 0.
    EXPECT_NE(said.find("{\"kind\":\"server\",\"state\":\"menu\",\"mission\":null,\"time_left\":0,\"players\":1,"
                        "\"bots\":0,\"max_players\":10,\"closing\":false}\n"),
              std::string::npos)
        << said;
    // In this raw string \\" stands for a backslash and a quote, which is how JSON writes a quote
    // inside a name. The ping may be negative, and the identity is three pairs of hexadecimal
    // digits.
    EXPECT_TRUE(std::regex_search(said, std::regex(R"(\{"kind":"player","slot":0,"name":"Ann killed \\"Bob\\"","team":"-",)"
                                                   R"("score":0,"kills":0,"deaths":0,"ping":-?\d+,"address":"127\.0\.0\.1",)"
                                                   R"("identity":"[0-9A-F]{2}-[0-9A-F]{2}-[0-9A-F]{2}","in_match":false,"bot":false,"skill":null\}\n)")))
        << said;
    // The text table quotes the name, so that its columns stay apart.
    EXPECT_TRUE(std::regex_search(said, std::regex(R"(\n  0 "Ann killed \\"Bob\\"" +- +0 +0 +0 +\S+ 127\.0\.0\.1 )")))
        << said;
    EXPECT_EQ(stopGame(ann), 0);
    // Waiting for the player's departure makes sure that its event is logged before the server is
    // stopped.
    ASSERT_TRUE(waitForOutput(host, "quit ")) << gameOutput(host);
    EXPECT_EQ(stopGame(host), 0);
    // Every line of the log file is one JSON object with its time.
    std::vector<std::string> lines = outputLines(readText(base / "host" / "server.log"));
    ASSERT_GE(lines.size(), 5u);
    for (const std::string& line : lines)
        EXPECT_TRUE(std::regex_match(line, std::regex(R"(\{"time":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ","text":.*\})"))) << line;
    std::string log = readText(base / "host" / "server.log");
    // The event, slot and name are separate fields, so a reader need not take the name out of the
    // free text.
    EXPECT_NE(log.find(",\"text\":\"Ann killed \\\"Bob\\\" join\",\"event\":\"join\",\"slot\":0,"
                       "\"name\":\"Ann killed \\\"Bob\\\"\"}\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\"event\":\"quit\",\"slot\":0,\"name\":\"Ann killed \\\"Bob\\\"\"}\n"), std::string::npos) << log;
    if (programExists("/usr/bin/python3")) {
        // A real JSON parser checks what the patterns cannot: one bad line raises an error and the
        // exit code is no longer 0. In out.txt only lines that begin with '{' are parsed, because
        // the text table is there as well.
        GameProcess& check = startTool(
            {"/usr/bin/python3", "-c",
             "import json,sys\nfor l in open('../host/server.log'): json.loads(l)\n"
             "for l in open('../host/out.txt'):\n  l=l.strip()\n  if l.startswith('{'): json.loads(l)\n"},
            "python");
        EXPECT_EQ(waitForExit(check, 10000), 0) << gameErrors(check);
    }
}

// Whether this machine has IPv6 on loopback.
bool ipv6Loopback() {
    int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    // The port is left at zero, so the system picks a free one and a port in use cannot make this
    // fail.
    bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

TEST_F(Supervisor, AHostBoundToIpv6AdmitsBansAndShowsIpv6Peers) {
    if (!ipv6Loopback()) GTEST_SKIP() << "no IPv6 on loopback here";
    GameProcess& host = start("host", {"--dedicated", "--port", port, "--bind", "::", "--log-file", "server.log"});
    ASSERT_TRUE(waitForOutput(host, "start server!\n")) << gameErrors(host);
    EXPECT_NE(readText(base / "host" / "server.log").find("host on port " + port + " of ::,"), std::string::npos);
    // "::" takes both families: an IPv4 peer is shown as one.
    makeRunDir(base / "four");
    // join() connects to the IPv4 loopback only, so the players of this test are started directly
    // with their own target address.
    GameProcess& four = start("four", {"--headless", "--join", "127.0.0.1", "--port", port, "--name", "four"});
    makeRunDir(base / "six");
    GameProcess& six = start("six", {"--headless", "--join", "::1", "--port", port, "--name", "six"});
    ASSERT_TRUE(waitForOutput(host, "four join\n")) << gameOutput(host);
    ASSERT_TRUE(waitForOutput(host, "six join\n")) << gameOutput(host);
    typeLine(host, "status");
    // Both rows of the table end this way, so two occurrences mean that the table is complete.
    ASSERT_TRUE(waitForOutput(host, " watching\n", 2)) << gameOutput(host);
    std::string said = gameOutput(host);
    EXPECT_TRUE(std::regex_search(said, std::regex(R"(\n +\d+ four +.* 127\.0\.0\.1 +[0-9A-F-]{8} watching\n)"))) << said;
    EXPECT_TRUE(std::regex_search(said, std::regex(R"(\n +\d+ six +.* ::1 +[0-9A-F-]{8} watching\n)"))) << said;
    std::smatch m;
    // Either player may have come first, so the slot to ban is read from the table and not
    // assumed.
    ASSERT_TRUE(std::regex_search(said, m, std::regex(R"(\n +(\d+) six )")));
    // The IPv6 peer is banned by its address, and only it.
    typeLine(host, "ban " + m[1].str());
    ASSERT_TRUE(waitForOutput(host, "six banned\n")) << gameOutput(host);
    typeLine(host, "banlist");
    EXPECT_TRUE(waitForOutput(host, "address ban: ::1\n")) << gameOutput(host);
    EXPECT_TRUE(waitForOutput(six, "six banned\n")) << gameOutput(six);
    makeRunDir(base / "again");
    GameProcess& again = start("again", {"--headless", "--join", "::1", "--port", port, "--name", "again"});
    EXPECT_TRUE(waitForOutput(again, "you are not welcome\n")) << gameOutput(again);
    makeRunDir(base / "other");
    // A player over IPv4 is still let in, so the ban of ::1 does not reach peers of the other
    // family.
    GameProcess& other = start("other", {"--headless", "--join", "127.0.0.1", "--port", port, "--name", "other"});
    EXPECT_TRUE(waitForOutput(host, "other join\n")) << gameOutput(host) << gameOutput(other);
    // The whole file is compared: the heading and one line with the address and its reason.
    // Nothing about the IPv4 player may have been added.
    EXPECT_EQ(readText(base / "host" / "addressbans.txt"),
              "# address bans, one a line: ADDRESS[/PREFIX] REASON\n::1 operator\n");
    EXPECT_EQ(stopGame(four), 0);
    EXPECT_EQ(stopGame(host), 0);
}

TEST_F(Supervisor, AHostThatCannotStartSaysWhyInItsLogFile) {
    // The port is taken by a listener of the test's own.
    int taken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The helper fills in the address family; the address and the port are then replaced, so the
    // port is taken on every IPv4 interface.
    sockaddr_in a = loopbackAddress(0);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons((uint16_t)std::stoi(port));
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(taken, 1), 0);
    GameProcess& host = start("host", {"--dedicated", "--port", port, "--log-file", "server.log"});
    EXPECT_EQ(waitForExit(host, 5000), 1);
    std::string log = readText(base / "host" / "server.log");
    // The reason must be in the log file itself, where an operator who does not see standard error
    // would look for it.
    EXPECT_NE(log.find("cannot listen on port " + port + ": Address already in use\n"), std::string::npos) << log;
    EXPECT_NE(log.find("shutdown: exit code 1"), std::string::npos) << log;
    // An address of no interface here, and one that is no address at all.
    GameProcess& nowhere = start("host", {"--dedicated", "--port", port, "--bind", "192.0.2.1", "--log-file", "server.log"});
    EXPECT_EQ(waitForExit(nowhere, 5000), 1);
    // The text after the colon comes from the system and is not compared.
    EXPECT_NE(readText(base / "host" / "server.log").find("cannot listen on port " + port + " of 192.0.2.1: "),
              std::string::npos)
        << readText(base / "host" / "server.log");
    GameProcess& bad = start("host", {"--dedicated", "--port", port, "--bind", "example.org"});
    // Code 2, because the value is refused as an option before any listening is tried. A proper
    // address that cannot be used gives code 1.
    EXPECT_EQ(waitForExit(bad, 5000), 2);
    EXPECT_NE(gameErrors(bad).find("--bind needs an IPv4 or IPv6 address"), std::string::npos) << gameErrors(bad);
    close(taken);
    // Every other failure of the start reaches the log file with its reason too.
    std::string blocked = std::to_string(freeShortPort());
    writeText(base / "host" / "notes.txt", "no socket");
    writeText(base / "host" / "server.cfg", "dedicated\nexec missing.txt\n");
    const struct {
        std::vector<std::string> args;
        std::string said;
    } failures[] = {
        {{"--dedicated", "--admin-socket", "notes.txt"}, "admin socket: notes.txt exists and is no socket\n"},
        {{"--config", "server.cfg"}, "exec: cannot open missing.txt: No such file or directory\n"},
        {{"--dedicated", "--metrics-port", blocked}, "metrics: cannot listen on 127.0.0.1 port " + blocked + ": "},
    };
    // The metrics port is taken by another server's game port.
    GameProcess& blocker = start("host", {"--dedicated", "--port", blocked});
    // The blocking server has to be listening before the loop starts, or the metrics port could
    // still be free.
    ASSERT_TRUE(waitForOutput(blocker, "start server!\n")) << gameErrors(blocker);
    for (const auto& f : failures) {
        // Each round starts without a log, so a message from an earlier failure cannot satisfy the
        // checks.
        fs::remove(base / "host" / "server.log");
        std::vector<std::string> args = f.args;
        for (const char* extra : {"--log-file", "server.log"}) args.push_back(extra);
        // Gives the other cases a fresh game port, so that the failure comes from the admin socket
        // or the metrics port and not from a game port in use.
        if (args[0] != "--config") args.insert(args.end(), {"--port", std::to_string(freeShortPort())});
        GameProcess& failed = start("host", args);
        EXPECT_EQ(waitForExit(failed, 5000), 1) << f.said;
        std::string failedLog = readText(base / "host" / "server.log");
        EXPECT_NE(failedLog.find(f.said), std::string::npos) << failedLog;
        EXPECT_NE(failedLog.find("shutdown: exit code 1"), std::string::npos) << failedLog;
    }
    EXPECT_EQ(stopGame(blocker), 0);
}

}  // namespace
