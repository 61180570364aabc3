// The command table's effects on the session state, in this process.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "chat/chat_line.h"
#include "chat/commands.h"
#include "chat/message_log.h"
#include "common/config_image.h"
#include "common/game_state.h"
#include "common/network_settings.h"
#include "match/server_counters.h"
#include "net/address_bans.h"
#include "net/ban_list.h"
#include "net/host_state.h"
#include "net/session_table.h"
#include "net/transport.h"

namespace {

// These tests run single command lines against the global session state and check what was logged,
// changed or queued for the host. The fixture fills the session table with known names and slots,
// and run() puts a line into the chat text, executes it and returns the newest log entry. netRole
// decides which commands act: the tests use 0 for the host's and 1 for the client's, and each test
// sets it before its first command.
class Commands : public ::testing::Test {
protected:
    void SetUp() override {
        replayMode = 0;
        logEcho = 0;
        maxPlayers = 12;
        spectateRandom = 1;
        localSlot = 0;
        autoPlay = 0;
        autoRotate = 1;
        sessionIndex = -1;
        clearLog();
        memset(hostConnections, 0, sizeof hostConnections);
        for (int i = 0; i < sessionCount; i++) {
            SessionEntry& e = sessionTable[i];
            memset(&e, 0, sizeof e);
            // Entry i is called p<i> but holds human slot i + 1, so a test can tell an entry
            // number from a slot number: "view 3" must give slot 4.
            snprintf(e.name, sizeof e.name, "p%d", i);
            e.humanSlot = (int16_t)(i + 1);
        }
        memset(&configImage[CfgPlayerName], 0, 21);
        strcpy((char*)&configImage[CfgPlayerName], "configured");
        resetConnection(0);
    }
    void TearDown() override { resetConnection(0); }
    std::string run(const char* line) {
        setChatText(line);
        int32_t before = logWritePos;
        runCommand();
        // An unmoved write position means the command logged nothing, and without this check an
        // older entry would be returned as its answer. When a command logs several lines, only the
        // last is returned.
        if (logWritePos == before) return "";
        return logLines[(logWritePos + logLineCount - 1) % logLineCount].text;
    }
};

TEST_F(Commands, ViewFollowsTheEntrysHumanOrGoesBackToTheRandomView) {
    netRole = 0;
    sessionTable[2].humanSlot = -1;  // no seat in this match
    struct Case {
        const char* line;
        int32_t spectate;
        int32_t slot;
        const char* logged;
    };
    // The cases run in order and localSlot carries over. A bad number turns the random view on but
    // leaves the slot as it was, so "view" keeps 4. Entry 2 has no human, so "view 2" ends the
    // random view and keeps slot 12 from "view 11". "view zero" reads as 0 and shows slot 1.
    const Case cases[] = {
        {"view 3", 0, 4, ""},
        {"view", 1, 4, "player number error"},
        {"view 11", 0, 12, ""},
        {"view 12", 1, 12, "player number error"},
        {"view 2", 0, 12, ""},
        {"view zero", 0, 1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.line), c.logged) << c.line;
        EXPECT_EQ(spectateRandom, c.spectate) << c.line;
        EXPECT_EQ(localSlot, c.slot) << c.line;
    }
}

TEST_F(Commands, KickMarksThePlayersSlot) {
    netRole = 0;
    maxPlayers = 4;
    for (int i = 0; i < 4; i++) sessionTable[i].active = 1;
    EXPECT_EQ(run("kick 3"), "p3 kicked");
    EXPECT_EQ(hostConnections[3].closeAfterFlush, 1);
    // With maxPlayers at 4 the valid numbers are 0 to 3, so 4 is the first one refused.
    EXPECT_EQ(run("kick 4"), "player number error");
    EXPECT_EQ(hostConnections[4].closeAfterFlush, 0);
    EXPECT_EQ(run("kick"), "player number error");
    EXPECT_EQ(hostConnections[0].closeAfterFlush, 0);
    // A word without digits reads as 0 and kicks entry 0, while a missing argument is an error.
    // The two must not be treated alike.
    EXPECT_EQ(run("kick two"), "p0 kicked");
    EXPECT_EQ(hostConnections[0].closeAfterFlush, 1);
}

TEST_F(Commands, KickAndBansOnAFreeEntryAreRefused) {
    netRole = 0;
    maxPlayers = 4;
    addressBanCount = 0;
    // The list's count is compared with its earlier value and not with 0, so entries that are
    // already there do not disturb the test.
    int32_t bansBefore = banCount;
    // Number 2 is below maxPlayers, so the refusal comes from the entry not being active, not from
    // its range.
    for (const char* line : {"kick 2", "ban 2", "idban 2"}) {
        EXPECT_EQ(run(line), "player number error") << line;
        EXPECT_EQ(hostConnections[2].closeAfterFlush, 0) << line;
    }
    EXPECT_EQ(addressBanCount, 0);
    EXPECT_EQ(banCount, bansBefore);
}

