// The command table typed on the console of a real dedicated host, with real
// clients joining it over loopback.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/game_process.h"

namespace fs = std::filesystem;

namespace {

// The texts of the Chat records of a replay file, in order.
std::vector<std::string> chatRecords(const fs::path& p) {
    std::string bytes = readText(p);
    std::vector<std::string> texts;
    size_t at = 0;
    // A record is a header of 7 bytes followed by its payload, so a rest shorter than 7 bytes
    // cannot hold another one.
    while (at + 7 <= bytes.size()) {
        // The length is stored low byte first: 0x2C and 0x01 give 44 + 256 = 300. The casts to
        // uint8_t matter because a plain char may be signed, and a byte from 0x80 up would then
        // set all the higher bits.
        size_t length = (uint8_t)bytes[at + 4] | (size_t)(uint8_t)bytes[at + 5] << 8;
        uint8_t kind = (uint8_t)bytes[at + 6];
        // A record whose payload runs past the end of the file stops the scan, and the texts found
        // so far are returned.
        if (at + 7 + length > bytes.size()) break;
        // The text ends at its first zero byte, so padding after it in the payload is not taken
        // in.
        if (kind == 5) texts.push_back(std::string(bytes.c_str() + at + 7));
        // Records of other kinds are stepped over in the same way, by header plus payload: a
        // length of 16 moves 23 bytes on.
        at += 7 + length;
    }
    return texts;
}

// Each test gets a dedicated host process of its own, on a free loopback port and in a fresh
// directory. join() starts a real client against it, and console() types commands and returns the
// lines the host logged for them. The processes share nothing with the test but their console
// pipes, output files and run directories, so every step has to wait for a text in some output
// before the next may rely on it.
class HostCommands : public ::testing::Test {
protected:
    fs::path base;
    int port = 0;
    GameProcess host;
    std::vector<GameProcess> clients;

