/*
 * Checks how the words of a command line, and the lines of a file named by --config, become start
 * options, and which of them are refused. A parse answers 0 when it accepts its input and 2 when
 * it does not. Its results land partly in a CommandLine and partly in globals such as the port,
 * the player limit and the lobby address; applyCommandLine then carries the practice wishes, the
 * role and the join name from the CommandLine to where the game reads them. The globals outlive a
 * test, which is why several tests put some of them back at their end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/config_file.h"
#include "common/config_image.h"
#include "common/game_state.h"
#include "lobby/lobby_client.h"
#include "common/settings_table.h"
#include "common/network_settings.h"
#include "net/host_state.h"
#include "world/mission_table.h"

// The argument list is taken by value because argv needs writable characters and points straight
// into these strings. They are gone when this returns, so whatever a test reads afterwards must
// not point into argv. There is no closing null pointer; the count alone bounds the array. The
// error text is dropped here, and tests that compare it use parseWithError.
static int parse(std::vector<std::string> args, CommandLine* line) {
    std::vector<char*> argv;
    static char name[] = "korvane";
    argv.push_back(name);
    for (auto& a : args) argv.push_back(a.data());
    char error[256];
    return parseCommandLine((int)argv.size(), argv.data(), line, error, (int)sizeof error);
}

TEST(CommandLine, FirstCharacterSelectsDebugModeAndPlayback) {
    // Only the first character counts: "ra" is playback although an a follows, and "ar" is debug
    // mode 1 although an r follows. An unknown letter such as x is accepted and selects nothing.
    struct Case { const char* word; int debug; int playback; } cases[] = {
        {"r", 0, 1}, {"a", 1, 0}, {"b", 2, 0}, {"ra", 0, 1}, {"ar", 1, 0}, {"x", 0, 0}, {"bb", 2, 0},
    };
    for (const auto& c : cases) {
        CommandLine line;
        ASSERT_EQ(parse({c.word}, &line), 0) << c.word;
        EXPECT_EQ(line.debugMode, c.debug) << c.word;
        EXPECT_EQ(line.playback, c.playback) << c.word;
    }
    CommandLine line;
    ASSERT_EQ(parse({"--bot", "--join", "h"}, &line), 0);  // an option first selects nothing
    EXPECT_EQ(line.debugMode, 0);
    EXPECT_EQ(line.playback, 0);
}

TEST(CommandLine, HostOptionsFillTheDialogSettings) {
    CommandLine line;
    ASSERT_EQ(parse({"--dedicated", "--port", "5000", "--max-players", "1", "--time-limit", "9999",
                     "--mission", "12"}, &line), 0);
    EXPECT_EQ(line.skipDialog, 1);
    EXPECT_EQ(line.role, 0);
    EXPECT_EQ(line.headless, 1);
    EXPECT_EQ(line.mission, 12);
    EXPECT_EQ(serverPort(), 5000);
    // A player count out of range is moved to the nearest limit, not refused: 1 becomes 2 here,
    // and 99 becomes 12 below.
    EXPECT_EQ(maxPlayers, 2);
    // The limit is kept in ticks, 100 for every 3 of the option's units: 30 gives 1000 below, and
    // 600 gives 20000 in the configuration file test. By that rule 9999 would be 333300, so the
    // value is held at 120000.
    EXPECT_EQ(timeLimitTicks, 120000);
    ASSERT_EQ(parse({"--host", "--max-players", "99", "--time-limit", "30"}, &line), 0);
    EXPECT_EQ(maxPlayers, 12);
    EXPECT_EQ(timeLimitTicks, 1000);
    EXPECT_EQ(line.classicHits, 0);
    ASSERT_EQ(parse({"--dedicated", "--classic-hits"}, &line), 0);
    EXPECT_EQ(line.classicHits, 1);
    ASSERT_EQ(parse({"--join", "127.0.0.1"}, &line), 0);
    EXPECT_EQ(line.role, 1);
    EXPECT_STREQ(serverAddress, "127.0.0.1");
    // The first parse set port 5000, but a later one without --port is back at 1092.
    EXPECT_EQ(serverPort(), 1092);
}

TEST(CommandLine, BotOptionsChooseWhichPlayerDrivesAndItsSkill) {
    // The skill is 3 unless given, and its place before or after --bot makes no difference.
    // --simple-bot sets a field of its own and leaves bot at 0.
    struct Case { std::vector<std::string> args; int bot, skill, simple; };
    const Case cases[] = {
        {{"--join", "h"}, 0, 3, 0},
        {{"--join", "h", "--bot"}, 1, 3, 0},
        {{"--join", "h", "--bot", "--bot-skill", "5"}, 1, 5, 0},
        {{"--join", "h", "--bot-skill", "1", "--bot"}, 1, 1, 0},
        {{"--join", "h", "--simple-bot"}, 0, 3, 1},
    };
    CommandLine host;
    ASSERT_EQ(parse({"--dedicated", "--bots", "6", "--bot-skill", "4"}, &host), 0);
    // On a host --bots is a number of bots, unlike a client's --bot, which is a plain switch;
    // --bot-skill serves both.
    EXPECT_EQ(host.bots, 6);
    EXPECT_EQ(host.botSkill, 4);
    for (auto [word, wish] : {std::pair{"red", 1}, std::pair{"blue", 2}}) {
        CommandLine line;
        ASSERT_EQ(parse({"--join", "h", "--team", word}, &line), 0);
        EXPECT_EQ(line.teamWish, wish) << word;
    }
    for (const Case& c : cases) {
        CommandLine line;
        ASSERT_EQ(parse(c.args, &line), 0) << c.args.back();
        EXPECT_EQ(line.bot, c.bot) << c.args.back();
        EXPECT_EQ(line.botSkill, c.skill) << c.args.back();
        EXPECT_EQ(line.simpleBot, c.simple) << c.args.back();
    }
}

TEST(CommandLine, LobbyAddressPathAndAnnouncedPort) {
    CommandLine line;
    ASSERT_EQ(parse({"--dedicated", "--public", "--port", "5000", "--public-port", "27015", "--lobby",
                     "lobby.example.org:8080/games/slsv.cgi"},
                    &line),
              0);
    EXPECT_EQ(publicPort, 27015);
    EXPECT_EQ(serverPort(), 5000);
    // The text is cut at the first slash: what stands before it, port included, is the host, and
    // the slash itself begins the path.
    EXPECT_STREQ(lobbyHost, "lobby.example.org:8080");
    EXPECT_STREQ(lobbyPath, "/games/slsv.cgi");
    ASSERT_EQ(parse({"--host", "--lobby", "other.example.org"}, &line), 0);
    EXPECT_STREQ(lobbyHost, "other.example.org");
    EXPECT_STREQ(lobbyPath, "/games/slsv.cgi");  // a lobby without a path keeps the one set
    ASSERT_EQ(parse({"--host", "--lobby", "[::1]:8080/path"}, &line), 0);
    EXPECT_STREQ(lobbyHost, "[::1]:8080");
    EXPECT_STREQ(lobbyPath, "/path");
    // The brackets keep an IPv6 address's own colons apart from the one before a port. That is why
    // "::1:8080" without them is among the refused options below.
    ASSERT_EQ(parse({"--host", "--lobby", "[::1]"}, &line), 0);
    EXPECT_STREQ(lobbyHost, "[::1]");
    char host[128];
    char port[8];
    // The brackets stay in lobbyHost and come off only here, where host and port are separated;
    // with no port given the answer is 80.
    splitLobbyHost(host, sizeof host, port, sizeof port);
    EXPECT_STREQ(host, "::1");
    EXPECT_STREQ(port, "80");
    // These are globals, and a lobby given without a path keeps the path already set, so the one
    // from this test would otherwise reach later parses in the same process.
    publicPort = 0;
    snprintf(lobbyPath, sizeof lobbyPath, "/~quillon/velmora/slsv.cgi");
}

TEST(CommandLine, ServerOptionsForSupervisorsAndAddresses) {
    CommandLine line;
    ASSERT_EQ(parse({"--dedicated", "--bind", "::", "--metrics-port", "9410", "--metrics-address", "10.0.0.5",
                     "--log-format", "json", "--admin-idle-timeout", "30"},
                    &line),
              0);
    EXPECT_STREQ(bindAddress, "::");
    EXPECT_EQ(line.metricsPort, 9410);
    EXPECT_STREQ(line.metricsAddress, "10.0.0.5");
    EXPECT_EQ(line.logJson, 1);
    EXPECT_EQ(line.adminIdleSeconds, 30);
    // The same CommandLine is filled a second time, and nothing of the first parse may stay in it:
    // the metrics port goes from 9410 back to -1, which stands for not given, and the idle timeout
    // from 30 back to 60.
    ASSERT_EQ(parse({"--dedicated", "--bind", "192.0.2.7"}, &line), 0);
    EXPECT_STREQ(bindAddress, "192.0.2.7");
    EXPECT_EQ(line.metricsPort, -1);
    EXPECT_EQ(line.adminIdleSeconds, 60);
    ASSERT_EQ(parse({"--dedicated"}, &line), 0);
    EXPECT_STREQ(bindAddress, "");
}

TEST(CommandLine, MalformedOptionsAreRefused) {
    // Numbers here sit at or beyond the edge of their range: skill 0 and 6 around 1..5, mission 13
    // after the last one, 12, and port 65536 after 65535. Unlike --max-players, these options
    // refuse such a value and do not move it to the limit. Other entries are well formed but given
    // to the wrong role, such as --mission with --join.
    std::vector<std::vector<std::string>> bad = {
        {"--frobnicate"}, {"--port"}, {"--port", "0"}, {"--port", "70000"}, {"--port", "12x"},
        {"--mission", "13", "--host"}, {"--host", "--mission", "-1"}, {"--join"},
        {"--host", "--join", "x"}, {"--headless"}, {"--join", "h", "--mission", "3"},
        {"--time-limit", "-5", "--host"}, {"--screenshot", "abc", "--host"}, {"--scale", "9"},
        {"--join", "h", "--bot-skill", "0"}, {"--join", "h", "--bot-skill", "6"}, {"--join", "h", "--bot-skill"},
        {"--host", "--bots", "13"}, {"--host", "--bots", "-1"}, {"--join", "h", "--bots", "3"},
        {"--join", "h", "--team", "green"}, {"--host", "--team", "red"},
        {"--join", "h", "--classic-hits"},
        {"--host", "--public-port", "0"}, {"--host", "--public-port", "65536"}, {"--join", "h", "--public-port", "9"},
        {"--host", "--lobby", "/path/only"}, {"--host", "--lobby", "h/a b"}, {"--host", "--lobby", "h/p?q"},
        {"--host", "--lobby", "[::1"}, {"--host", "--lobby", "[::1]8080"}, {"--host", "--lobby", "[]"},
        {"--host", "--lobby", "[::1]:"}, {"--host", "--lobby", "[::1]:x/p"}, {"--host", "--lobby", "::1:8080"},
        {"--host", "--bind", "example.org"}, {"--host", "--bind", "10.0.0.256"}, {"--join", "h", "--bind", "::1"},
        {"--host", "--metrics-port", "65536"}, {"--host", "--metrics-port", "-1"}, {"--join", "h", "--metrics-port", "9"},
        {"--host", "--metrics-address", "::1"}, {"--host", "--log-format", "xml"},
        {"--host", "--admin-idle-timeout", "0"},
    };
    for (auto& args : bad) {
        CommandLine line;
        EXPECT_EQ(parse(args, &line), 2) << args[0];
    }
    // Each word is 3000 characters long while the error buffer holds 256, so a message that quotes
    // a word has to be cut to the size passed in.
    std::vector<std::string> huge(5000, std::string(3000, 'z'));  // any length is safe
    CommandLine line;
    EXPECT_EQ(parse(huge, &line), 2);
}

namespace {

// A configuration file with the given text; removed with the fixture.
struct ConfigFile {
    std::string path;
    // mkstemp writes the final name over the X's, so the name must be a writable array and is
    // copied to path only after the call. The text is written by its size, not up to a NUL, which
    // lets a test put a NUL byte into the file.
    explicit ConfigFile(const std::string& text) {
        char name[] = "/tmp/korvane_cfg_XXXXXX";
        int fd = mkstemp(name);
        path = name;
        if (fd >= 0) {
            EXPECT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
            close(fd);
        }
    }
    // The result of unlink is ignored, so a test may rename the file away first; the destructor
    // then finds nothing to remove.
    ~ConfigFile() { unlink(path.c_str()); }
};

int parseWithError(std::vector<std::string> args, CommandLine* line, std::string* error) {
    std::vector<char*> argv;
    static char name[] = "korvane";
    argv.push_back(name);
    for (auto& a : args) argv.push_back(a.data());
    // The buffer starts empty, so a parse that writes no message gives an empty string and not
    // stray bytes.
    char text[256] = "";
    int result = parseCommandLine((int)argv.size(), argv.data(), line, text, (int)sizeof text);
    *error = text;
    return result;
}

}  // namespace

TEST(ConfigFile, OptionsComeFromTheFileAndTheCommandLineWins) {
    // One option a line, without its dashes. Leading blanks, empty lines and a carriage return
    // before the line's end do no harm. A value runs to the end of the line, so "Night Shift"
    // keeps its inner space but loses the blanks before the comment.
    ConfigFile file(
        "# the night server\n"
        "dedicated\n"
        "max-players 6   # a small one\n"
        "time-limit 600\r\n"
        "\n"
        "   mission 3\n"
        "server-name Night Shift  # the lobby's\n"
        "name Ops#1\n"
        "port 1093\n"
        "exec start.txt\n"
        "exec more.txt\n"
        "rotation 0 3 5\n");
    CommandLine line;
    std::string error;
    ASSERT_EQ(parseWithError({"--config", file.path, "--port", "2000"}, &line, &error), 0) << error;
    EXPECT_EQ(line.role, 0);
    EXPECT_EQ(line.headless, 1);
    EXPECT_EQ(maxPlayers, 6);
    EXPECT_EQ(timeLimitTicks, 20000);
    EXPECT_EQ(line.mission, 3);
    EXPECT_STREQ(line.serverName, "Night Shift");
    EXPECT_STREQ(line.name, "Ops#1");  // '#' inside a word is text
    EXPECT_EQ(serverPort(), 2000);                    // the command line's
    // Repeated exec lines add up in the order of the file, and the last does not replace the
    // first.
    ASSERT_EQ(line.execCount, 2);
    EXPECT_STREQ(line.execFiles[0], "start.txt");
    EXPECT_STREQ(line.execFiles[1], "more.txt");
    ASSERT_EQ(line.rotationCount, 3);
    EXPECT_EQ(line.rotation[0], 0);
    EXPECT_EQ(line.rotation[1], 3);
    EXPECT_EQ(line.rotation[2], 5);
    // Given before --config on the command line, it still wins over the file.
    ASSERT_EQ(parseWithError({"--max-players", "9", "--config", file.path}, &line, &error), 0) << error;
    EXPECT_EQ(maxPlayers, 9);
}

// The number counts every line of the file, comments and empty ones too, so the rotation after a
// blank line is reported at 3. An option's name is taken as written: "--port" is unknown because a
// file leaves the dashes out. A config line is unknown as well, so one file cannot pull in
// another.
TEST(ConfigFile, ABadLineStopsTheStartWithItsNumber) {
    struct Case {
        std::string text;
        const char* reason;
    } cases[] = {
        {"dedicated\nfrobnicate 3\n", ":2: unknown option frobnicate"},
        {"max-players\n", ":1: max-players needs a value"},
        {"# fine\npublic yes\n", ":2: public takes no value"},
        {"port 0\n", ":1: --port needs 1..65535"},
        {"dedicated\n\nrotation 0 99\n", ":3: rotation needs mission numbers 0..12"},
        {"rotation x\n", ":1: rotation needs mission numbers 0..12"},
        {"config other.cfg\n", ":1: unknown option config"},
        {"--port 1093\n", ":1: unknown option --port"},
        {"server-name " + std::string(600, 'n') + "\n", ":1: line too long"},
    };
    for (const Case& c : cases) {
        ConfigFile file(c.text);
        CommandLine line;
        std::string error;
        EXPECT_EQ(parseWithError({"--config", file.path}, &line, &error), 2) << c.text;
        EXPECT_EQ(error, file.path + c.reason) << c.text;
    }
    CommandLine line;
    std::string error;
    EXPECT_EQ(parseWithError({"--config", "/nonexistent/korvane.cfg"}, &line, &error), 2);
    EXPECT_EQ(error, "cannot read /nonexistent/korvane.cfg: No such file or directory");
    // Lines only a file has are no options of the command line.
    EXPECT_EQ(parseWithError({"--host", "--rotation", "1"}, &line, &error), 2);
    EXPECT_EQ(parseWithError({"--host", "--exec", "x"}, &line, &error), 2);
}

// Only a regular file of at most 64 KB is read: a device or a FIFO named by
// mistake is refused at once instead of being read for ever or waited on.
TEST(ConfigFile, OnlyARegularFileOfAtMost64KilobytesIsRead) {
    char folder[] = "/tmp/korvane_cfgdir_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder, fifo = dir + "/fifo.cfg", large = dir + "/large.cfg";
    // Nobody opens the other end of this FIFO, so a plain blocking open for reading would hang the
    // test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    {
        // 65537 bytes, one more than the limit. The rename takes the file out of the fixture's
        // hands, so it outlives this block and is unlinked at the end.
        ConfigFile big(std::string(64 * 1024 + 1, '#'));
        ASSERT_EQ(rename(big.path.c_str(), large.c_str()), 0);
    }
    // The explicit length carries the text past its NUL: 10 bytes for the first line, 6 for "port
    // 1", the NUL, and 2 for " 2" make 19. Without it the string would stop at "port 1", which is
    // a valid line.
    ConfigFile nul(std::string("dedicated\nport 1\0 2\n", 19));
    const struct {
        std::string path, error;
    } cases[] = {
        {"/dev/zero", "/dev/zero is not a regular file"},
        {fifo, fifo + " is not a regular file"},
        {dir, dir + " is not a regular file"},
        {large, large + " is larger than 64 KB"},
        {nul.path, nul.path + ":2: a NUL byte in the line"},
    };
    for (const auto& c : cases) {
        CommandLine line;
        std::string error;
        EXPECT_EQ(parseWithError({"--config", c.path}, &line, &error), 2) << c.path;
        EXPECT_EQ(error, c.error);
    }
    // The files go first, since rmdir removes only an empty directory.
    unlink(large.c_str());
    unlink(fifo.c_str());
    rmdir(folder);
}

// --practice is a client of a host the game starts for itself: its bots,
// their skill and the first mission are for that host.
TEST(CommandLine, PracticeJoinsAHostOfItsOwnWithTheBotsAskedFor) {
    CommandLine line;
    ASSERT_EQ(parse({"--practice"}, &line), 0);
    EXPECT_EQ(line.skipDialog, 1);
    EXPECT_EQ(line.role, (int)RoleClient);
    EXPECT_EQ(line.practice, 1);
    EXPECT_EQ(line.bots, 5);
    EXPECT_EQ(line.mission, -1);
    EXPECT_STREQ(serverAddress, "127.0.0.1");
    ASSERT_EQ(parse({"--practice", "--bots", "11", "--bot-skill", "5", "--mission", "2"}, &line), 0);
    // Parsing only fills the CommandLine for these wishes; this call moves them to the globals
    // checked below.
    applyCommandLine(line);
    EXPECT_EQ(practiceGame, 1);
    // 11 is the most a practice game takes: with the player that makes 12, the highest value
    // --max-players can reach.
    EXPECT_EQ(practiceBots, 11);
    EXPECT_EQ(practiceSkill, 5);
    EXPECT_EQ(practiceMission, 2);
    EXPECT_EQ(netRole, (int)RoleClient);
    // A later test in this process must not find a practice game still switched on.
    practiceGame = 0;
    // The host a practice game starts.
    ASSERT_EQ(parse({"--dedicated", "--practice-host", "--bots", "3"}, &line), 0);
    EXPECT_EQ(line.practiceHost, 1);
    const struct {
        std::vector<std::string> args;
        const char* error;
    } refused[] = {
        {{"--practice", "--host"}, "--practice excludes --host, --join, --headless and playback"},
        {{"--practice", "--join", "h"}, "--practice excludes --host, --join, --headless and playback"},
        {{"--practice", "--headless"}, "--practice excludes --host, --join, --headless and playback"},
        {{"--practice", "--bots", "0"}, "--bots with --practice needs 1..11"},
        {{"--practice", "--bots", "12"}, "--bots with --practice needs 1..11"},
        {{"--practice-host"}, "--practice-host is for a dedicated host"},
        {{"--host", "--practice-host"}, "--practice-host is for a dedicated host"},
    };
    for (const auto& c : refused) {
        std::string error;
        EXPECT_EQ(parseWithError(c.args, &line, &error), 2) << c.args[1];
        EXPECT_EQ(error, c.error) << c.args[1];
    }
}

TEST(ConfigFile, OptionsThatContradictEachOtherNameTheLineOfTheLastOfThem) {
    // The line named is that of the later option in the clash, not the last line of the file: with
    // join on 1, port on 2 and dedicated on 3 it is 3, but with dedicated, join and port in that
    // order it is 2. The command line wins over the file only for the same option; --host against
    // the file's join is a clash.
    struct Case {
        std::string text;
        std::vector<std::string> args;  // after --config FILE
        const char* reason;             // after the file's name, or the whole error when it starts with "-"
    } cases[] = {
        {"classic-hits\n", {}, ":1: --classic-hits is for a host"},
        {"# a client\njoin 127.0.0.1\nrecord-matches\n", {}, ":3: --record-matches is for a host"},
        {"join h\n\nmission 2\n", {}, ":3: --mission is for a host"},
        {"bots 4\n", {}, ":1: --bots is for a host"},
        {"dedicated\nteam red\n", {}, ":2: --team is for a client"},
        {"admin-socket a.sock\n", {}, ":1: --admin-socket is for a host"},
        {"headless\n", {}, ":1: --headless needs --host, --join or playback"},
        // Of two lines that clash, the later one is named.
        {"join h\nport 5\ndedicated\n", {}, ":3: --host and --join exclude each other"},
        {"dedicated\njoin h\nport 5\n", {}, ":2: --host and --join exclude each other"},
        // The file's line clashes with the command line: still the line.
        {"join h\n", {"--host"}, ":1: --host and --join exclude each other"},
        // The command line said it last: no line of the file is to blame.
        {"join h\nclassic-hits\n", {"--classic-hits"}, "--classic-hits is for a host"},
    };
    for (const Case& c : cases) {
        ConfigFile file(c.text);
        std::vector<std::string> args = {"--config", file.path};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CommandLine line;
        std::string error;
        EXPECT_EQ(parseWithError(args, &line, &error), 2) << c.text;
        EXPECT_EQ(error, c.reason[0] == '-' ? std::string(c.reason) : file.path + c.reason) << c.text;
    }
    // Without a file the reason stands alone.
    CommandLine line;
    std::string error;
    EXPECT_EQ(parseWithError({"--join", "h", "--mission", "1"}, &line, &error), 2);
    EXPECT_EQ(error, "--mission is for a host");
}

TEST(ConfigFile, RotationGoesThroughItsListAndWraps) {
    // With no list the missions follow one another by number, and the last leads back to 0.
    rotationLength = 0;
    EXPECT_EQ(nextRotationMission(0), 1);
    EXPECT_EQ(nextRotationMission(missionCount - 1), 0);
    // memcpy copies raw bytes, so the element type here has to be that of rotationList, and
    // rotationLength must match the number of entries.
    const int16_t list[] = {4, 0, 7};
    rotationLength = 3;
    memcpy(rotationList, list, sizeof list);
    EXPECT_EQ(nextRotationMission(4), 0);
    EXPECT_EQ(nextRotationMission(0), 7);
    EXPECT_EQ(nextRotationMission(7), 4);
    EXPECT_EQ(nextRotationMission(2), 4);  // a mission started by hand: the list's first
    rotationLength = 0;
}

// The name a client joins with: config.dat's (the one the options screen
// saves) unless --name gives one for this run; the saved one stays either way.
TEST(CommandLine, TheJoinNameIsConfigDatsUnlessNameIsGiven) {
    // readConfig below replaces the configuration the whole process shares, so its bytes are kept
    // here and copied back at the end.
    uint8_t kept[configSize];
    memcpy(kept, configImage, configSize);
    char path[] = "/tmp/korvane_name_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    uint8_t file[configSize];
    defaultConfig(file);
    setSettingText(setting(SetPlayerName), file, "Zed");
    ASSERT_EQ(write(fd, file, configSize), (ssize_t)configSize);
    close(fd);
    struct Case {
        std::vector<std::string> args;
        const char* joins;
    } cases[] = {{{"--join", "127.0.0.1"}, "Zed"}, {{"--join", "127.0.0.1", "--name", "Ann"}, "Ann"}};
    for (const Case& c : cases) {
        // Read afresh for each case, so both start from the saved name.
        ASSERT_TRUE(readConfig(path));
        CommandLine line;
        ASSERT_EQ(parse(c.args, &line), 0);
        applyCommandLine(line);
        EXPECT_STREQ(configPlayerName(), c.joins);
        // The file is loaded again into a separate buffer to show that joining as Ann did not
        // write that name to disk.
        uint8_t saved[configSize];
        ASSERT_TRUE(loadConfigImage(path, saved));
        EXPECT_STREQ((const char*)&saved[CfgPlayerName], "Zed");
    }
    unlink(path);
    memcpy(configImage, kept, configSize);
}
