#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "common/network_settings.h"

static int parse(std::vector<std::string> args, CommandLine* line) {
    std::vector<char*> argv;
    static char name[] = "korvane";
    argv.push_back(name);
    for (auto& a : args) argv.push_back(a.data());
    char error[256];
    return parseCommandLine((int)argv.size(), argv.data(), line, error, (int)sizeof error);
}

TEST(CommandLine, FirstCharacterSelectsDebugModeAndPlayback) {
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
    EXPECT_EQ(maxPlayers, 2);
    EXPECT_EQ(timeLimitTicks, 120000);
    ASSERT_EQ(parse({"--host", "--max-players", "99", "--time-limit", "30"}, &line), 0);
    EXPECT_EQ(maxPlayers, 12);
    EXPECT_EQ(timeLimitTicks, 1000);
    ASSERT_EQ(parse({"--join", "127.0.0.1"}, &line), 0);
    EXPECT_EQ(line.role, 1);
    EXPECT_STREQ(serverAddress, "127.0.0.1");
    EXPECT_EQ(serverPort(), 1092);
}

TEST(CommandLine, BotOptionsChooseWhichPlayerDrivesAndItsSkill) {
    struct Case { std::vector<std::string> args; int bot, skill, simple; };
    const Case cases[] = {
        {{"--join", "h"}, 0, 3, 0},
        {{"--join", "h", "--bot"}, 1, 3, 0},
        {{"--join", "h", "--bot", "--bot-skill", "5"}, 1, 5, 0},
        {{"--join", "h", "--bot-skill", "1", "--bot"}, 1, 1, 0},
        {{"--join", "h", "--simple-bot"}, 0, 3, 1},
    };
    for (const Case& c : cases) {
        CommandLine line;
        ASSERT_EQ(parse(c.args, &line), 0) << c.args.back();
        EXPECT_EQ(line.bot, c.bot) << c.args.back();
        EXPECT_EQ(line.botSkill, c.skill) << c.args.back();
        EXPECT_EQ(line.simpleBot, c.simple) << c.args.back();
    }
}

TEST(CommandLine, MalformedOptionsAreRefused) {
    std::vector<std::vector<std::string>> bad = {
        {"--frobnicate"}, {"--port"}, {"--port", "0"}, {"--port", "70000"}, {"--port", "12x"},
        {"--mission", "13", "--host"}, {"--host", "--mission", "-1"}, {"--join"},
        {"--host", "--join", "x"}, {"--headless"}, {"--join", "h", "--mission", "3"},
        {"--time-limit", "-5", "--host"}, {"--screenshot", "abc", "--host"}, {"--scale", "9"},
        {"--join", "h", "--bot-skill", "0"}, {"--join", "h", "--bot-skill", "6"}, {"--join", "h", "--bot-skill"},
    };
    for (auto& args : bad) {
        CommandLine line;
        EXPECT_EQ(parse(args, &line), 2) << args[0];
    }
    std::vector<std::string> huge(5000, std::string(3000, 'z'));  // any length is safe
    CommandLine line;
    EXPECT_EQ(parse(huge, &line), 2);
}
