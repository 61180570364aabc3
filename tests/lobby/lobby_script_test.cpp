// The lobby CGI program run directly, as a web server runs it: request in the
// environment, answer on standard output, servers in a real SQLite file or a
// real PostgreSQL database, and real listening ports behind the announcements.

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/lobby/lobby_test_servers.h"
#include "tests/lobby/lobby_test_support.h"

namespace {

// Each request starts the program anew, so the database is all that lasts from one request to the
// next. The parameter chooses which kind of database; the tests themselves do not differ.
class LobbyScript : public ScratchDirectory, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        ScratchDirectory::SetUp();
        if (GetParam() == "PostgreSQL") {
            std::string why;
            // Each test gets a database of its own, which lets it check exact counts such as 7 or
            // 60 entries.
            database = freshPostgresDatabase(why);
            if (database.empty()) GTEST_SKIP() << why;
        } else {
            database = (dir / "lobby.sqlite").string();
        }
    }
    void TearDown() override {
        // After a skip the name is empty and nothing is dropped.
        if (GetParam() == "PostgreSQL" && !database.empty()) dropPostgresDatabase(database);
        ScratchDirectory::TearDown();
    }
    std::string request(const std::string& query, const std::string& address = "127.0.0.1",
                        const std::string& method = "GET", const std::string& accept = "") {
        // These are the variables by which CGI hands over a request. The lobby takes the server's
        // address from REMOTE_ADDR, so a test can speak for any machine by passing another
        // address.
        std::vector<std::string> environment = {"REQUEST_METHOD=" + method, "QUERY_STRING=" + query,
                                                "REMOTE_ADDR=" + address, "KORVANE_LOBBY_DB=" + database};
        // Left out unless asked for: without it the answer is the plain list, with "text/html" in
        // it the page for browsers.
        if (!accept.empty()) environment.push_back("HTTP_ACCEPT=" + accept);
        for (const std::string& e : settings) environment.push_back(e);
        return runCapture({LOBBY_SCRIPT}, environment);
    }
    // A port that accepts connections at address, as a game server's.
    int listenAt(const std::string& address) {
        // The newest listener is at the back and the first at the front. Tests use this order to
        // close the port behind a particular announcement.
        listeners.emplace_back();
        EXPECT_TRUE(listeners.back().open(address.c_str())) << address;
        return listeners.back().port;
    }
    // Announces a server listening at address; the lobby's answer.
    std::string announce(const std::string& address, const std::string& name, int players, int maximum,
                         int* port = nullptr) {
        // Opens the port first, then announces it from the same address, as a new entry needs both
        // to match. The name goes into the query as it is, so callers must percent-encode it. The
        // port is handed back for later updates or removals.
        int at = listenAt(address);
        if (port) *port = at;
        return request(name + "&" + std::to_string(at) + "&" + std::to_string(players) + "&" +
                           std::to_string(maximum),
                       address);
    }
    static std::string body(const std::string& answer) {
        // The blank line ends the headers. An answer without one gives "", so a check that looks
        // for text in the body fails.
        size_t at = answer.find("\r\n\r\n");
        return at == std::string::npos ? "" : answer.substr(at + 4);
    }
    // The server lines of a list answer.
    static std::vector<std::string> servers(const std::string& answer) {
        // The first two lines of a list are the welcome text and a number; servers follow. A list
        // with no more than these gives an empty vector.
        std::vector<std::string> lines = outputLines(body(answer));
        return lines.size() > 2 ? std::vector<std::string>(lines.begin() + 2, lines.end()) : std::vector<std::string>{};
    }
    // Without a line end the whole answer is returned, which then shows up in the failed
    // comparison.
    static std::string status(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }
    void runSql(const std::string& sql) { runLobbySql(database, GetParam() == "PostgreSQL", sql); }
    std::string database;
    // Extra environment entries for every request that follows in the test, until assigned again.
    std::vector<std::string> settings;
    std::deque<PortListener> listeners;
};

