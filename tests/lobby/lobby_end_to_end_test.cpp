// The lobby end to end: lighttpd runs our lobby script on loopback; the game's
// lobby client, a dedicated host and headless Chromium talk to it.
#include <fcntl.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/network_settings.h"
#include "lobby/lobby_client.h"
#include "lobby/network_dialog.h"
#include "net/host_state.h"
#include "tests/lobby/lobby_test_support.h"

namespace {

// Opens a connection and closes it at once, without sending a request; SetUp uses it to see
// whether the web server is listening yet.
bool canConnect(int port) {
    int fd = connectLoopback(port);
    if (fd >= 0) close(fd);
    return fd >= 0;
}

// A whole answer to one HTTP/1.0 request.
std::string httpGet(int port, const std::string& target) {
    int fd = connectLoopback(port);
    std::string answer;
    // If the connection fails the answer stays empty, and the callers' status checks then fail.
    if (fd >= 0) {
        std::string request = "GET " + target + " HTTP/1.0\r\n\r\n";
        // MSG_NOSIGNAL turns a connection closed by the peer into an error return; otherwise
        // SIGPIPE would end the test program.
        send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[4096];
        // Reads until the server closes the connection, which marks the end of an HTTP/1.0 answer,
        // or until an error.
        ssize_t n;
        while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, (size_t)n);
        close(fd);
    }
    return answer;
}

