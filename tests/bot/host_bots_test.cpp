// A dedicated host that fills its seats with bots, as real processes on
// loopback: the bots join, are marked in the status, keep no score file,
// leave the last seat free, make room for people at the next match start,
// and end with the host however it ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/game_process.h"
#include "tests/support/process_tree.h"

namespace {

class HostBots : public ::testing::TestWithParam<int> {};

TEST_P(HostBots, SixJoinWithinTenSecondsAndEndWithTheHost) {
    auto dir = freshRunDir("hostbots");
    ASSERT_FALSE(dir.empty());
    int port = freeLoopbackPort();
    GameProcess host = startGame(dir, {"--dedicated", "--port", std::to_string(port), "--bots", "6"});
    ASSERT_TRUE(waitForOutput(host, " join", 6, 10000)) << gameOutput(host);
    std::vector<pid_t> bots = childrenOf(host.pid);
    EXPECT_EQ(bots.size(), 6u);
    ASSERT_TRUE(typeLine(host, "status"));
    ASSERT_TRUE(waitForOutput(host, " bot 3\n", 6, 5000)) << gameOutput(host);
    for (const char* name : {"bot-Ada", "bot-Bram", "bot-Cleo", "bot-Dov", "bot-Edda", "bot-Finn"})
        EXPECT_NE(gameOutput(host).find(std::string(name) + " join"), std::string::npos) << name;
    int signal = GetParam();
    int status = stopGame(host, signal);
    if (signal == SIGKILL) { EXPECT_EQ(status, 128 + SIGKILL); }
    EXPECT_TRUE(allEndWithin(bots, 5000)) << "a bot outlived its host";
    EXPECT_FALSE(std::filesystem::exists(dir / "score.txt")) << "bots keep no score";
}

INSTANTIATE_TEST_SUITE_P(Signals, HostBots, ::testing::Values(SIGTERM, SIGKILL));

// A dedicated host runs without config.dat; so do the bots it starts there.
TEST(HostBotSeats, BotsJoinAHostThatRunsWithoutConfigDat) {
    auto dir = freshRunDir("hostbotsnocfg");
    ASSERT_FALSE(dir.empty());
    std::filesystem::remove(dir / "config.dat");
    GameProcess host = startGame(dir, {"--dedicated", "--port", std::to_string(freeLoopbackPort()), "--bots", "2"});
    EXPECT_TRUE(waitForOutput(host, " join", 2, 10000)) << gameOutput(host);
    EXPECT_EQ(gameOutput(host).find("bots cannot start"), std::string::npos);
    stopGame(host);
}

// A bot the host refuses is started again, with waits that grow, for as long
// as the host wants it; each refusal is logged with its reason, and addbot
// starts one at once and says so. A bot banned while watching writes no score.
TEST(HostBotSeats, ARefusedBotIsStartedAgainUntilItJoinsAndEachRefusalIsLogged) {
    auto dir = freshRunDir("hostbotsrefused");
    ASSERT_FALSE(dir.empty());
    GameProcess host = startGame(dir, {"--dedicated", "--port", std::to_string(freeLoopbackPort()), "--bots", "1"});
    // A failed assertion returns early: the host (and so its bots) still ends.
    struct StopOnReturn {
        GameProcess& game;
        ~StopOnReturn() {
            if (game.pid > 0) stopGame(game);
        }
    } stopOnReturn{host};
    ASSERT_TRUE(waitForOutput(host, "bot-Ada join\n", 1, 10000)) << gameOutput(host);
    ASSERT_TRUE(typeLine(host, "status"));
    ASSERT_TRUE(waitForOutput(host, " bot 3\n", 1, 5000)) << gameOutput(host);
    std::smatch m;
    std::string out = gameOutput(host);
    ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(\n *(\d+) bot-Ada .* ([0-9A-F]{2}-[0-9A-F]{2}-[0-9A-F]{2}) watching bot 3\n)")))
        << out;
    const std::string number = m[1], identity = m[2];
    // A bot is never banned: the ban of one kicks it, and the list stays empty.
    ASSERT_TRUE(typeLine(host, "idban " + number));
    ASSERT_TRUE(waitForOutput(host, "bot-Ada kicked\n", 1, 5000)) << gameOutput(host);
    ASSERT_TRUE(typeLine(host, "ban " + number));
    ASSERT_TRUE(typeLine(host, "banlist"));
    ASSERT_TRUE(waitForOutput(host, "identity bans: none\n", 1, 5000)) << gameOutput(host);
    EXPECT_NE(gameOutput(host).find("address ban: none\n"), std::string::npos) << gameOutput(host);
    EXPECT_EQ(gameOutput(host).find("envid-banned"), std::string::npos) << gameOutput(host);
    // The bots share the host's identity: banned by hand in the file, it
    // refuses every bot after.
    {
        std::ofstream bans(dir / "banlist.txt");
        bans << identity << "\n";
    }
    ASSERT_TRUE(typeLine(host, "banlist reload"));
    ASSERT_TRUE(waitForOutput(host, "banlist: 0 address bans, 1 identity bans\n", 1, 5000)) << gameOutput(host);
    ASSERT_TRUE(typeLine(host, "kickbot"));
    ASSERT_TRUE(typeLine(host, "addbot"));
    const std::string refused = "bot-Ada: refused: you are not welcome " + identity + "\n";
    // The refused bot has ended once its name is given to the next one.
    ASSERT_TRUE(waitForOutput(host, refused, 1, 10000)) << gameOutput(host);
    EXPECT_FALSE(std::filesystem::exists(dir / "score.txt")) << "the refused bot wrote a score file";
    // More than three times: the host does not give up while it wants the bot.
    ASSERT_TRUE(waitForOutput(host, refused, 4, 25000)) << gameOutput(host);
    EXPECT_EQ(gameOutput(host).find("bots cannot start"), std::string::npos);
    // The operator lifts the ban and asks for one more: it starts at once.
    ASSERT_TRUE(typeLine(host, "unban " + identity));
    size_t before = gameOutput(host).size();
    ASSERT_TRUE(typeLine(host, "addbot"));
    EXPECT_TRUE(waitForOutput(host, "bots: 2 with the players; bot-", 1, 5000)) << gameOutput(host);
    EXPECT_TRUE(waitForOutput(host, "last failed start: " + refused, 1, 5000)) << gameOutput(host);
    // That one and the next one join.
    auto joinsSince = [&]() { return countOf(gameOutput(host).substr(before), " join\n"); };
    for (int i = 0; i < 200 && joinsSince() < 2; i++) usleep(100 * 1000);
    EXPECT_EQ(joinsSince(), 2) << gameOutput(host);
    EXPECT_EQ(countOf(gameOutput(host).substr(before), "bot-Ada join\n"), 1) << gameOutput(host);
    EXPECT_EQ(stopGame(host), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "score.txt")) << "bots keep no score";
}