TEST_P(LobbyScript, AnnouncedServersAreListedWithTheRequestersAddress) {
    int first = 0;
    // The name itself ends in something like a player count, "(E/8)". It must stay as it is, with
    // the real count behind it: "A (E/8) (3/8)".
    EXPECT_EQ(status(announce("127.0.0.7", "%41%20%28%45%2f%38%29", 3, 8, &first)), "Status: 200 OK");
    // An older host: no fields, its name says how full it is.
    int second = listenAt("127.0.0.8");
    // The address comes in the IPv6 form of an IPv4 address and must be listed in plain IPv4 form.
    // Without player fields the name gets no count added.
    EXPECT_EQ(status(request("%42&" + std::to_string(second), "::ffff:127.0.0.8")), "Status: 200 OK");
    std::string list = body(request(""));
    EXPECT_EQ(list.substr(0, list.find('\n')), "WELCOME TO THE KORVANE LOBBY");
    EXPECT_NE(list.find("\n30\n"), std::string::npos);
    // The line end in front makes sure the match starts at the beginning of a line.
    EXPECT_NE(list.find("\n127.0.0.7&" + std::to_string(first) + "&A (E/8) (3/8)\n"), std::string::npos) << list;
    EXPECT_NE(list.find("\n127.0.0.8&" + std::to_string(second) + "&B\n"), std::string::npos) << list;
}

TEST_P(LobbyScript, AnnouncingAgainUpdatesTheOneEntryWithoutCheckingAgain) {
    int port = 0;
    announce("127.0.0.1", "%41", 1, 8, &port);
    // Only a new entry is checked: a busy host's port may be slow to accept.
    listeners.back().close();
    // Address and port identify the entry. The name and counts are replaced, so "A (1/8)" becomes
    // "C (7/8)" and there is still one line.
    EXPECT_EQ(status(request("%43&" + std::to_string(port) + "&7&8")), "Status: 200 OK");
    std::vector<std::string> lines = servers(request(""));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "127.0.0.1&" + std::to_string(port) + "&C (7/8)");
}

TEST_P(LobbyScript, AnEntryNobodyListensBehindIsNotListed) {
    int closed = freeLoopbackPort();
    std::string answer = request("%41&" + std::to_string(closed) + "&0&8");
    EXPECT_EQ(status(answer), "Status: 403 Forbidden");
    EXPECT_NE(body(answer).find("nothing accepts connections at 127.0.0.1 port " + std::to_string(closed)),
              std::string::npos)
        << answer;
    // The port is checked at the requester's address, not anywhere else.
    int elsewhere = listenAt("127.0.0.3");
    EXPECT_EQ(status(request("%42&" + std::to_string(elsewhere) + "&0&8", "127.0.0.4")), "Status: 403 Forbidden");
    // Neither refused announcement may have left an entry.
    EXPECT_TRUE(servers(request("")).empty()) << request("");
}

TEST_P(LobbyScript, SixServersOfOneAddressAreListedAndEachRemovalTakesItsOwn) {
    std::vector<int> ports(6);
    // ASSERT stops at the first failure, as the removals below need all six ports. The other
    // address gets one more server, which makes 7.
    for (int i = 0; i < 6; i++)
        ASSERT_EQ(status(announce("127.0.0.5", "%53" + std::to_string(i), 0, 10, &ports[i])), "Status: 200 OK");
    int other = 0;
    announce("127.0.0.6", "%4f", 0, 10, &other);
    EXPECT_EQ(servers(request("")).size(), 7u);

    // A removal names only the port; the address is the requester's. One of six goes and five are
    // left.
    EXPECT_EQ(status(request("del&" + std::to_string(ports[2]), "127.0.0.5")), "Status: 200 OK");
    std::string list = body(request(""));
    EXPECT_EQ(countOf(list, "\n127.0.0.5&"), 5) << list;
    EXPECT_EQ(list.find("&" + std::to_string(ports[2]) + "&"), std::string::npos) << list;
    // An older host's bare removal cannot tell which of five is its own.
    request("del", "127.0.0.5");
    EXPECT_EQ(countOf(body(request("")), "\n127.0.0.5&"), 5);
    // Another address's removal of a port it does not hold takes nothing.
    request("del&" + std::to_string(ports[0]), "127.0.0.6");
    EXPECT_EQ(countOf(body(request("")), "\n127.0.0.5&"), 5);
    // With one entry the bare removal is that entry's.
    request("del", "127.0.0.6");
    list = body(request(""));
    EXPECT_EQ(list.find("127.0.0.6&"), std::string::npos) << list;
    EXPECT_EQ(countOf(list, "\n127.0.0.5&"), 5) << list;
}