    void SetUp() override {
        if (!fs::exists(fs::path(KORVANE_BINARY_DIR) / "korvane")) GTEST_SKIP() << "no korvane program";
        const char* test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Process id and test name together keep test runs that go on at the same time out of each
        // other's directories.
        base = fs::temp_directory_path() / ("korvane_chat_" + std::to_string(getpid()) + "_" + test);
        port = freeLoopbackPort();
        ASSERT_NE(port, 0);
        ASSERT_FALSE(makeRunDir(base / "host").empty());
        host = startGame(base / "host", {"--dedicated", "--port", std::to_string(port), "--max-players", "12"});
        // The host must be up before a client joins or a command is typed, so the test does not
        // begin until this text appears.
        ASSERT_TRUE(waitForOutput(host, "start server!")) << gameOutput(host);
    }
    void TearDown() override {
        for (GameProcess& c : clients) stopGame(c);
        stopGame(host);
        // After a failure the directory stays, with the output of every process in it. base is
        // still empty when SetUp skipped the test, because TearDown runs in that case too.
        if (!HasFailure() && !base.empty()) fs::remove_all(base);
    }
    // A client in a run directory of its own; returns its index in clients.
    size_t join(const std::string& name, bool expectAdmitted = true) {
        fs::path dir = makeRunDir(base / name);
        clients.push_back(startGame(dir, {"--headless", "--join", "127.0.0.1", "--port", std::to_string(port),
                                          "--name", name}));
        // Waiting for the host's own join line also fixes the order of entries: a client joined
        // first has its entry before the next one starts. A client that is to be refused never
        // gets this line, so its test has to look for the refusal itself.
        if (expectAdmitted) { EXPECT_TRUE(waitForOutput(host, name + " join")) << gameOutput(host); }
        // An index stays good when a later join makes the vector grow, while a reference to the
        // element might not.
        return clients.size() - 1;
    }
    // Types the lines, then a marker, and returns what the host logged in between.
    std::vector<std::string> console(const std::vector<std::string>& lines) {
        // The counter is static and goes up with every call, so the wait below cannot be satisfied
        // by the marker of an earlier call.
        static int marker = 0;
        std::string end = "end" + std::to_string(++marker);
        // The output file only grows, so its length now is where the answer to these lines begins.
        // Anything the host logs late from an earlier step falls into this stretch as well, so
        // tests first wait for such lines.
        std::string before = gameOutput(host);
        for (const std::string& l : lines) typeLine(host, l);
        typeLine(host, "say " + end);
        EXPECT_TRUE(waitForOutput(host, "<server>:" + end));
        std::vector<std::string> logged = outputLines(gameOutput(host).substr(before.size()));
        // The host goes on logging (a kicked player's quit, say) after the
        // marker and before the output is read: only what came before it counts.
        logged.erase(std::find(logged.begin(), logged.end(), "<server>:" + end), logged.end());
        return logged;
    }
};

TEST_F(HostCommands, AnswersEachCommandWithItsLinesAndIgnoresWhatIsNoCommand) {
    struct Case {
        const char* line;
        std::vector<std::string> logged;
    };
    // All cases run on one host, in order, and the state carries over: the first two "auto" lines
    // switch rotation off and on again, while "auto on" and "auto off" may be repeated without
    // effect. With 12 players the numbers go from 0 to 11, so "envid 12" is out of range but
    // "envid 3" only names a free entry. A command's name must match as a whole word, which is why
    // "sayhello" is unknown and not a chat.
    const Case cases[] = {
        {"version", {"1.8"}},
        {"help",
         {"<command list>", "version      help         auto", "kick <NUM>   ban <NUM>    unban",
          "view <NUM>   envid <NUM>  say <MSG>", "tsay <MSG>   wish red     wish blue",
          "retry        idban <NUM>  rec", "<console commands>",
          "status [json]           start <NUM>             map <NUM>",
          "endmatch                quit [after-match]      banlist [reload]",
          "ban <NUM>|<ADDRESS>     unban [<ADDRESS>|<ID>]  auto [on|off]",
          "exec <FILE>             addbot [<1-5>] [<TEAM>] kickbot [<NUM>]", "bots <N>                help"}},
        {"kick 12", {"player number error"}},
        {"ban -1", {"player number error"}},
        {"idban 99", {"player number error"}},
        {"envid 12", {"player number error"}},
        {"envid 3", {"no such player"}},
        {"view", {"player number error"}},
        {"auto", {"auto off"}},
        {"auto", {"auto on"}},
        {"auto on", {"auto on"}},
        {"auto off", {"auto off"}},
        {"auto off", {"auto off"}},
        {"auto on", {"auto on"}},
        {"auto maybe", {"auto needs on or off"}},
        {"unban", {"unbanned"}},
        {"unban 10.1.2.3", {"10.1.2.3 is not banned"}},
        {"unban 0A-0B-0C", {"0A-0B-0C is not banned"}},
        {"unban 0A-0B", {"unban needs an address (1.2.3.4), a prefix (10.0.0.0/8) or an identity (XX-XX-XX)"}},
        {"unban 10.0.0.0/33", {"unban needs an address (1.2.3.4), a prefix (10.0.0.0/8) or an identity (XX-XX-XX)"}},
        {"ban 10.0.0.0/33", {"ban needs a player number, an address or a prefix (10.0.0.0/8, 2001:db8::/32)"}},
        {"banlist sorted", {"banlist needs nothing or reload"}},
        {"banlist", {"address ban: none", "identity bans: none"}},
        {"status", {"at the menu", "num name                 team score kills deaths ping address         identity state",
                     "no players"}},
        {"status yaml", {"status needs nothing or json"}},
        {"quit now", {"quit needs nothing or after-match"}},
        {"start", {"start needs a mission number 0..12"}},
        {"map 13", {"start needs a mission number 0..12"}},
        {"endmatch", {"no match runs"}},
        {"endmatch now", {"endmatch takes nothing"}},
        {"exec /nonexistent/korvane.cfg", {"exec: cannot open /nonexistent/korvane.cfg: No such file or directory"}},
        {"say hello there", {"<server>:hello there"}},
        {"sayhello", {"unknown command: sayhello"}},
        {"versions", {"unknown command: versions"}},
        {"dance 3", {"unknown command: dance"}},
        {"tsay team only", {}},  // a client's command
        {"bot", {}},
        {"wish red", {}},
    };
    // Each line gets its own console() call, so its answer cannot mix with that of the next.
    for (const Case& c : cases) EXPECT_EQ(console({c.line}), c.logged) << c.line;
}

TEST_F(HostCommands, StatusListsEveryJoinedPlayer) {
    join("alpha");
    join("bravo");
    std::vector<std::string> logged = console({"status"});
    // The four lines are the state of the match, the column heads and one row for each player.
    ASSERT_EQ(logged.size(), 4u);
    EXPECT_EQ(logged[0], "at the menu");
    std::regex row(R"( +[01] (alpha|bravo) +- +0 +0 +0 +(-|\d+) 127\.0\.0\.1 +[0-9A-F]{2}-[0-9A-F]{2}-[0-9A-F]{2} watching)");
    EXPECT_TRUE(std::regex_match(logged[2], row)) << logged[2];
    EXPECT_TRUE(std::regex_match(logged[3], row)) << logged[3];
    // Both rows match the same pattern, so this makes sure that exactly one of them is alpha's;
    // two rows for one player would fail here.
    EXPECT_NE(logged[2].find("alpha") == std::string::npos, logged[3].find("alpha") == std::string::npos);
}

// The number of the player called name, from the status lines.
static int playerNumberIn(const std::vector<std::string>& status, const std::string& name) {
    for (const std::string& line : status) {
        std::smatch m;
        // The spaces around the name make it match as a whole, so "al" does not find "alpha". The
        // name goes into the pattern as it is, so it must hold no characters that are special in a
        // regular expression.
        if (std::regex_search(line, m, std::regex("^ +(\\d+) " + name + " "))) return std::stoi(m[1]);
    }
    // No row carries the name; a caller must check for this before building a command from the
    // number.
    return -1;
}

TEST_F(HostCommands, BanListShowsTheBansAndUnbanLiftsOneAddressOrOneIdentity) {
    join("alpha");
    EXPECT_EQ(console({"ban 0"}), std::vector<std::string>{"alpha banned"});
    // Without this wait the quit line could appear during the next console() call and spoil its
    // exact comparison.
    EXPECT_TRUE(waitForOutput(host, "alpha quit"));
    EXPECT_EQ(console({"banlist"}), (std::vector<std::string>{"address ban: 127.0.0.1", "identity bans: none"}));
    EXPECT_EQ(console({"unban 127.0.0.2"}), std::vector<std::string>{"127.0.0.2 is not banned"});
    EXPECT_EQ(console({"unban 127.0.0.1"}), std::vector<std::string>{"unbanned 127.0.0.1"});

    join("bravo");
    // The number is read from the status and not assumed, so the test does not depend on which
    // entry bravo was given.
    int bravo = playerNumberIn(console({"status"}), "bravo");
    ASSERT_GE(bravo, 0);
    std::vector<std::string> logged = console({"envid " + std::to_string(bravo)});
    ASSERT_EQ(logged.size(), 1u);
    // An identity such as 0A-0B-0C is 8 characters long and ends the reply, so the last 8 are
    // taken.
    std::string envId = logged[0].substr(logged[0].size() - 8);
    EXPECT_EQ(console({"idban " + std::to_string(bravo)}), std::vector<std::string>{"bravo envid-banned"});
    EXPECT_TRUE(waitForOutput(host, "bravo quit"));
    EXPECT_EQ(console({"banlist"}), (std::vector<std::string>{"address ban: none", "identity ban: " + envId}));
    EXPECT_EQ(console({"unban " + envId}), std::vector<std::string>{"unbanned " + envId});
    EXPECT_EQ(console({"banlist"}), (std::vector<std::string>{"address ban: none", "identity bans: none"}));
    // This client comes from the same address and machine as the two before it, so being admitted
    // shows that both bans are really gone.
    join("charlie");
}

TEST_F(HostCommands, KickWithoutANumberKicksPlayerZeroAndTheOthersStay) {
    size_t alpha = join("alpha");
    size_t bravo = join("bravo");
    // The x reads as number 0, and alpha holds entry 0 because it was admitted first.
    EXPECT_EQ(console({"kick x"}), std::vector<std::string>{"alpha kicked"});
    EXPECT_TRUE(waitForOutput(clients[alpha], "alpha kicked")) << gameOutput(clients[alpha]);
    // A client without a window ends with its connection, having shown why.
    EXPECT_EQ(waitForExit(clients[alpha], 5000), 1);
    std::string said = gameOutput(clients[alpha]);
    size_t kicked = said.find("alpha kicked\n");
    ASSERT_NE(kicked, std::string::npos) << said;
    // The search starts at the kick message, so the test fails if the disconnect is shown before
    // its reason.
    EXPECT_NE(said.find("error! disconnect\n", kicked), std::string::npos) << said;
    EXPECT_TRUE(waitForOutput(host, "alpha quit")) << gameOutput(host);
    EXPECT_TRUE(waitForOutput(clients[bravo], "alpha kicked"));

    // bravo is still in entry 1, and entry 0 is free again.
    std::vector<std::string> logged = console({"envid 1", "envid 0"});
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_TRUE(std::regex_match(logged[0], std::regex("bravo [0-9A-F]{2}-[0-9A-F]{2}-[0-9A-F]{2}"))) << logged[0];
    EXPECT_EQ(logged[1], "no such player");
    // The client that stays must not have lost its connection at any time up to now.
    EXPECT_EQ(gameOutput(clients[bravo]).find("error! disconnect"), std::string::npos);
}

TEST_F(HostCommands, BanRefusesTheAddressUntilUnban) {
    size_t alpha = join("alpha");
    EXPECT_EQ(console({"ban 0"}), std::vector<std::string>{"alpha banned"});
    EXPECT_TRUE(waitForOutput(clients[alpha], "error! disconnect")) << gameOutput(clients[alpha]);
    EXPECT_TRUE(waitForOutput(host, "alpha quit"));

    // The host is not expected to log a join here, so the wait is on the client's own output for
    // the refusal.
    size_t charlie = join("charlie", false);
    EXPECT_TRUE(waitForOutput(clients[charlie], "you are not welcome")) << gameOutput(clients[charlie]);
    EXPECT_EQ(gameOutput(host).find("charlie join"), std::string::npos);

    // Without an argument, unban lifts the address ban without naming it in the answer. That delta
    // can join from the same address proves the effect.
    EXPECT_EQ(console({"unban"}), std::vector<std::string>{"unbanned"});
    join("delta");
}

TEST_F(HostCommands, IdBanRefusesTheMachineAndIsWrittenToTheBanListAtOnce) {
    join("alpha");
    std::vector<std::string> logged = console({"envid 0"});
    ASSERT_EQ(logged.size(), 1u);
    std::smatch id;
    ASSERT_TRUE(std::regex_match(logged[0], id, std::regex("alpha ([0-9A-F]{2}-[0-9A-F]{2}-[0-9A-F]{2})")));
    std::string envId = id[1];

    EXPECT_EQ(console({"idban 0"}), std::vector<std::string>{"alpha envid-banned"});
    EXPECT_TRUE(waitForOutput(host, "alpha quit"));
    // Every client here runs on this machine, so the next one is refused too.
    size_t bravo = join("bravo", false);
    EXPECT_TRUE(waitForOutput(clients[bravo], "you are not welcome " + envId)) << gameOutput(clients[bravo]);

    // The file is read while the host still runs, so the ban must already have been saved by the
    // command and not only at exit.
    EXPECT_EQ(readText(base / "host" / "banlist.txt"), envId + "\n");
    typeLine(host, "quit");
    EXPECT_EQ(waitForExit(host), 0);
    // Leaving in the normal way must neither drop the entry nor write it a second time.
    EXPECT_EQ(readText(base / "host" / "banlist.txt"), envId + "\n");
}

TEST_F(HostCommands, RecordingTwiceKeepsOnlyTheSecondRecording) {
    // The first rec starts the recording and the second ends it. The marker that console() adds is
    // typed after the second one, so it is not among the recorded texts.
    EXPECT_EQ(console({"rec", "say first", "rec"}),
              (std::vector<std::string>{"record start", "<server>:first", "record end"}));
    std::vector<std::string> first = chatRecords(base / "host" / "replay.dat");
    // The three texts are the start stamp, the one line said in between, and the end stamp.
    ASSERT_EQ(first.size(), 3u);
    EXPECT_TRUE(std::regex_match(first[0], std::regex(R"(<\d{4}-\d\d/\d\d-\d\d:\d\d start of record>)"))) << first[0];
    EXPECT_EQ(first[1], "<server>:first");
    EXPECT_TRUE(std::regex_match(first[2], std::regex(R"(<\d{4}-\d\d/\d\d-\d\d:\d\d end of record>)"))) << first[2];

    EXPECT_EQ(console({"rec", "say second", "rec"}),
              (std::vector<std::string>{"record start", "<server>:second", "record end"}));
    std::vector<std::string> second = chatRecords(base / "host" / "replay.dat");
    // Three texts again, where a file that was appended to would hold six.
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[1], "<server>:second");
}

