// The lobby CGI program run directly, as a web server runs it: request in the
// environment, answer on standard output, servers in a real SQLite file.
#include <sqlite3.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/lobby/lobby_test_support.h"

namespace {

// Every request starts a new process of the script, so nothing carries over between requests
// except the SQLite file in the scratch directory. That is why runSql can change stored times
// between two requests.
class LobbyScript : public ScratchDirectory {
protected:
    std::string request(const std::string& query, const std::string& address = "10.0.0.1",
                        const std::string& method = "GET", const std::string& accept = "") {
        // These variables stand for what a web server passes to a CGI program. REMOTE_ADDR decides
        // under which address a server is listed.
        std::vector<std::string> environment = {"REQUEST_METHOD=" + method, "QUERY_STRING=" + query,
                                                "REMOTE_ADDR=" + address,
                                                "KORVANE_LOBBY_DB=" + (dir / "lobby.sqlite").string()};
        // Without an Accept header the script answers with the plain list; a test that wants the
        // HTML page passes one.
        if (!accept.empty()) environment.push_back("HTTP_ACCEPT=" + accept);
        return runCapture({LOBBY_SCRIPT}, environment);
    }
    static std::string body(const std::string& answer) {
        size_t at = answer.find("\r\n\r\n");
        // An answer without the blank line after its headers gives an empty body, so searches for
        // an entry then fail.
        return at == std::string::npos ? "" : answer.substr(at + 4);
    }
    static std::string status(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }
    void runSql(const std::string& sql) {
        sqlite3* db = nullptr;
        // ASSERT_EQ returns from the function it stands in, so this helper has to be void, and a
        // failure here does not by itself end the calling test.
        ASSERT_EQ(sqlite3_open((dir / "lobby.sqlite").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
};

TEST_F(LobbyScript, AnnouncedServersAreListedWithTheRequestersAddress) {
    EXPECT_EQ(status(request("%41%20%28%45%2f%38%29&1092", "192.0.2.7")), "Status: 200 OK");
    // The requester's address in the IPv6 form of an IPv4 address; the list must contain its
    // dotted part followed by port and name.
    request("%42&2000", "::ffff:192.0.2.8");
    std::string list = body(request(""));
    EXPECT_EQ(list.substr(0, list.find('\n')), "WELCOME TO THE KORVANE LOBBY");
    EXPECT_NE(list.find("\n30\n"), std::string::npos);
    EXPECT_NE(list.find("192.0.2.7&1092&A (E/8)\n"), std::string::npos) << list;
    EXPECT_NE(list.find("192.0.2.8&2000&B\n"), std::string::npos) << list;
}

TEST_F(LobbyScript, AnnouncingAgainUpdatesTheOneEntry) {
    request("%41&1092");
    // Same address and port with a new name: the pair identifies the entry, so C replaces A.
    request("%43&1092");
    std::string list = body(request(""));
    EXPECT_EQ(list.find("&A\n"), std::string::npos);
    EXPECT_NE(list.find("10.0.0.1&1092&C\n"), std::string::npos);
}

TEST_F(LobbyScript, OneAddressKeepsItsFourNewestEntries) {
    request("%4F&5000", "10.0.0.9");  // another machine's server stays
    // After each announcement its time is set back, port 3000 by 100 s, 3001 by 99 s, up to 3005
    // by 95 s. A new announcement is therefore the newest. Announcing 3004 makes five entries and
    // pushes out 3000, and 3005 pushes out 3001, which leaves 3002 to 3005.
    for (int port = 3000; port < 3006; port++) {
        request("%50&" + std::to_string(port), "10.0.0.1");
        // Distinct times: the oldest is the one announced first.
        runSql("UPDATE servers SET seen = seen - 100 + " + std::to_string(port - 3000) + " WHERE port = " +
               std::to_string(port));
    }
    request("%51&3003", "10.0.0.1");  // announced again: still one entry
    std::string list = body(request(""));
    EXPECT_EQ(countOf(list, "10.0.0.1&"), 4) << list;
    for (int port : {3000, 3001}) EXPECT_EQ(list.find("&" + std::to_string(port) + "&"), std::string::npos) << list;
    for (int port : {3002, 3004, 3005}) EXPECT_NE(list.find("10.0.0.1&" + std::to_string(port) + "&P\n"), std::string::npos) << list;
    EXPECT_NE(list.find("10.0.0.1&3003&Q\n"), std::string::npos) << list;
    EXPECT_NE(list.find("10.0.0.9&5000&O\n"), std::string::npos) << list;
}

TEST_F(LobbyScript, RemovalTakesOnlyTheRequestersEntries) {
    request("%41&1092", "10.0.0.1");
    request("%42&1093", "10.0.0.1");
    // Same port as the first entry but another address, so a removal that went by port would show.
    request("%43&1092", "10.0.0.2");
    EXPECT_EQ(status(request("del", "10.0.0.1")), "Status: 200 OK");
    std::string list = body(request(""));
    EXPECT_EQ(list.find("10.0.0.1&"), std::string::npos) << list;
    EXPECT_NE(list.find("10.0.0.2&1092&C\n"), std::string::npos) << list;
}

TEST_F(LobbyScript, EntriesNotAnnouncedForTenMinutesAreDropped) {
    request("%41&1092", "10.0.0.1");
    request("%42&1092", "10.0.0.2");
    // Setting the time back by 601 s, one more than ten minutes, takes the place of waiting.
    runSql("UPDATE servers SET seen = seen - 601 WHERE address = '10.0.0.1'");
    std::string list = body(request(""));
    EXPECT_EQ(list.find("10.0.0.1&"), std::string::npos) << list;
    EXPECT_NE(list.find("10.0.0.2&"), std::string::npos) << list;
}

TEST_F(LobbyScript, NamesCannotBreakTheListOrThePage) {
    // "<b>x</b>" followed by a newline, a forged server line and quotes.
    request("%3cb%3ex%3c%2fb%3e%0a6.6.6.6%261%26evil%22%27&1092");
    std::string list = body(request(""));
    EXPECT_EQ(list.find("\n6.6.6.6"), std::string::npos) << list;
    // The newline has become a space, so the forged server stays inside the name. The extra &
    // signs may remain, since the client splits a line at the first two only.
    EXPECT_NE(list.find("10.0.0.1&1092&<b>x</b> 6.6.6.6&1&evil\"'\n"), std::string::npos) << list;
    // Asking for text/html selects the page instead of the list, and there the same name needs
    // HTML escapes for <, >, &, " and '.
    std::string page = request("", "10.0.0.9", "GET", "text/html,application/xhtml+xml");
    EXPECT_NE(page.find("Content-Type: text/html"), std::string::npos);
    EXPECT_NE(page.find("&lt;b&gt;x&lt;/b&gt; 6.6.6.6&amp;1&amp;evil&quot;&#39;"), std::string::npos) << page;
    EXPECT_EQ(page.find("<b>"), std::string::npos);
}

TEST_F(LobbyScript, RequestsItDoesNotUnderstandGet400) {
    struct {
        const char* query;
        const char* method;
    } cases[] = {
        {"bogus", "GET"},          {"%41", "GET"},         {"%4&1092", "GET"},  {"%4g&1092", "GET"},
        {"%41&", "GET"},           {"%41&0", "GET"},       {"%41&65536", "GET"}, {"%41&12a", "GET"},
        {"&1092", "GET"},          {"%00&1092", "GET"},    {"", "POST"},        {"del", "DELETE"},
    };
    for (const auto& c : cases) {
        std::string answer = request(c.query, "10.0.0.1", c.method);
        EXPECT_EQ(status(answer), "Status: 400 Bad Request") << c.method << " ?" << c.query;
    }
    std::string tooLong;
    // 101 escapes decode to a name of 101 bytes, which is over the accepted length.
    for (int i = 0; i < 101; i++) tooLong += "%41";
    EXPECT_EQ(status(request(tooLong + "&1092")), "Status: 400 Bad Request");
    // None of the refused requests may have stored an entry for the address they came from.
    EXPECT_EQ(body(request("")).find("10.0.0.1"), std::string::npos);
}

TEST_F(LobbyScript, ConcurrentAnnouncementsAreAllKept) {
    // Each host has its own address, so the limit of four entries per address cannot remove any,
    // and a missing one means a lost write.
    constexpr int hosts = 24;
    std::vector<pid_t> children;
    for (int i = 0; i < hosts; i++) {
        pid_t pid = fork();
        if (pid == 0) {
            std::string address = "10.1.0." + std::to_string(i + 1);
            std::string answer = request("%48&" + std::to_string(3000 + i), address);
            // _exit leaves the forked copy without running the test program's exit handlers. The
            // result travels in the exit status because a failed expectation in the child would
            // not reach the parent.
            _exit(status(answer) == "Status: 200 OK" ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        // Waits up to 20 s for each child, so a script stuck on the database makes the test fail
        // instead of hang.
        int code = waitChildWithin(pid, 20000);
        EXPECT_NE(code, -1) << "an announcing child did not end within 20 s";
        EXPECT_TRUE(WIFEXITED(code) && WEXITSTATUS(code) == 0);
    }
    std::string list = body(request(""));
    for (int i = 0; i < hosts; i++)
        EXPECT_NE(list.find("10.1.0." + std::to_string(i + 1) + "&" + std::to_string(3000 + i) + "&H\n"),
                  std::string::npos)
            << i;
}

}  // namespace
