// The network dialog of the real program, typed into on an X server of its
// own: the NAME given there is the one the player joins with, and it is
// kept in config.dat.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/render/xvfb_display.h"
#include "tests/support/game_process.h"
#include "tests/support/poll_until.h"
#include "tests/support/screen_grab.h"

namespace {

// A click into the dialog at dialog units (x, y), then the text typed there.
bool typeInto(const std::string& window, int x, int y, const std::string& text) {
    std::string command = "timeout 10 xdotool windowfocus --sync " + window + " mousemove --window " + window + " " +
                          std::to_string(x * 2) + " " + std::to_string(y * 2) + " click 1 sleep 0.3";
    if (!text.empty()) command += " type --delay 60 '" + text + "'";
    return system((command + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(DialogName, TheNameTypedInTheDialogJoinsAndIsKeptInConfigDat) {
    ASSERT_EQ(system("command -v xdotool >/dev/null"), 0) << "xdotool is not installed";
    ASSERT_TRUE(startOwnXServer());
    std::filesystem::path dir = freshRunDir("korvane_dialog_name");
    ASSERT_FALSE(dir.empty());
    std::string before = readText(dir / "config.dat");
    ASSERT_EQ(before.size(), 47u);
    std::string port = std::to_string(freeLoopbackPort());
    GameProcess host = startGame(dir, {"--dedicated", "--port", port}, {"host_out.txt", "host_err.txt"});
    StoppedAtEnd hostEnds{host};
    ASSERT_TRUE(waitForOutput(host, "start server!\n", 1, 10000)) << gameErrors(host);
    GameProcess game = startGame(dir, {}, {}, {"SDL_AUDIODRIVER=dummy"});
    StoppedAtEnd gameEnds{game};
    std::string dialog;
    pollUntil(15000, [&] { return !(dialog = findWindowOf(game.pid, "NETWORK DIALOG")).empty(); });
    ASSERT_FALSE(dialog.empty()) << "no network dialog" << gameErrors(game);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // ADDRESS, PORT and NAME: a click selects the whole field, typing replaces it.
    EXPECT_TRUE(typeInto(dialog, 120, 46, "Zora"));
    EXPECT_TRUE(typeInto(dialog, 60, 21, "127.0.0.1"));
    EXPECT_TRUE(typeInto(dialog, 215, 46, port));
    EXPECT_TRUE(typeInto(dialog, 140, 70, ""));  // START
    EXPECT_TRUE(waitForOutput(host, "Zora join\n", 1, 15000)) << gameOutput(host) << gameErrors(game);
    std::string after;
    pollUntil(5000, [&] {
        after = readText(dir / "config.dat");
        return after.size() == 47u && after.compare(26, 5, std::string("Zora\0", 5)) == 0;
    });
    ASSERT_EQ(after.size(), 47u);
    EXPECT_EQ(after.substr(26, 5), std::string("Zora\0", 5)) << "the name is kept";
    EXPECT_EQ(after.substr(0, 26), before.substr(0, 26)) << "nothing else changed";
    EXPECT_EQ(stopGame(game), 0) << gameErrors(game);
    EXPECT_EQ(stopGame(host), 0) << gameErrors(host);
    stopOwnXServer();
}

}  // namespace