TEST_P(LobbyScript, OneAddressHoldsAtMostItsSettingOfEntries) {
    // Without a setting the limit is 16 entries, so 16 announcements pass and the next is refused.
    // Another address is still accepted, since each is counted for itself.
    for (int i = 0; i < 16; i++) ASSERT_EQ(status(announce("127.0.0.9", "%50", 0, 10)), "Status: 200 OK") << i;
    std::string refused = announce("127.0.0.9", "%51", 0, 10);
    EXPECT_EQ(status(refused), "Status: 403 Forbidden");
    EXPECT_NE(body(refused).find("holds 16 servers"), std::string::npos) << refused;
    EXPECT_EQ(status(announce("127.0.0.10", "%52", 0, 10)), "Status: 200 OK");
    std::string list = body(request(""));
    EXPECT_EQ(countOf(list, "\n127.0.0.9&"), 16) << list;
    EXPECT_EQ(countOf(list, "&Q"), 0) << list;

    // From here on each request runs with a limit of 2, on the same database. A fresh address is
    // used because the earlier one already holds 16.
    settings = {"KORVANE_LOBBY_PER_ADDRESS=2"};
    int kept = 0;
    ASSERT_EQ(status(announce("127.0.0.11", "%41", 0, 10, &kept)), "Status: 200 OK");
    ASSERT_EQ(status(announce("127.0.0.11", "%42", 0, 10)), "Status: 200 OK");
    EXPECT_EQ(status(announce("127.0.0.11", "%43", 0, 10)), "Status: 403 Forbidden");
    // An entry it holds is announced again at its limit.
    EXPECT_EQ(status(request("%44&" + std::to_string(kept) + "&1&10", "127.0.0.11")), "Status: 200 OK");
    EXPECT_NE(body(request("")).find("127.0.0.11&" + std::to_string(kept) + "&D (1/10)\n"), std::string::npos);
}

TEST_P(LobbyScript, EntriesNotAnnouncedWithinTwoPeriodsAreDropped) {
    int late = 0, recent = 0;
    announce("127.0.0.1", "%41", 0, 8, &late);
    announce("127.0.0.2", "%42", 0, 8, &recent);
    // The times are moved back in the table instead of waiting. 581 is past the limit and 570 is
    // within it, with some seconds to spare for the time the test itself takes.
    runSql("UPDATE lobby_servers SET seen = seen - 581 WHERE address = '127.0.0.1'");
    runSql("UPDATE lobby_servers SET seen = seen - 570 WHERE address = '127.0.0.2'");
    std::string answer = request("");
    std::vector<std::string> lines = servers(answer);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "127.0.0.2&" + std::to_string(recent) + "&B (0/8)");
    // The header must count what is listed, not rows that are out of date.
    EXPECT_NE(answer.find("\r\nX-Korvane-Servers: 1\r\n"), std::string::npos) << "a dropped entry is not counted";
    // A dropped entry is a new one: checked again, and gone for good when
    // nothing listens any more.
    listeners.front().close();
    EXPECT_EQ(status(request("%41&" + std::to_string(late) + "&0&8")), "Status: 403 Forbidden");
}