TEST_F(Commands, ACommandInTheWrongRoleDoesNothing) {
    netRole = 1;
    // A command of the other role is dropped without any message; the checks below show that it
    // neither changes state nor sends anything.
    for (const char* line : {"kick 1", "ban 1", "idban 1", "auto", "unban", "view 1", "rec"})
        EXPECT_EQ(run(line), "") << line;
    EXPECT_EQ(hostConnections[1].closeAfterFlush, 0);
    EXPECT_EQ(autoRotate, 1);
    EXPECT_EQ(replayMode, 0);
    EXPECT_EQ(outgoingCount(0), 0);

    netRole = 0;
    for (const char* line : {"tsay hi", "wish red", "wish blue", "bot", "getdebug", "retry"})
        EXPECT_EQ(run(line), "") << line;
    EXPECT_EQ(autoPlay, 0);
}

TEST_F(Commands, RetryIsRefusedWhileConnectedAndDuringAPlayback) {
    netRole = 1;
    gameState = MissionSelect;
    // The passes pair replayMode 0 with seenNetState 2, then replayMode 2 with seenNetState 3. An
    // unchanged gameState shows that no new attempt was begun.
    for (int32_t mode : {0, 2}) {
        replayMode = mode;
        seenNetState = mode == 2 ? 3 : 2;
        EXPECT_EQ(run("retry"), "") << mode;
        EXPECT_EQ(gameState, MissionSelect) << mode;
    }
    replayMode = 0;
}

TEST_F(Commands, AClientSpeaksUnderItsEntrysNameOnceItHasOne) {
    netRole = 1;
    EXPECT_EQ(run("say hello"), "configured:hello");
    // From here the name comes from sessionTable[5] and no longer from the configuration.
    sessionIndex = 5;
    EXPECT_EQ(run("say hello"), "p5:hello");
    EXPECT_EQ(run("tsay go left"), "(p5:go left)");
    EXPECT_EQ(run("tsay"), "");
    EXPECT_EQ(run("bot"), "debug bot mode on");
    EXPECT_EQ(autoPlay, 1);
    EXPECT_EQ(run("bot"), "debug bot mode off");
    // The number is checked against maxPlayers on the client, so a bad one is answered here and
    // never sent.
    EXPECT_EQ(run("envid 12"), "player number error");
    EXPECT_EQ(run("envid 4"), "");  // asked of the host
    // Two chats, a team chat and the identity query went to the host.
    EXPECT_EQ(outgoingCount(0), 4);
}

TEST(CommandNumber, ReadsLeadingDigitsLikeADecimalNumber) {
    struct Case {
        const char* text;
        int32_t value;
    };
    // Leading space and a sign are accepted, reading stops at the first character that is no
    // digit, and no digits at all give 0. Values beyond 32 bits stop at the limits instead of
    // wrapping round.
    const Case cases[] = {
        {"", 0},       {"x", 0},          {"7", 7},
        {" 7", 7},     {"12abc", 12},     {"-3", -3},
        {"+4", 4},     {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(commandNumber(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace

namespace {

// The metrics' counts by kind: one place per kind, the rest counted as "other".
TEST(ServerCounters, KindsAreCountedOnceEachAndTheRestAsOther) {
    clearServerCounters();
    for (int round = 0; round < 3; round++) countRefusedClaim("shot-rate");
    countRefusedClaim("move-far");
    // An empty name gets a place of its own, under the name "unknown".
    countRefusedClaim("");
    ASSERT_EQ(refusedClaims.used, 3);
    EXPECT_STREQ(refusedClaims.kinds[0].name, "shot-rate");
    EXPECT_EQ(refusedClaims.kinds[0].count, 3u);
    EXPECT_EQ(refusedClaims.kinds[1].count, 1u);
    EXPECT_STREQ(refusedClaims.kinds[2].name, "unknown");
    // A kind's name longer than its place is kept cut, and counted as the same kind.
    std::string longName(60, 'k');
    countKick(longName.c_str());
    // Both names are cut to the same countedKindNameMax letters. The search has to compare the cut
    // form, or each long name would take a new place every time.
    countKick((longName + "more").c_str());
    ASSERT_EQ(kicksByReason.used, 1);
    EXPECT_EQ(std::string(kicksByReason.kinds[0].name), std::string(countedKindNameMax, 'k'));
    EXPECT_EQ(kicksByReason.kinds[0].count, 2u);
    // Past the last place every new kind is "other".
    for (int i = 0; i < countedKindsMax + 9; i++) countBan(("reason-" + std::to_string(i)).c_str());
    ASSERT_EQ(bansByReason.used, countedKindsMax);
    EXPECT_STREQ(bansByReason.kinds[countedKindsMax - 1].name, "other");
    EXPECT_EQ(bansByReason.kinds[countedKindsMax - 1].count, 10u);
    // The sum shows that running out of places loses no count, only the name.
    uint64_t total = 0;
    for (int i = 0; i < bansByReason.used; i++) total += bansByReason.kinds[i].count;
    EXPECT_EQ(total, (uint64_t)countedKindsMax + 9);
    clearServerCounters();
    EXPECT_EQ(bansByReason.used, 0);
}

}  // namespace
