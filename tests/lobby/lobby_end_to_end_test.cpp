// The lobby end to end: lighttpd runs our lobby program on loopback, as a CGI
// program or as one FastCGI process, on SQLite or a real PostgreSQL; the game's
// lobby client, real dedicated hosts and headless Chromium talk to it.
#include <fcntl.h>
#include <signal.h>

#include <chrono>
#include <deque>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/network_settings.h"
#include "lobby/lobby_client.h"
#include "lobby/network_dialog.h"
#include "net/host_state.h"
#include "tests/lobby/lobby_test_servers.h"
#include "tests/lobby/lobby_test_support.h"
#include "tests/support/loopback.h"

namespace {

// Probes a port by opening a connection and dropping it at once. Nothing is sent, so startLobby
// can repeat it while lighttpd comes up.
bool canConnect(int port) {
    int fd = connectLoopback(port);
    if (fd >= 0) close(fd);
    return fd >= 0;
}

// A whole answer to one HTTP/1.0 request, sent from the loopback address `from`.
std::string httpGet(int port, const std::string& target, const std::string& from = "127.0.0.1") {
    // An HTTP/1.0 request without keep-alive makes the server close the connection after its
    // answer, so reading to the end gives all of it. A failed connection gives "", which fails the
    // callers' status comparison.
    int fd = connectFrom(from.c_str(), port);
    return fd >= 0 ? sendAndReadToEnd(fd, "GET " + target + " HTTP/1.0\r\n\r\n") : "";
}

// The search goes on behind the inserted text, so a replacement that contains the marker itself is
// not expanded again. The marker must not be empty: it would be found at each position and the
// loop would not end.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Holds what one test needs: the lighttpd process, its database and the ports behind announced
// servers. startLobby also points the lobby client's globals at this server, so announceServer,
// withdrawServer and fetchServerList talk to it without arguments. A test must call startLobby
// before any of them.
class LobbyWebServer : public ScratchDirectory {
protected:
    // Starts lighttpd with the lobby as CGI or FastCGI on SQLite or PostgreSQL;
    // false (the test skipped) when there is no PostgreSQL to be had.
    bool startLobby(bool fastCgi, bool postgres) {
        // Recorded before anything can fail, because TearDown decides by it, together with a
        // non-empty database, whether there is one to drop.
        postgresDatabase = postgres;
        if (postgres) {
            std::string why;
            database = freshPostgresDatabase(why);
            if (database.empty()) {
                skipReason = why;
                return false;
            }
        } else {
            database = (dir / "lobby.sqlite").string();
        }
        // The two configurations differ in how the program is run. The markers replaced below are
        // their only link to this run's port, directories and database.
        std::string config = readFile(KORVANE_SOURCE_DIR "/tools/lobby/" +
                                      std::string(fastCgi ? "lighttpd_fastcgi_test.conf" : "lighttpd_test.conf"));
        EXPECT_FALSE(config.empty());
        std::string script = LOBBY_SCRIPT;
        // The port is chosen before lighttpd starts, since the configuration must name it.
        port = freeLoopbackPort();
        replaceAll(config, "@PORT@", std::to_string(port));
        replaceAll(config, "@ROOT@", dir.string());
        // The configuration wants the directory of the program, so the text is cut at the last
        // slash: "/build/lobby/x.cgi" gives "/build/lobby".
        replaceAll(config, "@CGI_DIR@", script.substr(0, script.rfind('/')));
        replaceAll(config, "@DB@", database);
        writeFile("lighttpd.conf", config);
        // With -D lighttpd stays in the foreground, so the process started here is the server
        // itself and stopping it in TearDown stops the serving. Its output goes to a file that is
        // shown if the port does not open.
        server = startProcess({"/usr/sbin/lighttpd", "-D", "-f", (dir / "lighttpd.conf").string()}, dir,
                              {"lighttpd.out", "lighttpd.out"});
        // Polls up to 100 times, 50 ms apart, so about five seconds at most, and goes on at the
        // first connection that succeeds. Requests sent earlier would be refused.
        for (int i = 0; i < 100 && !canConnect(port); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_TRUE(canConnect(port)) << readFile("lighttpd.out");
        // These are globals of the client and outlive a test in the same process, so each start
        // sets them again, publicPort included.
        snprintf(lobbyHost, sizeof lobbyHost, "127.0.0.1:%d", port);
        snprintf(lobbyPath, sizeof lobbyPath, "/~quillon/velmora/slsv.cgi");
        publicPort = 0;
        return true;
    }
    void TearDown() override {
        // The server goes first, so that it no longer uses the database or the scratch directory
        // when these are removed. This also runs after a skipped or failed test.
        stopGame(server);
        if (postgresDatabase && !database.empty()) dropPostgresDatabase(database);
        ScratchDirectory::TearDown();
    }
    // Index of the fetched entry whose name starts with prefix, or -1.
    int fetchAndFind(const std::string& prefix) {
        // Each call fetches anew, so the index it returns fits serverList only until the next
        // fetch. A prefix is compared because the listed name has the player counts behind it:
        // "Drain" finds "Drain (2/10)".
        fetchServerList();
        for (int i = 0; i < listCount; i++)
            if (std::string(serverList[i].name).rfind(prefix, 0) == 0) return i;
        return -1;
    }
    // Counts matches in the page that a fetch without arguments brings. A matching name adds true,
    // which counts as 1.
    int fetchAndCount(const std::string& prefix) {
        fetchServerList();
        int count = 0;
        for (int i = 0; i < listCount; i++) count += std::string(serverList[i].name).rfind(prefix, 0) == 0;
        return count;
    }
    // Changes the table behind the lobby's back, without a request that the lobby program would
    // notice.
    void runSql(const std::string& sql) { runLobbySql(database, postgresDatabase, sql); }
    int port = 0;
    bool postgresDatabase = false;
    std::string database;
    std::string skipReason;
    GameProcess server;
    // Ports that accept connections for announced servers, open until the fixture is destroyed. A
    // deque leaves existing elements where they are as it grows.
    std::deque<PortListener> listeners;
};

// Every test of this kind runs on each way a lobby is deployed.
class LobbyDeployments : public LobbyWebServer, public ::testing::WithParamInterface<std::string> {
protected:
    // The parameter's text selects the deployment: "FastCgiPostgreSQL" starts one FastCGI process
    // on PostgreSQL, "CgiSQLite" a CGI program on SQLite. "FastCgi" is looked for at the start
    // only. A skip here keeps the test body from running, but TearDown still follows.
    void SetUp() override {
        ScratchDirectory::SetUp();
        const std::string& kind = GetParam();
        if (!startLobby(kind.rfind("FastCgi", 0) == 0, kind.find("PostgreSQL") != std::string::npos))
            GTEST_SKIP() << skipReason;
    }
};

TEST_P(LobbyDeployments, AnnouncedHostIsFetchedUntilItWithdraws) {
    // The port must be open before the announcement, since the lobby refuses a new entry whose
    // port does not accept connections.
    listeners.emplace_back();
    ASSERT_TRUE(listeners.back().open("127.0.0.1"));
    snprintf(serverTitle, sizeof serverTitle, "E2E host");
    snprintf(serverPortText, sizeof serverPortText, "%d", listeners.back().port);
    // A copy, so that the comparisons below do not depend on the client's shared buffer staying
    // unchanged.
    std::string portText = serverPortText;
    maxPlayers = 10;
    connectedPlayers = 4;
    ASSERT_TRUE(announceServer());
    int found = fetchAndFind("E2E host");
    ASSERT_GE(found, 0);
    EXPECT_STREQ(serverList[found].address, "127.0.0.1");
    EXPECT_EQ(std::string(serverList[found].port), portText);
    // The counts in the name come from the two globals set above: 4 connected of 10 gives "
    // (4/10)".
    EXPECT_STREQ(serverList[found].name, "E2E host (4/10)");
    EXPECT_STREQ(networkDialog.message, "WELCOME TO THE KORVANE LOBBY");
    EXPECT_EQ(fetchCountdown.load(), 5);
    // The client leaves the list as text in list.dat in the test's directory, one line for a
    // server: address, port and name, joined by "&".
    EXPECT_NE(readFile("list.dat").find("127.0.0.1&" + portText + "&E2E host (4/10)\n"), std::string::npos);
    withdrawServer();
    // An empty list gives -1 as well, so the welcome text is checked beside it.
    EXPECT_EQ(fetchAndFind("E2E host"), -1);
    EXPECT_STREQ(networkDialog.message, "WELCOME TO THE KORVANE LOBBY");
}

TEST_P(LobbyDeployments, AnEntryNobodyListensBehindIsNotListed) {
    int closed = freeLoopbackPort();
    // The query is name, port, players and maximum, joined by "&", with the name percent-encoded.
    // It is sent by hand so that the HTTP status can be seen, which the client's calls do not show
    // here.
    std::string answer = httpGet(port, std::string(lobbyPath) + "?%4e%6f%62%6f%64%79&" + std::to_string(closed) + "&0&8");
    // The first 12 characters are the protocol and the status code; the reason text after them is
    // left out of the comparison.
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.0 403") << answer;
    EXPECT_EQ(fetchAndFind("Nobody"), -1);
    EXPECT_STREQ(networkDialog.message, "WELCOME TO THE KORVANE LOBBY");
}

TEST_P(LobbyDeployments, TheListHoldsFiftyWithRoomFirst) {
    // Five machines of twelve servers, announced over HTTP from their addresses.
    for (int a = 1; a <= 5; a++)
        for (int s = 0; s < 12; s++) {
            std::string address = "127.0.2." + std::to_string(a);
            // Each of the 60 servers needs its own open port at its machine's address, because
            // that is where the lobby checks it.
            listeners.emplace_back();
            ASSERT_TRUE(listeners.back().open(address.c_str()));
            // Servers 0, 3, 6 and 9 of each machine are full. That makes 5 x 8 = 40 with room and
            // 5 x 4 = 20 full.
            std::string players = std::to_string(s % 3 == 0 ? 12 : s % 12);
            std::string answer = httpGet(port,
                                         std::string(lobbyPath) + "?%4d&" + std::to_string(listeners.back().port) +
                                             "&" + players + "&12",
                                         address);
            ASSERT_EQ(answer.substr(0, 12), "HTTP/1.0 200") << answer;
        }
    fetchServerList();
    // A page takes 50 of the 60: the 40 with room at indexes 0 to 39, then 10 full ones. Both
    // sides of the comparison below are booleans, so a full server too early fails as much as one
    // with room too late.
    ASSERT_EQ(listCount, 50);
    for (int i = 0; i < listCount; i++)
        EXPECT_EQ(std::string(serverList[i].name) == "M (12/12)", i >= 40) << i << ": " << serverList[i].name;
    // The other four of the first five must differ in address from the first, so one machine
    // cannot fill the top of the list.
    for (int i = 1; i < 5; i++) EXPECT_STRNE(serverList[i].address, serverList[0].address);
    // Page 1 is the second page and holds the remaining 60 - 50 = 10, all of them full.
    fetchServerList(1);
    EXPECT_EQ(listCount, 10);
    for (int i = 0; i < listCount; i++) EXPECT_STREQ(serverList[i].name, "M (12/12)");
}

// Six dedicated hosts of one machine, one of them behind a port mapping.
TEST_P(LobbyDeployments, SixHostsOfOneAddressAreListedAndOnesShutdownRemovesOnlyItself) {
    std::vector<GameProcess> hosts;
    // A check that ends the test early leaves no host running behind it.
    struct StopsLeftHosts {
        // A reference, so hosts added to the vector later are stopped too. The guard is declared
        // after the vector and therefore destroyed before it, while the processes are still known.
        std::vector<GameProcess>& hosts;
        ~StopsLeftHosts() {
            for (GameProcess& host : hosts) stopGame(host);
        }
    } stopsLeftHosts{hosts};
    std::vector<std::string> ports;
    // This listener plays the outer end of the port mapping. Host 5 listens on its own game port
    // but announces this one, and the lobby's check must find something accepting there.
    listeners.emplace_back();
    ASSERT_TRUE(listeners.back().open("127.0.0.1"));  // where the mapped port is reached
    std::string mapped = std::to_string(listeners.back().port);
    for (int i = 0; i < 6; i++) {
        int gamePort = freeShortPort();
        ASSERT_GT(gamePort, 0);
        std::vector<std::string> args = {KORVANE_PROGRAM, "--dedicated", "--public", "--lobby",
                                         lobbyHost + std::string(lobbyPath), "--port", std::to_string(gamePort),
                                         "--server-name", "Six " + std::to_string(i)};
        if (i == 5) {
            args.push_back("--public-port");
            args.push_back(mapped);
        }
        std::string log = (dir / ("host" + std::to_string(i) + ".out")).string();
        hosts.push_back(startProcess(args, KORVANE_RUN_DIR, {log, log}));
        // The port expected in the list: for host 5 the mapped one, for the others the port they
        // listen on.
        ports.push_back(i == 5 ? mapped : std::to_string(gamePort));
    }
    int listed = 0;
    // The hosts start and announce themselves in their own time, so the list is polled for up to
    // 100 rounds of 200 ms, about 20 seconds, until all six are there.
    for (int i = 0; i < 100 && listed < 6; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        listed = fetchAndCount("Six ");
    }
    ASSERT_EQ(listed, 6) << readFile((dir / "host0.out").string());
    for (int i = 0; i < 6; i++) {
        int found = fetchAndFind("Six " + std::to_string(i));
        ASSERT_GE(found, 0) << i;
        EXPECT_STREQ(serverList[found].address, "127.0.0.1");
        // For host 5 this shows that the public port is listed and not the one given with --port.
        EXPECT_EQ(std::string(serverList[found].port), ports[i]);
        EXPECT_EQ(std::string(serverList[found].name), "Six " + std::to_string(i) + " (0/10)");
    }
    // Ended by the signal, not killed after the time-out.
    ASSERT_NE(stopGame(hosts[2]), -1);
    // There is no polling here: a host must have withdrawn its entry by the time its process has
    // ended. The count then falls from 6 to 5, and to 4 after host 5, whose entry stands under the
    // mapped port.
    EXPECT_EQ(fetchAndFind("Six 2"), -1);
    EXPECT_EQ(fetchAndCount("Six "), 5);
    ASSERT_NE(stopGame(hosts[5]), -1);
    EXPECT_EQ(fetchAndFind("Six 5"), -1);
    EXPECT_EQ(fetchAndCount("Six "), 4);
    // Hosts without a process id are passed over. Each of the rest must end by itself and take its
    // entry along, which leaves none.
    for (GameProcess& host : hosts) {
        if (host.pid > 0) {
            EXPECT_NE(stopGame(host), -1);
        }
    }
    EXPECT_EQ(fetchAndCount("Six "), 0);
}

TEST_P(LobbyDeployments, RequestItDoesNotUnderstandGets400) {
    // Shows that the status the lobby program chooses reaches the client through the web server as
    // a real HTTP status.
    std::string answer = httpGet(port, std::string(lobbyPath) + "?bogus");
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.0 400") << answer;
}

// These texts name the tests and also steer SetUp, which looks for "FastCgi" and "PostgreSQL" in
// them. A renamed value can change what is started. Test names allow only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Lobby, LobbyDeployments,
                         ::testing::Values("CgiSQLite", "FastCgiSQLite", "FastCgiPostgreSQL"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// A draining host leaves the list at once, while its match plays on.
TEST_F(LobbyWebServer, ADrainingHostLeavesTheListAndEndsAfterItsMatch) {
    // SQLite needs no database server, so this start has no reason to skip.
    ASSERT_TRUE(startLobby(false, false));
    int gamePort = freeShortPort();
    ASSERT_GT(gamePort, 0);
    std::string log = (dir / "drain.out").string();
    GameProcess host = startProcess({KORVANE_PROGRAM, "--dedicated", "--public", "--lobby", lobbyHost + std::string(lobbyPath),
                                     "--port", std::to_string(gamePort), "--server-name", "Drain", "--bots", "2",
                                     "--mission", "0", "--time-limit", "120"},
                                    KORVANE_RUN_DIR, {log, log});
    int found = -1;
    for (int i = 0; i < 100 && found < 0; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        found = fetchAndFind("Drain");
    }
    ASSERT_GE(found, 0) << readFile(log);
    // The command must not be typed before a match has begun, or there would be no match for
    // "after-match" to wait for.
    ASSERT_TRUE(waitForOutput(host, "START - ")) << readFile(log);
    typeLine(host, "quit after-match");
    // The entry may take up to 50 rounds of 100 ms to go. The process must still be running after
    // that, which tells draining from plain quitting.
    for (int i = 0; i < 50 && found >= 0; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        found = fetchAndFind("Drain");
    }
    EXPECT_EQ(found, -1) << readFile(log);
    EXPECT_FALSE(hasEnded(host)) << readFile(log);
    // Nothing brings it back while the match goes on.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(fetchAndFind("Drain"), -1);
    // Ending the match is what the draining host waits for, so it must now exit by itself, with
    // status 0, within ten seconds.
    typeLine(host, "endmatch");
    EXPECT_EQ(waitForExit(host, 10000), 0) << readFile(log);
}

TEST_F(LobbyWebServer, FastCgiListIsQueriedAtMostOnceASecond) {
    ASSERT_TRUE(startLobby(true, false));
    // This fetch makes the FastCGI process read the table, so its one-second span begins before
    // the time noted below.
    fetchServerList();
    auto fetched = std::chrono::steady_clock::now();
    // Another lobby machine's entry, written straight into the shared table.
    runSql("INSERT INTO lobby_servers VALUES ('127.0.0.1', 1, 'Other', 0, 8, " +
           std::to_string((long long)time(nullptr)) + ")");
    int early = fetchAndFind("Other");
    // Measured after the early fetch has returned. If a slow machine used up 900 ms or more, the
    // list may rightly have been read again, and the early result is then not judged.
    bool withinTheSecond = std::chrono::steady_clock::now() - fetched < std::chrono::milliseconds(900);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // After a further 1100 ms the second is surely over, so the new row must appear.
    EXPECT_GE(fetchAndFind("Other"), 0);
    if (withinTheSecond) {
        EXPECT_EQ(early, -1) << "the list was queried again within a second";
    }
}

TEST_F(LobbyWebServer, BrowserPageShowsTheServersEscaped) {
    ASSERT_TRUE(startLobby(false, false));
    const char* chromium = "/usr/bin/chromium";
    if (access(chromium, X_OK) != 0) {
        GTEST_SKIP() << "chromium is not installed (scripts/packages.txt)";
    }
    listeners.emplace_back();
    ASSERT_TRUE(listeners.back().open("127.0.0.1"));
    // The name holds a tag and an ampersand, percent-encoded so that its "&" is not taken for a
    // separator between fields.
    std::string answer = httpGet(port, std::string(lobbyPath) + "?%3ci%3eTom%20%26%20Jerry%3c%2fi%3e&" +
                                           std::to_string(listeners.back().port) + "&3&12");
    ASSERT_EQ(answer.substr(0, 12), "HTTP/1.0 200") << answer;
    // The timeout program ends a browser that hangs after 60 seconds. Its profile and HOME lie in
    // the scratch directory, so no user's settings are read or changed.
    std::vector<std::string> argv = {"/usr/bin/timeout", "60", chromium, "--headless", "--disable-gpu",
                                     "--no-first-run", "--disable-background-networking",
                                     "--user-data-dir=" + (dir / "chromium").string()};
    // Chromium refuses to start as root with its sandbox on.
    if (geteuid() == 0) argv.push_back("--no-sandbox");
    argv.push_back("--dump-dom");
    argv.push_back("http://127.0.0.1:" + std::to_string(port) + lobbyPath);
    std::string dom = runCapture(argv, {"HOME=" + dir.string()});
    EXPECT_NE(dom.find("Korvane public servers"), std::string::npos) << dom;
    // The dumped page is the browser's own view of the parsed document. Escaped text comes back as
    // escaped text, while a tag that got through would have become an element and show as "<i>" in
    // the last check.
    EXPECT_NE(dom.find("&lt;i&gt;Tom &amp; Jerry&lt;/i&gt;"), std::string::npos) << dom;
    EXPECT_NE(dom.find("3/12"), std::string::npos) << dom;
    EXPECT_NE(dom.find("127.0.0.1"), std::string::npos) << dom;
    EXPECT_EQ(dom.find("<i>"), std::string::npos) << dom;
}

}  // namespace