TEST_P(LobbyScript, APageHoldsFiftyWithRoomFirstSpreadOverAddresses) {
    // Five machines of twelve servers; every third one full.
    for (int a = 1; a <= 5; a++)
        for (int s = 0; s < 12; s++) {
            std::string address = "127.0.1." + std::to_string(a);
            // Servers 0, 3, 6 and 9 of each machine have 10 of 10 players. Of the others, 10 and
            // 11 come out as 0 and 1, so the busiest with room has 8. In all 40 have room and 20
            // are full.
            ASSERT_EQ(status(announce(address, "%53", s % 3 == 0 ? 10 : s % 10, 10)), "Status: 200 OK");
        }
    std::vector<std::string> first = servers(request(""));
    ASSERT_EQ(first.size(), 50u);
    for (int i = 0; i < 50; i++) {
        bool full = first[i].find(" (10/10)") != std::string::npos;
        // The first page takes the 40 with room and fills up with 10 of the full ones, so the
        // change must lie exactly at index 40.
        EXPECT_EQ(full, i >= 40) << i << ": " << first[i];
    }
    // Each machine's busiest before any machine's second.
    for (int i = 0; i < 5; i++) {
        for (int j = 0; j < i; j++)
            EXPECT_NE(first[i].substr(0, first[i].find('&')), first[j].substr(0, first[j].find('&'))) << i << " " << j;
        EXPECT_NE(first[i].find(" (8/10)"), std::string::npos) << first[i];
    }
    // Every page says how many servers all of them hold, past the last too.
    for (const char* page : {"", "page&1", "page&2"})
        EXPECT_NE(request(page).find("\r\nX-Korvane-Servers: 60\r\n"), std::string::npos) << page;
    std::vector<std::string> second = servers(request("page&1"));
    ASSERT_EQ(second.size(), 10u);
    for (const std::string& line : second) EXPECT_NE(line.find(" (10/10)"), std::string::npos) << line;
    // A server on both pages would mean another one is on neither. The ports make the lines of one
    // address differ, so comparing whole lines is enough.
    for (const std::string& line : second)
        EXPECT_EQ(std::find(first.begin(), first.end(), line), first.end()) << line;
    EXPECT_TRUE(servers(request("page&2")).empty());
    // Page 0 is the same as no page. Comparing the vectors also shows that the order stays the
    // same from one request to the next.
    EXPECT_EQ(servers(request("page&0")), first);
}

TEST_P(LobbyScript, NamesCannotBreakTheListOrThePage) {
    // "<b>x</b>" followed by a newline, a forged server line and quotes.
    int port = 0;
    announce("127.0.0.1", "%3cb%3ex%3c%2fb%3e%0a6.6.6.6%261%26evil%22%27", 2, 8, &port);
    std::string list = body(request(""));
    // The line end in the name has become a space, so the forged text cannot start a line of its
    // own.
    EXPECT_EQ(list.find("\n6.6.6.6"), std::string::npos) << list;
    // Ampersands in the name stay as they are in the plain list: the name is the last field, so a
    // reader can take all that follows the port.
    EXPECT_NE(list.find("127.0.0.1&" + std::to_string(port) + "&<b>x</b> 6.6.6.6&1&evil\"' (2/8)\n"),
              std::string::npos)
        << list;
    // The list is asked for again as a browser would, this time to be HTML, where the same name
    // needs other treatment.
    std::string page = request("", "127.0.0.9", "GET", "text/html,application/xhtml+xml");
    EXPECT_NE(page.find("Content-Type: text/html"), std::string::npos);
    // All five characters with a meaning in HTML are replaced: both angle brackets, the ampersand
    // and both kinds of quotes. The player counts stand in a cell of their own and are not part of
    // the name here.
    EXPECT_NE(page.find("&lt;b&gt;x&lt;/b&gt; 6.6.6.6&amp;1&amp;evil&quot;&#39;"), std::string::npos) << page;
    EXPECT_NE(page.find("<td>2/8</td>"), std::string::npos) << page;
    EXPECT_EQ(page.find("<b>"), std::string::npos);
}