TEST_F(HostCommands, QuitEndsTheServerAndStartChecksItsMission) {
    size_t alpha = join("alpha");
    // 13 is one past the last mission. Here a word without digits is refused too, unlike in kick,
    // where it counts as 0.
    EXPECT_EQ(console({"start 13", "start x"}),
              (std::vector<std::string>{"start needs a mission number 0..12",
                                        "start needs a mission number 0..12"}));
    typeLine(host, "quit");
    // A wanted end gives the host status 0, while its client ends with 1 because it lost its
    // connection.
    EXPECT_EQ(waitForExit(host), 0);
    // The players are told before the server goes, and see it go at once.
    EXPECT_EQ(waitForExit(clients[alpha], 5000), 1);
    std::string said = gameOutput(clients[alpha]);
    size_t told = said.find("server shutting down\n");
    ASSERT_NE(told, std::string::npos) << said;
    // Searching from the notice onward checks that it reached the client before the connection
    // closed.
    EXPECT_NE(said.find("error! disconnect\n", told), std::string::npos) << said;
}

TEST_F(HostCommands, ASignalEndsTheServerAfterTellingThePlayers) {
    size_t alpha = join("alpha");
    // stopGame sends SIGTERM, and status 0 shows that the host handled the signal and shut down in
    // order instead of being killed by it.
    EXPECT_EQ(stopGame(host), 0);
    EXPECT_TRUE(waitForOutput(clients[alpha], "server shutting down\n", 1, 5000)) << gameOutput(clients[alpha]);
}

}  // namespace