// The command line of a running process, its arguments joined by spaces.
std::string commandLineOf(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/cmdline");
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    for (char& c : all)
        if (c == '\0') c = ' ';
    return all;
}

// addbot takes a skill and a team, in either order, each optional; the
// status shows each bot's skill; "bots N" sets how many seats bots fill.
TEST(HostBotSeats, EachBotHasTheSkillAndTeamItWasAddedWith) {
    auto dir = freshRunDir("hostbotskills");
    ASSERT_FALSE(dir.empty());
    GameProcess host = startGame(dir, {"--dedicated", "--port", std::to_string(freeLoopbackPort()), "--bot-skill", "2"});
    ASSERT_TRUE(waitForOutput(host, "start server!", 1, 10000)) << gameOutput(host);
    ASSERT_TRUE(typeLine(host, "addbot 5 red"));
    EXPECT_TRUE(waitForOutput(host, "bots: 1 with the players; bot-Ada starts, skill 5, for RED", 1, 5000)) << gameOutput(host);
    ASSERT_TRUE(typeLine(host, "addbot blue"));
    EXPECT_TRUE(waitForOutput(host, "; bot-Bram starts, skill 2, for BLUE", 1, 5000)) << gameOutput(host);
    ASSERT_TRUE(typeLine(host, "addbot 7"));
    EXPECT_TRUE(waitForOutput(host, "addbot [SKILL 1..5] [red|blue]", 1, 5000)) << gameOutput(host);
    ASSERT_TRUE(waitForOutput(host, " join\n", 2, 10000)) << gameOutput(host);
    std::vector<pid_t> bots = childrenOf(host.pid);
    ASSERT_EQ(bots.size(), 2u);
    int red = 0, blue = 0;
    for (pid_t p : bots) {
        std::string line = commandLineOf(p);
        red += line.find("--bot-skill 5 ") != std::string::npos && line.find("--team red") != std::string::npos;
        blue += line.find("--bot-skill 2 ") != std::string::npos && line.find("--team blue") != std::string::npos;
    }
    EXPECT_EQ(red, 1);
    EXPECT_EQ(blue, 1);
    ASSERT_TRUE(typeLine(host, "status"));
    ASSERT_TRUE(waitForOutput(host, "bot 2\n", 1, 5000)) << gameOutput(host);
    std::string out = gameOutput(host);
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(\n *\d+ bot-Ada .* watching bot 5\n)"))) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(\n *\d+ bot-Bram .* watching bot 2\n)"))) << out;
    // One seat fewer for bots: the newest goes, between matches at once.
    ASSERT_TRUE(typeLine(host, "bots 1"));
    EXPECT_TRUE(waitForOutput(host, "bots: 1 with the players, skill 2", 1, 5000)) << gameOutput(host);
    EXPECT_TRUE(waitForOutput(host, "bot-Bram left\n", 1, 5000)) << gameOutput(host);
    ASSERT_TRUE(typeLine(host, "bots 13"));
    EXPECT_TRUE(waitForOutput(host, "bots needs a number 0..12", 1, 5000)) << gameOutput(host);
    EXPECT_EQ(stopGame(host), 0);
}

