/*
 * Runs the lobby client against a canned HTTP server on loopback and checks both directions: the
 * exact request bytes sent, and the message, countdown, server list and list.dat that come of the
 * answer. A test gives the server its answers and starts it, copies its host and port into
 * lobbyHost, calls the client, then joins the server before reading the recorded requests. The
 * client keeps its state in globals such as networkDialog, listCount and lobbyPath, so the fixture
 * resets them before each test. The fetch button and the announcer work beside the test thread,
 * hence dialogLock and the polling loops. The address, encoding and line reader tests need no
 * server.
 */
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/network_settings.h"
#include "common/game_state.h"
#include "lobby/lobby_client.h"
#include "lobby/lobby_connection.h"
#include "lobby/network_dialog.h"
#include "net/host_state.h"
#include "tests/lobby/lobby_test_support.h"

namespace {

// The request bytes of the lobby at lobbyHost "127.0.0.1:port".
std::string lobbyRequest(const std::string& query, int port) {
    // The path must match the one SetUp puts in lobbyPath. The query is appended as it stands, so
    // callers pass the "?" themselves, and "" gives the plain path.
    return "GET /~quillon/velmora/slsv.cgi" + query + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\n\r\n";
}

std::string okHeaders() { return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n"; }

std::string servers(int count) {
    std::string body;
    for (int i = 0; i < count; i++)
        body += "10.0.0." + std::to_string(i + 1) + "&" + std::to_string(2000 + i) + "&host " +
                std::to_string(i + 1) + "\n";
    return body;
}

class LobbyClient : public ScratchDirectory {
protected:
    void SetUp() override {
        ScratchDirectory::SetUp();
        // The button's countdown changes the dialog while a test polls it, so the dialog is
        // cleared under its lock.
        std::lock_guard<std::mutex> hold(dialogLock);
        memset(&networkDialog, 0, sizeof networkDialog);
        listCount = 0;
        fetchCountdown = 0;
        announceOn = 0;
        // The announcer holds back until this is NetUp; a value left by an earlier test would let
        // it send at once.
        seenNetState = 0;
        publicPort = 0;
        // Some tests change the path through setLobbyAddress; lobbyRequest counts on this one.
        snprintf(lobbyPath, sizeof lobbyPath, "/~quillon/velmora/slsv.cgi");
    }
    // The server starts first because its port is known only then, and lobbyHost needs that port.
    // The join comes last so that lobby.requests is complete when the test reads it.
    void fetchFrom(const std::string& response) {
        lobby.start({response});
        snprintf(lobbyHost, sizeof lobbyHost, "%s", lobby.hostSetting().c_str());
        fetchServerList();
        lobby.join();
    }
    CannedHttpServer lobby;
};

// One answer and what the client makes of it. The count is checked twice: against listCount and
// against the number of lines in list.dat.
struct FetchCase {
    const char* what;
    std::string response;
    const char* message;
    int32_t countdown;
    int32_t count;
};

class FetchResponses : public LobbyClient, public ::testing::WithParamInterface<FetchCase> {};

TEST_P(FetchResponses, FillMessageCountdownAndList) {
    const FetchCase& c = GetParam();
    fetchFrom(c.response);
    ASSERT_EQ(lobby.requests.size(), 1u);
    EXPECT_EQ(lobby.requests[0], lobbyRequest("", lobby.port));
    // "{lobby}" stands for the lobby's host and port, which the test picks.
    std::string message = c.message;
    // 7 is the length of "{lobby}".
    if (size_t at = message.find("{lobby}"); at != std::string::npos) message.replace(at, 7, lobby.hostSetting());
    EXPECT_EQ(std::string(networkDialog.message), message);
    EXPECT_EQ(fetchCountdown.load(), c.countdown);
    EXPECT_EQ(listCount, c.count);
    // list.dat holds what was received, nothing after a failure.
    std::string saved = readFile("list.dat");
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), c.count);
}