// Each test gets its own lighttpd, with its own port, configuration and database in the scratch
// directory. SetUp fills in the configuration template, starts the server and then points the
// lobby client at it.
class LobbyWebServer : public ScratchDirectory {
protected:
    void SetUp() override {
        ScratchDirectory::SetUp();
        std::string config = readFile(KORVANE_SOURCE_DIR "/tools/lobby/lighttpd_test.conf");
        ASSERT_FALSE(config.empty());
        std::string script = LOBBY_SCRIPT;
        port = freeLoopbackPort();
        replaceAll(config, "@PORT@", std::to_string(port));
        replaceAll(config, "@ROOT@", dir.string());
        // The configuration needs the script's directory, so the path is cut at its last slash.
        replaceAll(config, "@CGI_DIR@", script.substr(0, script.rfind('/')));
        replaceAll(config, "@DB@", (dir / "lobby.sqlite").string());
        writeFile("lighttpd.conf", config);
        // -D keeps lighttpd in the foreground. Without it the server would detach, and the process
        // held in server would no longer be the one to stop.
        server = startProcess({"/usr/sbin/lighttpd", "-D", "-f", (dir / "lighttpd.conf").string()}, dir,
                              {"lighttpd.out", "lighttpd.out"});
        // Waits up to about 5 s for the port to open; the assertion after it prints the server's
        // own output if it did not.
        for (int i = 0; i < 100 && !canConnect(port); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(canConnect(port)) << readFile("lighttpd.out");
        snprintf(lobbyHost, sizeof lobbyHost, "127.0.0.1:%d", port);
    }
    void TearDown() override {
        // The server stops before the base class cleans up, because its configuration and database
        // lie in the scratch directory. GoogleTest calls TearDown even if an assertion ended SetUp
        // early, so server may not have been started.
        stopGame(server);
        ScratchDirectory::TearDown();
    }
    static void replaceAll(std::string& text, const std::string& from, const std::string& to) {
        // The search goes on behind the inserted text, so a value that contains its own
        // placeholder cannot make the loop endless.
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
    // Index of the fetched entry whose name starts with prefix, or -1.
    int fetchAndFind(const std::string& prefix) {
        // Fetches anew on every call, so the result shows the lobby's present state and also
        // refreshes message, countdown and list.dat.
        fetchServerList();
        for (int i = 0; i < listCount; i++)
            if (std::string(serverList[i].name).rfind(prefix, 0) == 0) return i;
        return -1;
    }
    int port = 0;
    GameProcess server;
};

TEST_F(LobbyWebServer, AnnouncedHostIsFetchedUntilItWithdraws) {
    snprintf(serverTitle, sizeof serverTitle, "E2E host");
    snprintf(serverPortText, sizeof serverPortText, "1234");
    maxPlayers = 10;
    connectedPlayers = 4;
    ASSERT_TRUE(announceServer());
    int found = fetchAndFind("E2E host");
    ASSERT_GE(found, 0);
    EXPECT_STREQ(serverList[found].address, "127.0.0.1");
    EXPECT_STREQ(serverList[found].port, "1234");
    // The client adds the fill to the title, and 4 of 10 players gives H. This is why entries are
    // looked up by prefix.
    EXPECT_STREQ(serverList[found].name, "E2E host (H/10)");
    EXPECT_STREQ(networkDialog.message, "WELCOME TO THE KORVANE LOBBY");
    // The lobby is expected to ask for 5 s here; run directly in lobby_script_test.cpp it answers
    // 30.
    EXPECT_EQ(fetchCountdown.load(), 5);
    EXPECT_NE(readFile("list.dat").find("127.0.0.1&1234&E2E host (H/10)\n"), std::string::npos);
    withdrawServer();
    EXPECT_EQ(fetchAndFind("E2E host"), -1);
    EXPECT_STREQ(networkDialog.message, "WELCOME TO THE KORVANE LOBBY");
}

TEST_F(LobbyWebServer, RequestItDoesNotUnderstandGets400) {
    std::string answer = httpGet(port, std::string(lobbyScriptPath) + "?bogus");
    // The first 12 characters are the protocol and the status code. The script's own 400 has to
    // come through the web server as the real HTTP status.
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.0 400") << answer;
}

TEST_F(LobbyWebServer, BrowserPageShowsTheServersEscaped) {
    const char* chromium = "/usr/bin/chromium";
    if (access(chromium, X_OK) != 0) GTEST_SKIP() << "chromium is not installed (scripts/packages.txt)";
    std::string answer =
        httpGet(port, std::string(lobbyScriptPath) + "?%3ci%3eTom%20%26%20Jerry%3c%2fi%3e&1092");
    ASSERT_EQ(answer.substr(0, 12), "HTTP/1.0 200") << answer;
    // timeout ends a browser that hangs after 60 s, and the profile goes into the scratch
    // directory.
    std::vector<std::string> argv = {"/usr/bin/timeout", "60", chromium, "--headless", "--disable-gpu",
                                     "--no-first-run", "--disable-background-networking",
                                     "--user-data-dir=" + (dir / "chromium").string()};
    // Chromium refuses to start as root while its sandbox is on.
    if (geteuid() == 0) argv.push_back("--no-sandbox");
    argv.push_back("--dump-dom");
    argv.push_back("http://127.0.0.1:" + std::to_string(port) + lobbyScriptPath);
    std::string dom = runCapture(argv, {"HOME=" + dir.string()});
    EXPECT_NE(dom.find("Korvane public servers"), std::string::npos) << dom;
    // The dumped page is HTML again, so a name shown as text appears escaped. Had the browser read
    // it as markup, an <i> element would be found instead.
    EXPECT_NE(dom.find("&lt;i&gt;Tom &amp; Jerry&lt;/i&gt;"), std::string::npos) << dom;
    EXPECT_NE(dom.find("127.0.0.1"), std::string::npos) << dom;
    EXPECT_EQ(dom.find("<i>"), std::string::npos) << dom;
}

TEST_F(LobbyWebServer, DedicatedPublicHostAppearsAndLeaves) {
    // Game ports are typed with at most four digits.
    int gamePort = freeShortPort();
    ASSERT_GT(gamePort, 0);
    // The port makes the name distinct, so the prefix search finds this host.
    std::string name = "E2E dedicated " + std::to_string(gamePort);
    GameProcess host = startProcess({KORVANE_PROGRAM, "--dedicated", "--public", "--lobby", lobbyHost, "--port",
                                     std::to_string(gamePort), "--server-name", name},
                                    KORVANE_RUN_DIR, {(dir / "host.out").string(), (dir / "host.out").string()});
    int found = -1;
    // Up to 50 rounds with a 200 ms pause, at least 10 s in all, but given up as soon as the host
    // process has ended.
    for (int i = 0; i < 50 && found < 0; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (hasEnded(host)) break;
        found = fetchAndFind(name);
    }
    ASSERT_GE(found, 0) << "host output:\n" << readFile("host.out");
    EXPECT_STREQ(serverList[found].address, "127.0.0.1");
    EXPECT_EQ(std::string(serverList[found].port), std::to_string(gamePort));
    // Nobody has joined, so the fill letter is E.
    EXPECT_EQ(std::string(serverList[found].name), name + " (E/10)");
    // Ended by the signal, not killed after the time-out.
    ASSERT_NE(stopGame(host), -1);
    // The script keeps a silent entry for ten minutes, so its absence right after the stop shows
    // that the host withdrew it.
    EXPECT_EQ(fetchAndFind(name), -1) << "host output:\n" << readFile("host.out");
}

}  // namespace