TEST_P(LobbyScript, RequestsItDoesNotUnderstandGet400) {
    // The port is really open, so none of the requests using it can fail for want of a listener,
    // and a 400 comes from the request itself.
    int port = listenAt("127.0.0.1");
    std::string p = std::to_string(port);
    // Broken percent codes, ports that are missing, zero, above 65535 or followed by a letter,
    // empty names, a zero byte, other methods, and counts that are incomplete or out of range: 9
    // players of 8, a maximum of 0 or 65. Page and removal requests are tried with wrong fields in
    // the same way.
    struct {
        std::string query;
        const char* method;
    } cases[] = {
        {"bogus", "GET"},        {"%41", "GET"},          {"%4&" + p, "GET"},      {"%4g&" + p, "GET"},
        {"%41&", "GET"},         {"%41&0", "GET"},        {"%41&65536", "GET"},    {"%41&12a", "GET"},
        {"&" + p, "GET"},        {"%00&" + p, "GET"},     {"", "POST"},            {"del", "DELETE"},
        {"%41&" + p + "&3", "GET"},  {"%41&" + p + "&9&8", "GET"}, {"%41&" + p + "&1&0", "GET"},
        {"%41&" + p + "&1&65", "GET"}, {"%41&" + p + "&-1&8", "GET"}, {"%41&" + p + "&1&8&9", "GET"},
        {"page", "GET"},         {"page&x", "GET"},       {"page&1&2", "GET"},     {"del&0", "GET"},
        {"del&99999", "GET"},    {"del&1&2", "GET"},
    };
    for (const auto& c : cases) {
        std::string answer = request(c.query, "127.0.0.1", c.method);
        EXPECT_EQ(status(answer), "Status: 400 Bad Request") << c.method << " ?" << c.query;
    }
    // 101 letters, each written as three characters: a name too long once decoded.
    std::string tooLong;
    for (int i = 0; i < 101; i++) tooLong += "%41";
    EXPECT_EQ(status(request(tooLong + "&" + p + "&0&8")), "Status: 400 Bad Request");
    // Without a requester's address there is nothing to check or list, so the request is refused
    // although the query is well formed.
    EXPECT_EQ(status(request("%41&" + p + "&0&8", "")), "Status: 400 Bad Request");
    // None of these requests may have stored anything.
    EXPECT_TRUE(servers(request("")).empty());
}

TEST_P(LobbyScript, ConcurrentAnnouncementsAreAllKept) {
    constexpr int hosts = 24;
    std::vector<int> ports;
    // Each host has its own address, since 24 at one address would exceed the limit of 16. All
    // ports are open before the first child starts.
    for (int i = 0; i < hosts; i++) ports.push_back(listenAt("127.1.0." + std::to_string(i + 1)));
    std::vector<pid_t> children;
    for (int i = 0; i < hosts; i++) {
        // The announcements must overlap to test how the database deals with programs writing at
        // the same time; run in turn they would not meet.
        pid_t pid = fork();
        if (pid == 0) {
            std::string answer = request("%48&" + std::to_string(ports[i]) + "&1&4", "127.1.0." + std::to_string(i + 1));
            // The child reports by its exit status and must leave with _exit. Returning would
            // carry on with the test in a second process and drop the database the others still
            // use.
            _exit(status(answer) == "Status: 200 OK" ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        // Failures here do not end the loop, so the remaining children are still waited for, each
        // for up to 20 seconds.
        int code = waitChildWithin(pid, 20000);
        EXPECT_NE(code, -1) << "an announcing child did not end within 20 s";
        EXPECT_TRUE(WIFEXITED(code) && WEXITSTATUS(code) == 0);
    }
    std::string list = body(request(""));
    // An accepted announcement must also be in the table, so the 200 seen by each child is not
    // enough.
    for (int i = 0; i < hosts; i++)
        EXPECT_NE(list.find("127.1.0." + std::to_string(i + 1) + "&" + std::to_string(ports[i]) + "&H (1/4)\n"),
                  std::string::npos)
            << i;
}

// "PostgreSQL" is compared in the fixture; any other value means SQLite. The same text becomes the
// name of the test.
INSTANTIATE_TEST_SUITE_P(Lobby, LobbyScript, ::testing::Values("SQLite", "PostgreSQL"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
