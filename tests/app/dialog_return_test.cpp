// A player in a window whose connection ends is back in the network dialog,
// with the host's last notice and why the connection ended, and RETRY there
// joins the same host again: the real programs on an X server of their own.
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

TEST(DialogReturn, AKickedPlayerSeesTheDialogWithTheKickAndRetryJoinsAgain) {
    ASSERT_EQ(system("command -v xdotool >/dev/null"), 0) << "xdotool is not installed";
    ASSERT_TRUE(startOwnXServer());
    std::filesystem::path dir = freshRunDir("korvane_kicked");
    ASSERT_FALSE(dir.empty());
    std::string port = std::to_string(freeLoopbackPort());
    GameProcess host = startGame(dir, {"--dedicated", "--port", port}, {"host_out.txt", "host_err.txt"});
    StoppedAtEnd hostEnds{host};
    ASSERT_TRUE(waitForOutput(host, "start server!\n", 1, 10000)) << gameErrors(host);
    GameProcess game = startGame(dir, {"--join", "127.0.0.1", "--port", port, "--name", "Kicky", "--log-file",
                                       "game.log"},
                                 {}, {"SDL_AUDIODRIVER=dummy"});
    StoppedAtEnd gameEnds{game};
    ASSERT_TRUE(waitForOutput(host, "Kicky join\n", 1, 15000)) << gameOutput(host) << gameErrors(game);
    std::string gameWindow;
    // xdotool matches names regardless of case: the game's window, not the dialog's.
    pollUntil(10000, [&] { return !(gameWindow = findWindowOf(game.pid, "^Korvane$")).empty(); });
    ASSERT_FALSE(gameWindow.empty()) << "no game window";
    ASSERT_TRUE(typeLine(host, "kick 0"));
    std::string dialog;
    pollUntil(15000, [&] { return !(dialog = findWindowOf(game.pid, "NETWORK DIALOG")).empty(); });
    ASSERT_FALSE(dialog.empty()) << "no network dialog after the kick\n" << readText(dir / "game.log") << gameErrors(game);
    EXPECT_FALSE(hasEnded(game));
    EXPECT_TRUE(findWindowOf(game.pid, "^Korvane$").empty()) << "the game's window is gone";
    // What the dialog's message field shows, as the log file has it.
    std::string log = readText(dir / "game.log");
    EXPECT_NE(log.find("back to the network dialog: the host closed the connection; the host's last notice: "
                       "Kicky kicked\n"),
              std::string::npos)
        << log;
    // RETRY stands beside the message (dialog units times two).
    EXPECT_EQ(system(("timeout 10 xdotool mousemove --window " + dialog + " " + std::to_string((190 + 27) * 2) + " " +
                      std::to_string((85 + 7) * 2) + " click 1 >/dev/null 2>&1")
                         .c_str()),
              0);
    EXPECT_TRUE(waitForOutput(host, "Kicky join\n", 2, 15000)) << gameOutput(host) << gameErrors(game);
    EXPECT_EQ(stopGame(game), 0) << "back in the game, a signal ends it cleanly\n" << gameErrors(game);
    EXPECT_EQ(stopGame(host), 0) << gameErrors(host);
    stopOwnXServer();
}

}  // namespace