INSTANTIATE_TEST_SUITE_P(
    Lobby, FetchResponses,
    ::testing::Values(
        FetchCase{"not found", "HTTP/1.1 404 Not Found\r\n\r\nWELCOME\n30\n" + servers(3),
                  "server list: {lobby} answered HTTP/1.1 404 Not Found", 20, 0},
        FetchCase{"server error", "HTTP/1.0 503 Busy\r\nX: y\r\n\r\n", "server list: {lobby} answered HTTP/1.0 503 Busy",
                  20, 0},
        FetchCase{"three servers", okHeaders() + "WELCOME\n30\n" + servers(3), "WELCOME", 30, 3},
        FetchCase{"fifty-one servers", okHeaders() + "FULL\n5\n" + servers(51), "FULL", 5, 50},
        FetchCase{"malformed line ends the list",
                  okHeaders() + "M\n7\n" + servers(1) + "1.1.1.1&99\n" + servers(2), "M", 7, 1},
        FetchCase{"carriage returns in the body", okHeaders() + "CR\r\n4\r\n1.2.3.4&5&n\r\n", "CR", 4, 1},
        FetchCase{"error status in a header line",
                  "HTTP/1.1 200 OK\r\nX-Upstream: HTTP/1.1 502 Bad Gateway\r\n\r\nM\n7\n" + servers(2),
                  "server list: {lobby} answered X-Upstream: HTTP/1.1 502 Bad Gateway", 20, 0},
        FetchCase{"client error in a header line",
                  "HTTP/1.0 200 OK\r\nVia: HTTP/1.0 404 gone\r\n\r\nM\n7\n" + servers(2),
                  "server list: {lobby} answered Via: HTTP/1.0 404 gone", 20, 0},
        FetchCase{"not an HTTP answer", "hello\r\n\r\nM\n7\n" + servers(2),
                  "server list: {lobby} gave no HTTP answer (hello)", 20, 0},
        FetchCase{"closed before the body", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n",
                  "server list: {lobby} closed before sending the list", 20, 0}),
    [](const ::testing::TestParamInfo<FetchCase>& info) {
        // The test framework takes only letters, digits and underscores in these names, so
        // "fifty-one servers" becomes "fifty_one_servers". Names must stay unique within the suite
        // after this change.
        std::string name = info.param.what;
        for (char& ch : name)
            if (!isalnum((unsigned char)ch)) ch = '_';
        return name;
    });

// Only the first two "&" separate fields; the rest of the line is the name, so an "&" in it
// survives. The saved file has the same lines without the message and the seconds, and no
// list.dat.tmp stays beside it.
TEST_F(LobbyClient, ServerLinesFillEntriesInOrder) {
    fetchFrom(okHeaders() + "HI\n30\n" + "192.168.1.5&1092&Alice's game & more\n" + servers(2));
    ASSERT_EQ(listCount, 3);
    EXPECT_STREQ(serverList[0].address, "192.168.1.5");
    EXPECT_STREQ(serverList[0].port, "1092");
    EXPECT_STREQ(serverList[0].name, "Alice's game & more");
    EXPECT_STREQ(serverList[2].name, "host 2");
    EXPECT_EQ(readFile("list.dat"),
              "192.168.1.5&1092&Alice's game & more\n10.0.0.1&2000&host 1\n10.0.0.2&2001&host 2\n");
    EXPECT_FALSE(std::filesystem::exists("list.dat.tmp"));
}

TEST_F(LobbyClient, FiftyOneServersKeepTheFirstFifty) {
    fetchFrom(okHeaders() + "HI\n30\n" + servers(51));
    ASSERT_EQ(listCount, 50);
    // Index 49 is the fiftieth entry, and addresses count from 1.
    EXPECT_STREQ(serverList[49].address, "10.0.0.50");
    EXPECT_EQ(readFile("list.dat").find("10.0.0.51&"), std::string::npos);
    loadListFile();
    EXPECT_EQ(listCount, 50);
}

// Starts the server by hand because fetchFrom asks without a page number, which sends no query at
// all.
TEST_F(LobbyClient, ALaterPageIsAskedForByNumber) {
    lobby.start({okHeaders() + "HI\n30\n" + servers(2)});
    snprintf(lobbyHost, sizeof lobbyHost, "%s", lobby.hostSetting().c_str());
    fetchServerList(3);
    lobby.join();
    ASSERT_EQ(lobby.requests.size(), 1u);
    EXPECT_EQ(lobby.requests[0], lobbyRequest("?page&3", lobby.port));
    EXPECT_EQ(listCount, 2);
}

// The header line is given without its line end; servers is the expected listServers, where -1
// means that no usable count came.
struct ServersHeader {
    const char* what;
    const char* line;  // "" for none
    int32_t servers;
};

