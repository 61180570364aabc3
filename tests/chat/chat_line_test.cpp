// The chat line's keys, driven through the tick's key state and the
// platform's text input.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "chat/chat_line.h"
#include "chat/commands.h"
#include "chat/message_log.h"
#include "common/config_image.h"
#include "common/game_state.h"
#include "common/input_state.h"
#include "net/session_table.h"
#include "net/transport.h"
#include "platform/text_input.h"

namespace fs = std::filesystem;

namespace {

// Each test drives the chat line through global state: the fixture resets the log, the typed text,
// the key arrays and connection 0, and tick() then builds one frame of key state and hands it to
// chatKeys(). Results are read back from chatOpen, chatText and chatLength, from the log ring, and
// from the count of messages queued on connection 0. Because all of this outlives a test, SetUp
// has to put every value back before the next one starts.
class ChatLine : public ::testing::Test {
protected:
    void SetUp() override {
        netRole = 1;
        replayMode = 0;
        headlessRun = 0;  // text input available
        logEcho = 0;
        sessionIndex = -1;
        clearLog();
        clearTypedText();
        hotKeyCooldown = 0;
        memset(commandLines, 0, sizeof commandLines);
        memset(keysNow, 0, sizeof keysNow);
        memset(keysBefore, 0, sizeof keysBefore);
        // All 21 bytes are cleared first, so nothing of a longer earlier name stays behind the two
        // letters. The tests rely on this name: with sessionIndex at -1, a chat line is logged as
        // "me:...".
        memset(&configImage[CfgPlayerName], 0, 21);
        strcpy((char*)&configImage[CfgPlayerName], "me");
        resetConnection(0);
    }
    void TearDown() override {
        headlessRun = 0;
        clearTypedText();
        resetConnection(0);
    }
    // One tick with exactly these keys going down (and the held keys held).
    void tick(std::initializer_list<uint8_t> pressed, std::initializer_list<uint8_t> held = {}) {
        // Last tick's keys become the previous state, so a key that is not named again is seen as
        // released.
        memcpy(keysBefore, keysNow, sizeof keysNow);
        memset(keysNow, 0, sizeof keysNow);
        // A held key is down in both arrays and so shows no change, which is how a test keeps Ctrl
        // or Shift down.
        for (uint8_t k : held) keysBefore[k] = keysNow[k] = 0x80;
        for (uint8_t k : pressed) {
            // Clearing the previous state makes this a fresh press even if the key was down in the
            // last tick, so repeated calls with one key count as separate presses.
            keysBefore[k] = 0;
            keysNow[k] = 0x80;
        }
        chatKeys();
    }
    int loggedCount() {
        int n = 0;
        // Entries of length 0 are unused places in the ring and are not counted.
        for (const LogEntry& e : logLines) n += e.length > 0;
        return n;
    }
    // The newest entry lies just before the write position. Adding logLineCount first keeps the
    // index from going negative when logWritePos is 0.
    std::string lastLogged() { return logLines[(logWritePos + logLineCount - 1) % logLineCount].text; }
};

TEST_F(ChatLine, EnterTwiceTurnsSayIntoTeamChatAndAThirdSendsNothing) {
    tick({VK_RETURN});
    EXPECT_EQ(chatOpen, 1);
    EXPECT_STREQ(chatText, "say ");
    EXPECT_EQ(chatLength, 4);
    tick({});
    // Enter on a line that still holds only the "say " prefix switches the prefix instead of
    // sending; the same on a bare "tsay " closes the line.
    tick({VK_RETURN});
    EXPECT_EQ(chatOpen, 1);
    EXPECT_STREQ(chatText, "tsay ");
    EXPECT_EQ(chatLength, 5);
    tick({});
    tick({VK_RETURN});
    EXPECT_EQ(chatOpen, 0);
    EXPECT_EQ(chatLength, 0);
    EXPECT_STREQ(chatText, "");
    EXPECT_EQ(loggedCount(), 0);
    EXPECT_EQ(outgoingCount(0), 0);
}

TEST_F(ChatLine, TypedTextIsSentAsChatOneCharacterPerTick) {
    tick({VK_RETURN});
    // The text is pushed only after Enter has opened the line, since text that arrives while it is
    // closed is dropped.
    pushTypedText("hi!");
    tick({});
    EXPECT_STREQ(chatText, "say h");
    tick({});
    tick({});
    tick({});  // nothing left to take
    EXPECT_STREQ(chatText, "say hi!");
    tick({VK_BACK});
    EXPECT_STREQ(chatText, "say hi");
    tick({VK_RETURN});
    EXPECT_EQ(chatOpen, 0);
    EXPECT_EQ(chatLength, 0);
    EXPECT_EQ(lastLogged(), "me:hi");
    // One message is queued for the host, and the sender's own log shows the line without waiting
    // for an answer.
    EXPECT_EQ(outgoingCount(0), 1);
}

TEST_F(ChatLine, TheLineHoldsNinetyNineCharactersAndBackspaceStopsAtEmpty) {
    // F11 opens the line without a prefix, so all 99 places are free for the typed characters.
    tick({VK_F11});
    ASSERT_EQ(chatOpen, 1);
    EXPECT_EQ(chatLength, 0);
    for (int i = 0; i < 120; i++) {
        pushTypedText("x");
        tick({});
    }
    EXPECT_EQ(chatLength, 99);
    EXPECT_EQ(std::string(chatText), std::string(99, 'x'));
    // Six presses more than there are characters, so the last ones meet an empty line and must
    // leave the length at 0.
    for (int i = 0; i < 105; i++) tick({VK_BACK});
    EXPECT_EQ(chatLength, 0);
    tick({VK_F11});
    EXPECT_EQ(chatOpen, 0);
}

TEST_F(ChatLine, AnyLanguageIsTypedAndTakenAwayWholeCharacterByCharacter) {
    tick({VK_F11});
    // Control characters and broken bytes from the platform are not typed.
    pushTypedText("Gr\xC3\xBC\t\xFF\xC3\x9F" "e \xD0\x96");
    // Seven characters are left to type at one per tick, so twelve ticks are more than enough.
    for (int i = 0; i < 12; i++) tick({});
    // The literal is split after \x9F because a hex escape would otherwise take the following e as
    // one more digit.
    EXPECT_STREQ(chatText, "Gr\xC3\xBC\xC3\x9F" "e \xD0\x96");
    tick({VK_BACK});
    EXPECT_STREQ(chatText, "Gr\xC3\xBC\xC3\x9F" "e ");
    // Three presses remove the space, the e and the two-byte character before it, four bytes in
    // all.
    tick({VK_BACK});
    tick({VK_BACK});
    tick({VK_BACK});
    EXPECT_STREQ(chatText, "Gr\xC3\xBC");
    // 97 bytes: a two-byte character still fits, the next one does not.
    setChatText(std::string(97, 'x').c_str());
    pushTypedText("\xC3\xB6\xC3\xB6");
    // The first character brings the length from 97 to 99; the second would need 101, so none of
    // its bytes may be stored.
    tick({});
    tick({});
    EXPECT_EQ(chatLength, 99);
    EXPECT_EQ(std::string(chatText), std::string(97, 'x') + "\xC3\xB6");
    // Pasting and setting the line cut at a character too.
    setChatText((std::string(98, 'y') + "\xE2\x82\xAC").c_str());
    // 98 bytes plus a three-byte character make 101, so the character is left out whole and its
    // first byte does not fill the free place.
    EXPECT_EQ(chatLength, 98);
    emptyChatLine();
    pasteIntoChatLine((std::string(97, 'z') + "\xE2\x82\xAC").c_str());
    // Here two bytes are free for a character of three, and the paste adds nothing after the 97.
    EXPECT_EQ(chatLength, 97);
}

TEST_F(ChatLine, ALogLineCutByItsFormatLosesTheCutCharacter) {
    // The line is 100 bytes long and the cut falls between the two bytes of its last character, so
    // both must go.
    std::string line = std::string(98, 'a') + "\xC3\xB6";
    logWhite(line.c_str());
    EXPECT_EQ(lastLogged(), std::string(98, 'a'));
    logWhite("a\xC3");
    EXPECT_EQ(lastLogged(), "a");
}

TEST_F(ChatLine, WhatWasTypedWhileTheLineWasClosedIsNotTyped) {
    pushTypedText("wasd");
    // This tick runs with the line closed and the text waiting; the later ticks show that opening
    // the line does not bring it back.
    tick({});
    tick({VK_F11});
    tick({});
    EXPECT_EQ(chatLength, 0);
}

TEST_F(ChatLine, CtrlHeldTypesNothing) {
    tick({VK_F11});
    pushTypedText("a");
    tick({0x41}, {VK_CONTROL});
    EXPECT_EQ(chatLength, 0);
    tick({});  // the character typed under Ctrl does not come later either
    EXPECT_EQ(chatLength, 0);
    headlessRun = 1;  // the key table types under Ctrl neither
    tick({0x41}, {VK_CONTROL});
    EXPECT_EQ(chatLength, 0);
    // The same key without Ctrl does type, which shows that Ctrl alone held it back in the tick
    // before.
    tick({0x41});
    EXPECT_STREQ(chatText, "a");
}

TEST_F(ChatLine, PasteKeepsWhatFitsAndTurnsLineBreaksIntoSpaces) {
    struct Case {
        std::string before;
        std::string pasted;
        std::string after;
    };
    // With "say " in the line, 95 of the 150 pasted characters fit. Each control character becomes
    // a space of its own, so \r\n gives two, and a tab that was in the line before the paste ends
    // up as a space too.
    const Case cases[] = {
        {"", std::string(150, 'p'), std::string(99, 'p')},
        {"say ", std::string(150, 'p'), "say " + std::string(95, 'p')},
        {"say ", "a\tb\r\nc", "say a b  c"},
        {"x\ty", "", "x y"},
        {std::string(99, 'q'), "more", std::string(99, 'q')},
    };
    for (const Case& c : cases) {
        setChatText(c.before.c_str());
        pasteIntoChatLine(c.pasted.c_str());
        EXPECT_EQ(std::string(chatText), c.after) << c.before << " + " << c.pasted;
        EXPECT_EQ(chatLength, (int32_t)c.after.size());
    }
}

TEST_F(ChatLine, AHotKeyThatOpensTheLineLeavesItOpenAndEmptyAndCoolsDown) {
    // F5 to F8 run commandLines[0] to [3], so F6 runs this entry. A bare "say" has nothing to send
    // and opens the line instead.
    strcpy(commandLines[1], "say");
    tick({VK_F6});
    EXPECT_EQ(chatOpen, 1);
    EXPECT_EQ(chatLength, 0);
    EXPECT_STREQ(chatText, "");
    EXPECT_EQ(hotKeyCooldown, 100);
    // The cool-down counts only while the line is closed.
    for (int i = 0; i < 10; i++) tick({});
    EXPECT_EQ(hotKeyCooldown, 100);
    tick({VK_F11});
    EXPECT_EQ(chatOpen, 0);
}

TEST_F(ChatLine, HotKeysRunTheirLineOnceEveryHundredTicksAndTheLastKeyWins) {
    strcpy(commandLines[0], "wish red");
    strcpy(commandLines[3], "wish blue");
    // Both keys go down in one tick, yet only the line of F8 is run: one entry is logged, and it
    // is the blue one.
    tick({VK_F5, VK_F8});
    EXPECT_EQ(lastLogged(), "...BLUE");
    EXPECT_EQ(loggedCount(), 1);
    EXPECT_EQ(chatOpen, 0);
    EXPECT_EQ(chatLength, 0);
    // The cool-down starts at 100, so after 99 ticks one is still left and every F5 so far is
    // ignored. The empty tick uses up the last one, and the next F5 runs.
    for (int i = 0; i < 99; i++) tick({VK_F5});
    EXPECT_EQ(loggedCount(), 1);
    tick({});
    tick({VK_F5});
    EXPECT_EQ(loggedCount(), 2);
    EXPECT_EQ(lastLogged(), "...RED");
}

TEST_F(ChatLine, WithoutTextInputTheKeysTypeByTheTable) {
    headlessRun = 1;
    struct Case {
        uint8_t key;
        bool shift;
        char typed;
    };
    // Shift turns 0x31 from 1 into an exclamation mark, but 0x30 and the number pad's 0x60 still
    // give 0 with it.
    const Case cases[] = {
        {0x41, false, 'a'}, {0x5A, true, 'Z'},  {0x31, false, '1'}, {0x31, true, '!'},
        {0x39, true, ')'},  {0x30, true, '0'},  {0x32, true, '"'},  {0x60, true, '0'},
        {0x69, false, '9'}, {0xBD, false, '-'}, {0xBD, true, '='},  {0xC0, false, '@'},
        {0xC0, true, '`'},  {0xBA, true, '*'},  {0xBB, false, ';'}, {0xE2, true, '_'},
        {0xDC, true, '|'},  {0xDE, true, '^'},  {0x6A, true, '*'},  {0x6F, false, '/'},
        {0x20, true, ' '},  {0xBE, true, '>'},
    };
    for (const Case& c : cases) {
        setChatText("");
        // The line is opened directly, so no opening key takes part and every case starts from an
        // empty line.
        chatOpen = 1;
        if (c.shift)
            tick({c.key}, {VK_SHIFT});
        else
            tick({c.key});
        EXPECT_EQ(std::string(chatText), std::string(1, c.typed)) << std::hex << (int)c.key << " shift " << c.shift;
        tick({});
    }
}

TEST(CommandFile, ReadsFourLinesInPiecesOfAHundredAndTwentySevenCharacters) {
    fs::path p = fs::temp_directory_path() / ("korvane_cmd_" + std::to_string(getpid()) + ".txt");
    {
        std::ofstream f(p, std::ios::binary);
        // The 130 characters take two entries, 127 and then 3, so "say hi" lands in the fourth and
        // last one and the line after it finds no place.
        f << "kick 3\r\n" << std::string(130, 'k') << "\nsay hi\nnever read\n";
    }
    readCommandFileFrom(p.string().c_str());
    EXPECT_STREQ(commandLines[0], "kick 3");
    EXPECT_EQ(std::string(commandLines[1]), std::string(127, 'k'));
    EXPECT_STREQ(commandLines[2], "kkk");
    EXPECT_STREQ(commandLines[3], "say hi");
    // A line that fills the field exactly is one command, with no empty one
    // after it.
    {
        std::ofstream f(p, std::ios::binary);
        f << std::string(127, 'a') << "\r\n" << std::string(127, 'b') << "\nlast\n";
    }
    readCommandFileFrom(p.string().c_str());
    EXPECT_EQ(std::string(commandLines[0]), std::string(127, 'a'));
    EXPECT_EQ(std::string(commandLines[1]), std::string(127, 'b'));
    EXPECT_STREQ(commandLines[2], "last");
    // The file has three lines, so the fourth entry must be emptied and not keep "say hi" from the
    // read before.
    EXPECT_STREQ(commandLines[3], "");
    fs::remove(p);
    readCommandFileFrom(p.string().c_str());
    // A file that cannot be opened also empties all the entries.
    for (const auto& line : commandLines) EXPECT_STREQ(line, "");
}

// A FIFO or a device in the file's place is refused at once, and said.
TEST(CommandFile, OnlyARegularFileIsRead) {
    fs::path fifo = fs::temp_directory_path() / ("korvane_cmd_fifo_" + std::to_string(getpid()));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer comes, and /dev/zero never ends,
    // so reading either like a plain file could hang the caller.
    for (const std::string& path : {fifo.string(), std::string("/dev/zero")}) {
        // An old command is put in place so that the check below can tell an emptied table from an
        // untouched one.
        snprintf(commandLines[0], sizeof commandLines[0], "left over");
        testing::internal::CaptureStderr();
        readCommandFileFrom(path.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), path + " is not a regular file\n");
        for (const auto& line : commandLines) EXPECT_STREQ(line, "");
    }
    fs::remove(fifo);
}

}  // namespace