TEST(HostBotSeats, BotsLeaveTheLastSeatFreeAndMakeRoomAtTheNextMatch) {
    auto dir = freshRunDir("hostbotseats");
    ASSERT_FALSE(dir.empty());
    int port = freeLoopbackPort();
    // Four seats and bots wanted for all: three bots, one seat kept for a person.
    GameProcess host = startGame(dir, {"--dedicated", "--port", std::to_string(port), "--max-players", "4",
                                       "--bots", "4", "--mission", "0", "--time-limit", "4"});
    ASSERT_TRUE(waitForOutput(host, " join", 3, 10000)) << gameOutput(host);
    ASSERT_TRUE(waitForOutput(host, "START - ", 1, 10000)) << gameOutput(host);
    EXPECT_EQ(countOf(gameOutput(host), " join"), 3) << gameOutput(host);
    // A person takes the free seat; the next match starts with one bot fewer.
    auto personDir = freshRunDir("hostbotperson");
    GameProcess person = startGame(personDir, {"--headless", "--join", "127.0.0.1", "--port",
                                               std::to_string(port), "--simple-bot", "--name", "Pat"});
    ASSERT_TRUE(waitForOutput(host, "Pat join", 1, 10000)) << gameOutput(host);
    std::string before = gameOutput(host);
    EXPECT_EQ(before.find(" left"), std::string::npos) << "no bot leaves in the middle of a match";
    ASSERT_TRUE(waitForOutput(host, "START - ", 2, 20000)) << gameOutput(host);
    std::string out = gameOutput(host);
    size_t secondStart = out.find("START - ", out.find("START - ") + 1);
    size_t left = out.find(" left\n");
    ASSERT_NE(left, std::string::npos) << out;
    EXPECT_LT(left, secondStart) << "the bot left as the match started";
    // The console: no bot may take the last seat; kickbot lets one go at once.
    ASSERT_TRUE(typeLine(host, "addbot"));
    EXPECT_TRUE(waitForOutput(host, "no seat left for a bot", 1, 5000)) << gameOutput(host);
    ASSERT_TRUE(typeLine(host, "kickbot"));
    EXPECT_TRUE(waitForOutput(host, " left\n", 2, 5000)) << gameOutput(host);
    ASSERT_TRUE(typeLine(host, "kickbot 99"));
    EXPECT_TRUE(waitForOutput(host, "no such bot", 1, 5000)) << gameOutput(host);
    stopGame(person);
    stopGame(host);
}

// Nobody picks a mission on a host without a window: with bots and no
// --mission it begins its rotation once they are all in.
TEST(HostBotSeats, ADedicatedHostWithBotsAndNoMissionStartsAMatchOnceTheyAreIn) {
    auto dir = freshRunDir("hostbotsnomission");
    ASSERT_FALSE(dir.empty());
    int port = freeLoopbackPort();
    GameProcess host = startGame(dir, {"--dedicated", "--port", std::to_string(port), "--bots", "4"});
    ASSERT_TRUE(waitForOutput(host, "START - ", 1, 20000)) << gameOutput(host);
    std::string out = gameOutput(host);
    size_t start = out.find("START - ");
    size_t lastJoin = out.rfind(" join\n", start);
    ASSERT_NE(lastJoin, std::string::npos) << out;
    EXPECT_EQ(countOf(out.substr(0, start), " join\n"), 4) << "the match waited for every bot:\n" << out;
    EXPECT_EQ(stopGame(host), 0) << gameErrors(host);
}

}  // namespace