class ServersHeaders : public LobbyClient, public ::testing::WithParamInterface<ServersHeader> {};

// How many servers the whole list holds, when the lobby says it; a value
// that is no count is as good as none.
TEST_P(ServersHeaders, SayHowManyServersAllThePagesHold) {
    const ServersHeader& k = GetParam();
    // 77 is no expected result, so a fetch that left the field untouched would fail in each case,
    // the one without a header included.
    networkDialog.listServers = 77;
    // No line end is added for an empty line: it would close the headers early and push the real
    // blank line into the body.
    std::string line = k.line[0] ? std::string(k.line) + "\r\n" : "";
    fetchFrom("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n" + line + "\r\nHI\n30\n" + servers(2));
    // The list holds this page's two servers whatever total the header names.
    EXPECT_EQ(listCount, 2);
    EXPECT_EQ(networkDialog.listServers, k.servers);
}

// The header name matches in either case but must match whole, so "-Old" does not count. Spaces
// and tabs around the value are dropped, and what remains must be digits that fit: "12a", "-3" and
// the twenty nines all give -1.
INSTANTIATE_TEST_SUITE_P(
    Lobby, ServersHeaders,
    ::testing::Values(ServersHeader{"None", "", -1}, ServersHeader{"Count", "X-Korvane-Servers: 120", 120},
                      ServersHeader{"AnyCaseNoBlank", "x-korvane-servers:0", 0},
                      ServersHeader{"BlanksAround", "X-Korvane-Servers: \t 51 ", 51},
                      ServersHeader{"NotANumber", "X-Korvane-Servers: many", -1},
                      ServersHeader{"Negative", "X-Korvane-Servers: -3", -1},
                      ServersHeader{"TrailingText", "X-Korvane-Servers: 12a", -1},
                      ServersHeader{"Huge", "X-Korvane-Servers: 99999999999999999999", -1},
                      ServersHeader{"AnotherName", "X-Korvane-Servers-Old: 5", -1}),
    [](const ::testing::TestParamInfo<ServersHeader>& i) { return std::string(i.param.what); });

// The setting is split at the first slash: host and port go to lobbyHost, the rest with its slash
// to lobbyPath.
TEST_F(LobbyClient, TheLobbysPathIsASetting) {
    lobby.start({okHeaders() + "HI\n30\n" + servers(1)});
    ASSERT_TRUE(setLobbyAddress((lobby.hostSetting() + "/games/korvane/list.cgi").c_str()));
    EXPECT_EQ(std::string(lobbyHost), lobby.hostSetting());
    fetchServerList();
    lobby.join();
    ASSERT_EQ(lobby.requests.size(), 1u);
    EXPECT_EQ(lobby.requests[0], "GET /games/korvane/list.cgi HTTP/1.0\r\nHost: " + lobby.hostSetting() + "\r\n\r\n");
    EXPECT_EQ(listCount, 1);
}

// The literal's brackets go in the Host header, as HTTP writes an IPv6 host.
TEST_F(LobbyClient, ABracketedIpv6LobbyIsAskedOverIpv6) {
    // Binds a socket to ::1 with port 0, which lets the system pick a port. Where that fails the
    // test is skipped, since the machine has no IPv6 loopback to ask.
    int probe = socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    bool usable = probe >= 0 && bind(probe, (sockaddr*)&a, sizeof a) == 0;
    if (probe >= 0) close(probe);
    if (!usable) GTEST_SKIP() << "::1 is not available on this machine";
    // Must be set before start, which opens the server.
    lobby.ipv6 = true;
    lobby.start({okHeaders() + "SIX\n30\n" + servers(2)});
    ASSERT_TRUE(setLobbyAddress(("[::1]:" + std::to_string(lobby.port) + "/v6/slsv.cgi").c_str()));
    fetchServerList(1);
    lobby.join();
    ASSERT_EQ(lobby.requests.size(), 1u);
    EXPECT_EQ(lobby.requests[0],
              "GET /v6/slsv.cgi?page&1 HTTP/1.0\r\nHost: [::1]:" + std::to_string(lobby.port) + "\r\n\r\n");
    EXPECT_STREQ(networkDialog.message, "SIX");
    EXPECT_EQ(listCount, 2);
}

