// Ctrl+V in the chat line takes the system clipboard of a real X server.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>

#include "chat/chat_line.h"
#include "chat/message_log.h"
#include "common/game_state.h"
#include "common/input_state.h"
#include "front/window_hooks.h"
#include "platform/desktop_calls.h"
#include "tests/render/xvfb_display.h"
#include "window/window.h"

namespace {

TEST(ClipboardPaste, CtrlVPastesTheFirstNinetyNineCharactersOfTheClipboard) {
    if (!startOwnXServer()) GTEST_SKIP() << "no X server";
    headlessRun = 0;
    const DesktopCalls before = desktopCalls;
    connectWindowHooks();  // the chat line reaches the clipboard through the window's table
    ASSERT_TRUE(platformStart(false));
    std::string text = "first\tline\n" + std::string(139, 'c');
    ASSERT_EQ(SDL_SetClipboardText(text.c_str()), 0) << SDL_GetError();

    clearLog();
    chatOpen = 1;
    memset(keysBefore, 0, sizeof keysBefore);
    memset(keysNow, 0, sizeof keysNow);
    keysBefore[VK_CONTROL] = keysNow[VK_CONTROL] = 0x80;
    keysNow[0x56] = 0x80;  // V
    chatKeys();
    EXPECT_EQ(chatLength, 99);
    EXPECT_EQ(std::string(chatText), "first line " + std::string(88, 'c'));
    EXPECT_EQ(chatOpen, 1);

    // V held on does not paste again.
    memcpy(keysBefore, keysNow, sizeof keysNow);
    emptyChatLine();
    chatKeys();
    EXPECT_EQ(chatLength, 0);
    platformStop();
    desktopCalls = before;
    stopOwnXServer();
}

}  // namespace
