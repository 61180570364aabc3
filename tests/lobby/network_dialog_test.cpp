/*
 * Checks the network dialog's logic without a window: tests write into the fields of networkDialog
 * as typing would, press START, EXIT or RETRY through plain calls, and then look at the globals
 * the game reads, such as netRole, maxPlayers, serverAddress and serverTitle. The Dialog fixture
 * opens a fresh dialog in a scratch directory, with a fixed player name, locale and saved
 * countdown. Suites with parameters build on it for host numbers, ports and countdown files, while
 * the list page suite sets the list state directly. These globals outlive a test, so several tests
 * put them back at their end.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "common/config_image.h"
#include "common/game_state.h"
#include "common/network_settings.h"
#include "lobby/lobby_client.h"
#include "lobby/network_dialog.h"
#include "tests/lobby/lobby_test_support.h"

namespace {

// The content of data/rwt.dat for a countdown: four bytes, lowest first. 13 becomes 0D 00 00 00
// and -1 becomes FF FF FF FF; the unsigned copy makes the shifts of a negative number well
// defined.
std::string countdownBytes(int32_t value) {
    uint32_t v = (uint32_t)value;
    return std::string{(char)(v & 255), (char)(v >> 8 & 255), (char)(v >> 16 & 255), (char)(v >> 24)};
}

// A dialog as it is on creation, without a countdown running.
class Dialog : public ScratchDirectory {
protected:
    // Everything openNetworkDialog reads has to be in place before it is called: the working
    // directory, the locale, the configured name and the countdown file. LC_ALL and LC_CTYPE are
    // removed so that LANG alone sets the language, which the test of the Japanese title relies
    // on.
    void SetUp() override {
        ScratchDirectory::SetUp();
        setenv("LANG", "C", 1);
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
        memset(configImage + CfgPlayerName, 0, 21);
        memcpy(configImage + CfgPlayerName, "Player", 6);
        // A saved zero leaves no wait, so the fetch button starts enabled; without the file the
        // dialog would begin a ten second countdown.
        writeFile("data/rwt.dat", countdownBytes(0));
        // Announcements go to a port where no lobby listens.
        snprintf(lobbyHost, sizeof lobbyHost, "127.0.0.1:%d", freeLoopbackPort());
        openNetworkDialog();
    }
    // Leaves the lobby first, while the scratch directory is still the working directory.
    void TearDown() override {
        removeFromLobby();
        ScratchDirectory::TearDown();
    }
    // Starts an unannounced game as host with the two given texts; the port and the title stay as
    // the dialog filled them.
    void startAsHost(const char* maxText, const char* timeText) {
        networkDialog.serverTicked = 1;
        networkDialog.publicTicked = 0;
        snprintf(networkDialog.maxPlayersText, dialogTextSize, "%s", maxText);
        snprintf(networkDialog.timeLimitText, dialogTextSize, "%s", timeText);
        pressStart();
    }
};

TEST_F(Dialog, CreationFillsEveryControl) {
    // The role is -1 until START succeeds, then 0 for a host and 1 for a client.
    EXPECT_EQ(netRole, -1);
    EXPECT_STREQ(networkDialog.address, "");
    EXPECT_STREQ(networkDialog.port, "1092");
    EXPECT_EQ(networkDialog.serverTicked, 0);
    EXPECT_EQ(networkDialog.publicTicked, 0) << "a game is announced only when asked for";
    EXPECT_STREQ(networkDialog.serverName, "Player's korvane online test1.8 server");
    EXPECT_STREQ(networkDialog.maxPlayersText, "10");
    EXPECT_STREQ(networkDialog.timeLimitText, "150");
    EXPECT_STREQ(networkDialog.message, "") << "no placeholder before a fetch";
    EXPECT_STREQ(networkDialog.fetchLabel, "GET SERVER LIST");
    EXPECT_EQ(networkDialog.fetchEnabled, 1);
    EXPECT_EQ(networkDialog.closed, 0);
}

TEST_F(Dialog, DefaultServerNameOnAJapaneseSystemAndWithAFullLengthName) {
    setenv("LANG", "ja_JP.UTF-8", 1);
    char name[dialogTextSize];
    formatDefaultServerName(name, sizeof name);
    EXPECT_STREQ(name, "Player's korvane online test1.8 server [JP]");
    // A configuration whose name fills its field without a terminator.
    memset(configImage + CfgPlayerName, 'N', 21);
    setenv("LANG", "en_US.UTF-8", 1);
    formatDefaultServerName(name, sizeof name);
    EXPECT_EQ(std::string(name), std::string(20, 'N') + "'s korvane online test1.8 server");
}

TEST_F(Dialog, BotsFieldKeepsPeoplePlusBotsAtItsNumber) {
    EXPECT_STREQ(networkDialog.botsText, "0");
    struct Case { const char* text; int32_t bots; };
    // Numbers above 12 are cut to 12; negative numbers and text that is no number give 0.
    const Case cases[] = {{"6", 6}, {"99", 12}, {"abc", 0}, {"-2", 0}, {"0", 0}};
    for (const Case& c : cases) {
        // START closes the dialog, so each case opens a new one before typing.
        openNetworkDialog();
        snprintf(networkDialog.botsText, dialogTextSize, "%s", c.text);
        startAsHost("10", "150");
        EXPECT_EQ(hostBotTarget, c.bots) << c.text;
    }
    // The bot target is a global that would otherwise carry over into later tests.
    hostBotTarget = 0;
}

// NAME starts as the configured name; START takes a changed one for the
// run and marks it to be saved, one left as it was is not.
TEST_F(Dialog, NameFieldGivesTheRunItsNameAndTheDefaultTitleFollows) {
    EXPECT_STREQ(networkDialog.playerName, "Player");
    struct Case {
        const char* typed;
        const char* name;  // in the configuration after START
        int32_t changed;
    };
    // Spaces around the name are dropped, and a name left empty by that counts as unchanged. The
    // field holds 20 bytes and a terminator: 19 letters and a two-byte character need 21, so the
    // whole character goes and 19 bytes stay. The last name is three characters of three bytes
    // each, 9 in all, and fits.
    const Case cases[] = {
        {"Player", "Player", 0},
        {"  Alice  ", "Alice", 1},
        {"", "Player", 0},   // nothing typed keeps the old name
        {"   ", "Player", 0},
        // 19 bytes and a two-byte character: the character is not cut in two.
        {"abcdefghijklmnopqrs\xC3\xB6", "abcdefghijklmnopqrs", 1},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 1},
    };
    for (const Case& c : cases) {
        memset(configImage + CfgPlayerName, 0, 21);
        memcpy(configImage + CfgPlayerName, "Player", 6);
        // Reopening fills NAME and the title from the configuration just reset, so every case
        // begins with the default title for "Player". Only a title still equal to that default is
        // rewritten for the new name.
        openNetworkDialog();
        snprintf(networkDialog.playerName, dialogTextSize, "%s", c.typed);
        networkDialog.serverTicked = 1;
        pressStart();
        EXPECT_STREQ(configPlayerName(), c.name) << c.typed;
        EXPECT_EQ(networkDialog.nameChanged, c.changed) << c.typed;
        EXPECT_EQ(std::string(networkDialog.serverName), std::string(c.name) + "'s korvane online test1.8 server")
            << c.typed;
    }
    // A title the player wrote himself stays.
    memset(configImage + CfgPlayerName, 0, 21);
    memcpy(configImage + CfgPlayerName, "Player", 6);
    openNetworkDialog();
    // Here both fields are edited: the name is taken over, but the title differs from the default
    // and is left alone.
    snprintf(networkDialog.playerName, dialogTextSize, "Bob");
    snprintf(networkDialog.serverName, dialogTextSize, "Night Shift");
    pressStart();
    EXPECT_STREQ(networkDialog.serverName, "Night Shift");
    EXPECT_STREQ(configPlayerName(), "Bob");
    memset(configImage + CfgPlayerName, 0, 21);
    memcpy(configImage + CfgPlayerName, "Player", 6);
}

// PRACTICE: a client of a host of its own, whatever PORT says; its numbers
// are held to what a practice host takes.
TEST_F(Dialog, PracticeStartsAClientOfItsOwnHostWithTheBotsAndSkillHeldInRange) {
    EXPECT_EQ(networkDialog.practiceTicked, 0);
    EXPECT_STREQ(networkDialog.practiceBotsText, "5");
    EXPECT_STREQ(networkDialog.practiceSkillText, "3");
    EXPECT_EQ(networkDialog.practiceMission, -1);
    struct Case {
        const char* bots;
        const char* skill;
        int32_t mission;
        int32_t wantBots, wantSkill;
    };
    // Bots are held to 1 to 11 and skill to 1 to 5, and text that is no number ends at the lower
    // bound: "99" and "9" give 11 and 5, "x" and "" give 1 and 1. A negative mission such as -7
    // becomes -1, while 12 passes unchanged.
    const Case cases[] = {{"3", "5", 2, 3, 5}, {"0", "0", -1, 1, 1}, {"99", "9", -1, 11, 5},
                          {"x", "", 12, 1, 1}, {"11", "1", -7, 11, 1}};
    for (const Case& c : cases) {
        openNetworkDialog();
        networkDialog.practiceTicked = 1;
        networkDialog.serverTicked = 1;  // practice wins
        // A port that would stop an ordinary START must not stop practice, which does not use the
        // field.
        snprintf(networkDialog.port, dialogTextSize, "not a port");
        snprintf(networkDialog.practiceBotsText, dialogTextSize, "%s", c.bots);
        snprintf(networkDialog.practiceSkillText, dialogTextSize, "%s", c.skill);
        networkDialog.practiceMission = c.mission;
        pressStart();
        EXPECT_EQ(networkDialog.closed, 1) << c.bots;
        EXPECT_EQ(netRole, (int)RoleClient) << c.bots;
        EXPECT_EQ(practiceGame, 1);
        EXPECT_EQ(practiceBots, c.wantBots) << c.bots;
        EXPECT_EQ(practiceSkill, c.wantSkill) << c.skill;
        EXPECT_EQ(practiceMission, c.mission < 0 ? -1 : c.mission);
        EXPECT_EQ(announceOn, 0);
    }
    // Cleared because offerRetry looks at this global to decide whether the lost game was a
    // practice game.
    practiceGame = 0;
}

// After a game whose connection ended the dialog says why, keeps that
// game's address and port, and RETRY joins it again whatever was typed since.
TEST_F(Dialog, AfterALostGameTheDialogSaysWhyAndRetryJoinsThatGameAgain) {
    EXPECT_EQ(networkDialog.retryOffered, 0);
    snprintf(serverAddress, sizeof serverAddress, "game.example.org");
    snprintf(serverPortText, sizeof serverPortText, "2001");
    practiceGame = 0;
    // The address, port and practice flag of the lost game are taken from the globals at this
    // moment, so they must be set before the call. The notice and the reason are joined with " - "
    // in the message.
    offerRetry("Kicky auto kicked (afk) 11-22-33", "the host closed the connection");
    openNetworkDialog();
    EXPECT_STREQ(networkDialog.message, "Kicky auto kicked (afk) 11-22-33 - the host closed the connection");
    EXPECT_EQ(networkDialog.retryOffered, 1);
    EXPECT_STREQ(networkDialog.address, "game.example.org");
    EXPECT_STREQ(networkDialog.port, "2001");
    // Both edits would change what START does; RETRY has to ignore them and join as a client at
    // the address kept from before.
    snprintf(networkDialog.address, dialogTextSize, "elsewhere");
    networkDialog.serverTicked = 1;
    pressRetry();
    EXPECT_EQ(networkDialog.closed, 1);
    EXPECT_EQ(netRole, (int)RoleClient);
    EXPECT_STREQ(serverAddress, "game.example.org");
    EXPECT_EQ(serverPort(), 2001);
    // Without a notice the reason stands alone; a practice game is retried as one.
    practiceGame = 1;
    offerRetry("", "the connection failed: Connection reset by peer");
    openNetworkDialog();
    EXPECT_STREQ(networkDialog.message, "the connection failed: Connection reset by peer");
    EXPECT_EQ(networkDialog.practiceTicked, 1);
    pressRetry();
    EXPECT_EQ(practiceGame, 1);
    EXPECT_EQ(netRole, (int)RoleClient);
    practiceGame = 0;
}

// The two texts typed by a host and the values START must make of them. Time is typed in seconds
// and kept in ticks, 100 for every 3 seconds: 150 gives 5000 and 30 gives 1000.
struct HostCase {
    const char* maxText;
    const char* timeText;
    int32_t players;
    int32_t ticks;
};

// Runs each case through the Dialog fixture, so no case sees the fields or files of the one
// before.
class HostSettings : public Dialog, public ::testing::WithParamInterface<HostCase> {};

TEST_P(HostSettings, ReadWithFixedMaxima) {
    startAsHost(GetParam().maxText, GetParam().timeText);
    EXPECT_EQ(netRole, 0);
    EXPECT_EQ(maxPlayers, GetParam().players);
    EXPECT_EQ(timeLimitTicks, GetParam().ticks);
    EXPECT_EQ(announceOn, 0);
    EXPECT_EQ(networkDialog.closed, 1);
}

// Only the first four characters of either field count. "36000" is read as 3600 seconds, which is
// 120000 ticks, and "00012" as 1 player, which is then raised to 2.
INSTANTIATE_TEST_SUITE_P(Dialog, HostSettings,
                         ::testing::Values(HostCase{"1", "150", 2, 5000},       // raised to two
                                           HostCase{"99", "9999", 12, 120000},  // cut to 12 and 3600 s
                                           HostCase{"abc", "30", 2, 1000},      // not a number
                                           HostCase{"7", "36000", 7, 120000},   // four characters read
                                           HostCase{"00012", "0", 2, 0},        // "0001" read
                                           HostCase{"-3", "-30", 2, -1000}));

// SERVER is unticked on creation, so START joins as a client. Unlike the host's number fields, the
// port is not cut to four characters: "10920" must not turn into 1092.
TEST_F(Dialog, ClientStartKeepsAddressAndTheWholeFiveDigitPort) {
    snprintf(networkDialog.address, dialogTextSize, "game.example.org");
    snprintf(networkDialog.port, dialogTextSize, "10920");
    pressStart();
    EXPECT_EQ(netRole, 1);
    EXPECT_STREQ(serverAddress, "game.example.org");
    EXPECT_STREQ(serverPortText, "10920");
    EXPECT_EQ(serverPort(), 10920);
}

struct PortCase {
    const char* text;
    int32_t port;  // 0: refused
};

class PortField : public Dialog, public ::testing::WithParamInterface<PortCase> {};

TEST_P(PortField, FiveDigitsFrom1To65535ElseRefusedWithAMessage) {
    // A known earlier port and a role of -1 make a refusal visible: after a refused START both
    // must still be there.
    snprintf(serverPortText, sizeof serverPortText, "1092");
    networkDialog.serverTicked = 1;
    networkDialog.publicTicked = 0;
    snprintf(networkDialog.port, dialogTextSize, "%s", GetParam().text);
    netRole = -1;
    pressStart();
    if (GetParam().port == 0) {
        EXPECT_STRNE(dialogPortProblem(networkDialog.port), "");
        EXPECT_EQ(networkDialog.closed, 0) << "START must stay off";
        EXPECT_EQ(netRole, -1);
        EXPECT_STREQ(serverPortText, "1092");
    } else {
        EXPECT_STREQ(dialogPortProblem(networkDialog.port), "");
        EXPECT_EQ(networkDialog.closed, 1);
        EXPECT_EQ(netRole, 0);
        EXPECT_EQ(serverPort(), GetParam().port);
    }
}

// Spaces around the number and leading zeros are allowed, and "01092" is decimal 1092. Refused are
// zero, anything above 65535, an empty field, a sign, a letter and a sixth digit.
INSTANTIATE_TEST_SUITE_P(Dialog, PortField,
                         ::testing::Values(PortCase{"21000", 21000}, PortCase{"1", 1}, PortCase{"65535", 65535},
                                           PortCase{" 2000 ", 2000}, PortCase{"01092", 1092},
                                           PortCase{"70000", 0}, PortCase{"65536", 0}, PortCase{"0", 0},
                                           PortCase{"", 0}, PortCase{"123456", 0}, PortCase{"12a", 0},
                                           PortCase{"-5", 0}, PortCase{"00000", 0}));

// Of the 200 letters typed, 127 are kept and the rest is dropped without refusing START.
TEST_F(Dialog, OverLongAddressIsCutTo127Characters) {
    std::string longAddress(200, 'a');
    snprintf(networkDialog.address, dialogTextSize, "%s", longAddress.c_str());
    pressStart();
    EXPECT_EQ(std::string(serverAddress), std::string(127, 'a'));
}

TEST_F(Dialog, PublicHostAnnouncesItsCleanedTitle) {
    networkDialog.serverTicked = 1;
    networkDialog.publicTicked = 1;
    // The "&" separates the fields of a server list line, so a title may not contain one; it
    // becomes a space. "R D " and 80 letters make 84 characters, of which the title keeps 59: the
    // four and 55 letters.
    std::string name = "R&D " + std::string(80, 'x');
    snprintf(networkDialog.serverName, dialogTextSize, "%s", name.c_str());
    // A value left from an earlier game, to show that START sets it back to 0.
    seenNetState = 2;
    pressStart();
    EXPECT_EQ(announceOn, 1);
    EXPECT_EQ(seenNetState, 0);
    EXPECT_EQ(std::string(serverTitle), ("R D " + std::string(80, 'x')).substr(0, 59));
}

TEST_F(Dialog, ATitleInAnyLanguageIsCutAtACharacter) {
    networkDialog.serverTicked = 1;
    networkDialog.publicTicked = 1;
    // 58 bytes, then an "ö" that the 59 bytes of the title would cut in two.
    std::string name = std::string(58, 'x') + "\xC3\xB6 server";
    // With the two-byte character the title would reach 60 bytes, one more than fits, so it ends
    // before that character at 58.
    snprintf(networkDialog.serverName, dialogTextSize, "%s", name.c_str());
    pressStart();
    EXPECT_EQ(std::string(serverTitle), std::string(58, 'x'));
}

// START discards the remaining wait: although 30 seconds were left, the file holds 0 and the next
// dialog can fetch at once.
TEST_F(Dialog, StartRightAfterAFetchStoresZero) {
    fetchCountdown = 30;
    pressStart();
    saveFetchCountdown();
    EXPECT_EQ(readFile("data/rwt.dat"), countdownBytes(0));
}

// EXIT, unlike START, keeps the wait: the 7 seconds left are written out, so leaving and reopening
// the dialog does not shorten it.
TEST_F(Dialog, ExitStoresTheRemainingSeconds) {
    fetchCountdown = 7;
    pressExit();
    saveFetchCountdown();
    EXPECT_EQ(netRole, -1);
    EXPECT_EQ(networkDialog.closed, 1);
    EXPECT_EQ(readFile("data/rwt.dat"), countdownBytes(7));
}

// Closing the window counts as cancelling, with the same role as EXIT.
TEST_F(Dialog, ClosingLeavesTheRoleCancelled) {
    closeNetworkDialog();
    EXPECT_EQ(netRole, -1);
    EXPECT_EQ(networkDialog.closed, 1);
}

struct SavedCountdown {
    const char* what;
    std::string bytes;  // empty: no file
    int32_t loaded;
};

class CountdownFile : public Dialog, public ::testing::WithParamInterface<SavedCountdown> {};

TEST_P(CountdownFile, Loads) {
    // The fixture has already written a countdown file, which must go for the case that has none.
    std::filesystem::remove("data/rwt.dat");
    if (!GetParam().bytes.empty()) writeFile("data/rwt.dat", GetParam().bytes);
    loadFetchCountdown();
    EXPECT_EQ(fetchCountdown.load(), GetParam().loaded);
}

// A missing file or one shorter than four bytes gives the default of 10 seconds. A negative value
// counts as finished and gives 0, and a value too large is cut to 600, so a damaged file cannot
// lock the button for years. The two-byte string needs its explicit length because it contains a
// zero byte.
INSTANTIATE_TEST_SUITE_P(Dialog, CountdownFile,
                         ::testing::Values(SavedCountdown{"missing", "", 10},
                                           SavedCountdown{"remaining", countdownBytes(13), 13},
                                           SavedCountdown{"finished", countdownBytes(-1), 0},
                                           SavedCountdown{"short", std::string("\x05\x00", 2), 10},
                                           SavedCountdown{"damaged", countdownBytes(0x7fffffff), 600}),
                         [](const auto& info) { return std::string(info.param.what); });

// Opens the dialog a second time, because the fixture's own opening found a saved zero.
TEST_F(Dialog, WithoutSavedCountdownTheButtonStartsDisabled) {
    std::filesystem::remove("data/rwt.dat");
    openNetworkDialog();
    EXPECT_EQ(networkDialog.fetchEnabled, 0);
    // The countdown thread takes one second off before its first wait.
    EXPECT_GE(fetchCountdown.load(), 9);
    EXPECT_LE(fetchCountdown.load(), 10);
}

TEST_F(Dialog, PickingAServerFillsAddressAndPort) {
    // One server per line, as address, port and name separated by "&". The file must exist before
    // the dialog is opened, which is when it is loaded.
    writeFile("list.dat", "10.1.2.3&1500&one\n10.9.9.9&1092&two\n");
    openNetworkDialog();
    ASSERT_EQ(listCount, 2);
    selectServer(1);
    EXPECT_STREQ(networkDialog.address, "10.9.9.9");
    EXPECT_STREQ(networkDialog.port, "1092");
    // Valid indexes here are 0 and 1. One past the end and a negative one must leave the selection
    // and both fields as they were.
    selectServer(2);  // no such entry
    selectServer(-1);
    EXPECT_STREQ(networkDialog.address, "10.9.9.9");
    EXPECT_EQ(networkDialog.selected, 1);
}

// The list state of one case, with the page counted from 0, and the page text and next button
// state expected from it.
struct ListPage {
    const char* what;
    int32_t page, listed, servers;  // servers -1: the lobby did not say
    const char* named;
    bool next;
};

// Needs neither files nor an open dialog, so it does without the Dialog fixture and its scratch
// directory.
class ListPages : public ::testing::TestWithParam<ListPage> {};

// Which page of how many the list box shows, and whether ">" has a page to go to.
TEST_P(ListPages, AreNamedBesideThePageButtons) {
    const ListPage& k = GetParam();
    // Held for the whole case, so the two functions called below run under the caller's lock and
    // must not take this mutex themselves.
    std::lock_guard<std::mutex> hold(dialogLock);
    networkDialog.listPage = k.page;
    networkDialog.listServers = k.servers;
    listCount = k.listed;
    char named[32];
    formatListPage(named, (int32_t)sizeof named);
    EXPECT_STREQ(named, k.named);
    EXPECT_EQ(listHasNextPage(), k.next);
    // Leaves no entries counted for tests that run later in the same program.
    listCount = 0;
}

// A page holds 50 servers. 120 of them make 3 pages, so index 0 is "page 1 of 3" and has a next
// one. Without a count, a full page is taken to have a successor and a shorter one is the last.
// With 60 servers there are 2 pages, but while index 3 is shown the total is raised to 4, so the
// text never reads "page 4 of 2".
INSTANTIATE_TEST_SUITE_P(
    Cases, ListPages,
    ::testing::Values(ListPage{"OnePageUncounted", 0, 3, -1, "", false},
                      ListPage{"OnePageCounted", 0, 3, 3, "", false},
                      ListPage{"FullOnlyPage", 0, 50, 50, "", false},
                      ListPage{"FirstOfThree", 0, 50, 120, "page 1 of 3", true},
                      ListPage{"LastOfThree", 2, 20, 120, "page 3 of 3", false},
                      ListPage{"FullPageUncounted", 0, 50, -1, "page 1", true},
                      ListPage{"LaterPageUncounted", 1, 3, -1, "page 2", false},
                      ListPage{"FewerThanThePageShown", 3, 2, 60, "page 4 of 4", false},
                      ListPage{"NoServersLeft", 0, 0, 0, "", false}),
    [](const ::testing::TestParamInfo<ListPage>& i) { return std::string(i.param.what); });

}  // namespace