// An address without a path keeps the old path, and a refused one leaves both settings as they
// were. An IPv6 literal needs brackets, closed and not empty, and brackets take nothing else, so
// "[host.example]" fails. After them may come a colon with a port: "[::1]:" has no digits, "80x"
// has a letter and "1234567" is too long.
TEST(LobbyAddress, HostPortAndPathAreSplit) {
    struct {
        const char* text;
        bool ok;
        const char* host;
        const char* path;
    } cases[] = {
        {"lobby.example.org", true, "lobby.example.org", "/old/path.cgi"},
        {"lobby.example.org:8080/k/slsv.cgi", true, "lobby.example.org:8080", "/k/slsv.cgi"},
        {"10.1.2.3/x", true, "10.1.2.3", "/x"},
        {"/only/a/path", false, "before", "/old/path.cgi"},
        {"host/with space", false, "before", "/old/path.cgi"},
        {"host/with?query", false, "before", "/old/path.cgi"},
        {"", false, "before", "/old/path.cgi"},
        {"[::1]:8080/path", true, "[::1]:8080", "/path"},
        {"[::1]", true, "[::1]", "/old/path.cgi"},
        {"[2001:db8::7]:1/x", true, "[2001:db8::7]:1", "/x"},
        {"[::ffff:10.0.0.1]", true, "[::ffff:10.0.0.1]", "/old/path.cgi"},
        {"[::1", false, "before", "/old/path.cgi"},
        {"[::1/x", false, "before", "/old/path.cgi"},
        {"[]:80", false, "before", "/old/path.cgi"},
        {"[::1]8080", false, "before", "/old/path.cgi"},
        {"[::1]:", false, "before", "/old/path.cgi"},
        {"[::1]:80x", false, "before", "/old/path.cgi"},
        {"[::1]:1234567", false, "before", "/old/path.cgi"},
        {"[host.example]", false, "before", "/old/path.cgi"},
        {"::1", false, "before", "/old/path.cgi"},
        {"2001:db8::7:80/x", false, "before", "/old/path.cgi"},
    };
    for (const auto& c : cases) {
        // Both settings are put back for each case, so a refused address can be seen to change
        // neither.
        snprintf(lobbyHost, sizeof lobbyHost, "before");
        snprintf(lobbyPath, sizeof lobbyPath, "/old/path.cgi");
        EXPECT_EQ(setLobbyAddress(c.text), c.ok) << c.text;
        EXPECT_STREQ(lobbyHost, c.host) << c.text;
        EXPECT_STREQ(lobbyPath, c.path) << c.text;
    }
    std::string tooLong = "h/" + std::string(200, 'p');
    EXPECT_FALSE(setLobbyAddress(tooLong.c_str()));
    // This test has no fixture, so it restores the path itself.
    snprintf(lobbyPath, sizeof lobbyPath, "/~quillon/velmora/slsv.cgi");
}

// Nothing listens on the chosen port, so the connection is refused. The wait is the same 20
// seconds as after a bad answer.
TEST_F(LobbyClient, UnreachableLobbyShowsErrorAndWaits) {
    int port = freeLoopbackPort();
    snprintf(lobbyHost, sizeof lobbyHost, "127.0.0.1:%d", port);
    fetchServerList();
    EXPECT_EQ(std::string(networkDialog.message),
              "server list: cannot reach 127.0.0.1:" + std::to_string(port) + " (connection refused)");
    EXPECT_EQ(fetchCountdown.load(), 20);
    EXPECT_EQ(listCount, 0);
}

TEST_F(LobbyClient, FetchButtonCountsDownFromTheLobbysSeconds) {
    // The fetched server is asked how it stands: on loopback, where nothing listens.
    lobby.start({okHeaders() + "HI\n2\n127.0.0.1&" + std::to_string(freeLoopbackPort()) + "&host 1\n"});
    snprintf(lobbyHost, sizeof lobbyHost, "%s", lobby.hostSetting().c_str());
    networkDialog.fetchEnabled = 1;
    pressGetServerList();
    EXPECT_EQ(networkDialog.fetchEnabled, 0);
    std::string seen;
    // At most 100 rounds of 50 ms, about five seconds, for a countdown of two. The lock is
    // released before each sleep so that the countdown can go on.
    for (int i = 0; i < 100; i++) {
        {
            std::lock_guard<std::mutex> hold(dialogLock);
            // A label is added only if its text is not yet contained in what was seen. "GET SERVER
            // LIST" is part of "GET SERVER LIST 2", so the plain label may never be added; it is
            // checked by itself after the loop.
            if (seen.find(networkDialog.fetchLabel) == std::string::npos)
                seen += std::string(networkDialog.fetchLabel) + "|";
            if (networkDialog.fetchEnabled) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(networkDialog.fetchEnabled, 1);
    EXPECT_NE(seen.find("GET SERVER LIST 1|"), std::string::npos) << seen;
    EXPECT_STREQ(networkDialog.fetchLabel, "GET SERVER LIST");
    // -1 marks a countdown that has run out.
    EXPECT_EQ(fetchCountdown.load(), -1);
    EXPECT_EQ(listCount, 1);
}

// Letters and digits are escaped too: "A" is byte 0x41 and becomes "%41". A character of two UTF-8
// bytes becomes two escapes.
TEST(LobbyEncoding, EveryByteBecomesLowerCaseHex) {
    char out[64];
    percentEncode("A (E/8)", out, sizeof out);
    EXPECT_STREQ(out, "%41%20%28%45%2f%38%29");
    percentEncode("\xc3\xa9&", out, sizeof out);
    EXPECT_STREQ(out, "%c3%a9%26");
    // Only whole escapes fit into a short buffer.
    percentEncode("ABC", out, 8);
    // Two escapes and the terminator take 7 of the 8 bytes; a third escape would need 10.
    EXPECT_STREQ(out, "%41%42");
}

// With publicPort 0 the port in serverPortText is announced; any other value here takes its place,
// so 27015 is sent instead of 1092.
struct AnnounceCase {
    int32_t players, maximum, publicPort;
    const char* query;
};

class Announcements : public LobbyClient, public ::testing::WithParamInterface<AnnounceCase> {};

// The title encoded, the port players reach, then how full the host is.
TEST_P(Announcements, SendTheEncodedTitlePortPlayersAndMaximum) {
    const AnnounceCase& c = GetParam();
    lobby.start({okHeaders() + "OK\n"});
    snprintf(lobbyHost, sizeof lobbyHost, "%s", lobby.hostSetting().c_str());
    snprintf(serverTitle, sizeof serverTitle, "A (E/8)");
    snprintf(serverPortText, sizeof serverPortText, "1092");
    maxPlayers = c.maximum;
    connectedPlayers = c.players;
    publicPort = c.publicPort;
    EXPECT_TRUE(announceServer());
    lobby.join();
    ASSERT_EQ(lobby.requests.size(), 1u);
    EXPECT_EQ(lobby.requests[0], lobbyRequest(c.query, lobby.port));
}

INSTANTIATE_TEST_SUITE_P(Lobby, Announcements,
                         ::testing::Values(AnnounceCase{0, 8, 0, "?%41%20%28%45%2f%38%29&1092&0&8"},
                                           AnnounceCase{12, 12, 0, "?%41%20%28%45%2f%38%29&1092&12&12"},
                                           AnnounceCase{3, 12, 27015, "?%41%20%28%45%2f%38%29&27015&3&12"}));

TEST_F(LobbyClient, AnnouncementToAnErrorPageIsNotAnswered) {
    lobby.start({"HTTP/1.1 500 Oops\r\n"});
    snprintf(lobbyHost, sizeof lobbyHost, "%s", lobby.hostSetting().c_str());
    EXPECT_FALSE(announceServer());
}

// The server has two answers ready: one for the announcement, one for the withdrawal.
TEST_F(LobbyClient, ShutdownWithdrawsAfterTheLastAnnouncement) {
    lobby.start({okHeaders() + "OK\n", okHeaders() + "OK\n"});
    snprintf(lobbyHost, sizeof lobbyHost, "%s", lobby.hostSetting().c_str());
    snprintf(serverTitle, sizeof serverTitle, "Mine & yours");
    maxPlayers = 12;
    connectedPlayers = 12;
    snprintf(serverPortText, sizeof serverPortText, "1092");
    startAnnouncer();
    EXPECT_EQ(announceOn, 1);
    // The first announcement waits until the host listens.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(lobby.requestCount.load(), 0);
    seenNetState = NetUp;
    // Waits up to two seconds for the announcement. Without this the removal could come first, and
    // two requests would not be certain.
    for (int i = 0; i < 100 && lobby.requestCount.load() == 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    removeFromLobby();
    EXPECT_EQ(announceOn, 0);
    lobby.join();
    ASSERT_EQ(lobby.requests.size(), 2u);
    char encoded[128];
    // The "&" of the title is sent as a space, which leaves three spaces in a row between the
    // words.
    percentEncode("Mine   yours", encoded, sizeof encoded);
    EXPECT_EQ(lobby.requests[0], lobbyRequest("?" + std::string(encoded) + "&1092&12&12", lobby.port));
    // Only this host's entry: its address may hold others.
    EXPECT_EQ(lobby.requests[1], lobbyRequest("?del&1092", lobby.port));
}

// announceOn is 0 from SetUp, so there is nothing to withdraw. The pause gives a stray request
// time to arrive.
TEST_F(LobbyClient, RemovalWithoutAnnouncementSendsNothing) {
    lobby.start({okHeaders()});
    snprintf(lobbyHost, sizeof lobbyHost, "%s", lobby.hostSetting().c_str());
    removeFromLobby();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(lobby.requests.empty());
}

// Unlike a fetched list, the file is read on past a bad line. The long line has its two separators
// but is skipped for its length. The blank line ends the list, so the entry after it is not loaded
// and two remain.
TEST_F(LobbyClient, ListFileSkipsLinesWithoutTwoSeparators) {
    std::string longLine(600, 'x');
    writeFile("list.dat", "1.2.3.4&1092&first\n"
                          "no separator\n"
                          "only&one\n" +
                              longLine + "&1&2\n" +
                              "5.6.7.8&2000&second & more\n"
                              "\n"
                              "9.9.9.9&1&after the blank line\n");
    loadListFile();
    ASSERT_EQ(listCount, 2);
    EXPECT_STREQ(serverList[0].name, "first");
    EXPECT_STREQ(serverList[1].address, "5.6.7.8");
    EXPECT_STREQ(serverList[1].name, "second & more");
}

TEST_F(LobbyClient, ListFileStopsAfterFiftyAndKeepsALastLineWithoutNewline) {
    writeFile("list.dat", servers(52));
    loadListFile();
    EXPECT_EQ(listCount, 50);
    // The second load replaces the fifty entries of the first instead of adding to them.
    writeFile("list.dat", "1.1.1.1&80&last");
    loadListFile();
    ASSERT_EQ(listCount, 1);
    EXPECT_STREQ(serverList[0].name, "last");
}

TEST_F(LobbyClient, MissingListFileGivesAnEmptyList) {
    // A count left from before must be cleared, not kept, when there is no file.
    listCount = 4;
    loadListFile();
    EXPECT_EQ(listCount, 0);
}

// lobbyReadLine returns the length without the line end, 0 for an empty line, and -1 when no whole
// line within the limit is there; -1 takes nothing from the buffer. Static storage keeps the
// connection's buffers off the stack.
TEST(LobbyConnectionLines, LineEndAndLengthLimit) {
    static LobbyConnection c;
    lobbyReset(c);
    const char bytes[] = "status\r\n\r\nbody one\nrest";
    memcpy(c.receiveBuffer, bytes, sizeof bytes - 1);
    // The literal's terminating zero is not part of the received data.
    c.receiveLength = sizeof bytes - 1;
    char line[16];
    EXPECT_EQ(lobbyReadLine(c, line, 5), -1);  // longer than allowed: stays
    EXPECT_EQ(lobbyReadLine(c, line, 15), 6);
    EXPECT_EQ(std::string(line, 6), "status");
    EXPECT_EQ(lobbyReadLine(c, line, 15), 0);
    EXPECT_EQ(lobbyReadLine(c, line, 15), -1);  // no CR LF left
    // "body one\nrest" is left. With the new line end the next read gives the 8 bytes of "body
    // one"; "rest" has no line end, so only the raw read takes its 4 bytes and empties the buffer.
    lobbySetLineEnd(c, "\n");
    EXPECT_EQ(lobbyReadLine(c, line, 15), 8);
    EXPECT_EQ(lobbyReadLine(c, line, 15), -1);
    EXPECT_EQ(lobbyReadRaw(c, line, 15), 4);
    EXPECT_EQ(c.receiveLength, 0);
    // One byte more than the buffer holds is refused whole. The refusal must rest on the length
    // alone, before any copying, because line has just 16 bytes.
    EXPECT_FALSE(lobbyQueue(c, line, lobbyBufferSize + 1));
    EXPECT_EQ(c.sendLength, 0);
}

}  // namespace
