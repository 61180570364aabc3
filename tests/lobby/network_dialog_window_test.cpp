// The dialog drawn with real OpenGL on a real X server (Xvfb), driven with
// real pointer clicks (xdotool).
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/config_image.h"
#include "common/game_state.h"
#include "common/network_settings.h"
#include "lobby/lobby_client.h"
#include "lobby/network_dialog.h"
#include "dialog/network_dialog_window.h"
#include "tests/lobby/lobby_test_support.h"
#include "tests/render/xvfb_display.h"
#include "tests/support/child_wait.h"

namespace {

class DialogWindow : public ScratchDirectory {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(startOwnXServer()); }
    static void TearDownTestSuite() { stopOwnXServer(); }
    void SetUp() override {
        ScratchDirectory::SetUp();
        memcpy(savedLobbyHost, lobbyHost, sizeof lobbyHost);
        memcpy(savedLobbyPath, lobbyPath, sizeof lobbyPath);
        writeFile("data/rwt.dat", std::string(4, '\0'));
        memset(configImage + CfgPlayerName, 0, 21);
        memcpy(configImage + CfgPlayerName, "Player", 6);
        writeFile("list.dat", "192.168.0.20&1092&Alice's korvane online test1.8 server (E/10)\n"
                              "10.0.0.7&2000&Bob's game (H/8)\n");
        openNetworkDialog();
        ASSERT_TRUE(openDialogWindow());
        // A person clicks what the window shows. ImGui finds what is under
        // the pointer among the widgets of the frames it has drawn: a click
        // that comes before the first frame meets no widget and is lost, as
        // happens when the tool starts faster than this process on a loaded
        // machine.
        for (int i = 0; i < 2; i++) drawDialogFrame();
    }
    void TearDown() override {
        closeDialogWindow();
        // A test that points the lobby at a server of its own leaves the next one the usual lobby.
        memcpy(lobbyHost, savedLobbyHost, sizeof lobbyHost);
        memcpy(lobbyPath, savedLobbyPath, sizeof lobbyPath);
        ScratchDirectory::TearDown();
    }
    char savedLobbyHost[sizeof lobbyHost];
    char savedLobbyPath[sizeof lobbyPath];
    // Clicks at a point of the dialog while frames keep handling events, until
    // done() holds or the click has been handled without it. The click has
    // reached the X server once the tool has ended (it syncs as it closes);
    // the frames after that hand it to the dialog, pointer move, press and
    // release one frame each. A loaded machine may take seconds to start the
    // tool, hence the long limit.
    // button "5" is the wheel turned down, repeated `times`.
    template <typename Done>
    bool clickUntil(int x, int y, Done done, const char* button = "1", int times = 1) {
        pid_t tool = fork();
        if (tool == 0) {
            std::string sx = std::to_string(x), sy = std::to_string(y), repeat = std::to_string(times);
            if (times == 1)
                execl("/usr/bin/xdotool", "xdotool", "search", "--sync", "--name", "NETWORK DIALOG",
                      "mousemove", "--window", "%1", sx.c_str(), sy.c_str(), "click", button, (char*)nullptr);
            else
                execl("/usr/bin/xdotool", "xdotool", "search", "--sync", "--name", "NETWORK DIALOG",
                      "mousemove", "--window", "%1", sx.c_str(), sy.c_str(), "click", "--repeat", repeat.c_str(),
                      "--delay", "20", button, (char*)nullptr);
            _exit(127);
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int toolStatus = -1, framesSinceClick = -1;
        bool reached = false;
        while (!reached && framesSinceClick < 10 && std::chrono::steady_clock::now() < until) {
            if (framesSinceClick < 0 && waitpid(tool, &toolStatus, WNOHANG) == tool) framesSinceClick = 0;
            drawDialogFrame();
            if (framesSinceClick >= 0) framesSinceClick++;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::lock_guard<std::mutex> hold(dialogLock);
            reached = done();
        }
        // The tool waits for the window by name; it must not outlast the test.
        if (framesSinceClick < 0) toolStatus = waitChildWithin(tool, 5000);
        EXPECT_NE(toolStatus, -1) << "xdotool did not finish: no window named NETWORK DIALOG?";
        if (toolStatus != -1) {
            EXPECT_TRUE(WIFEXITED(toolStatus) && WEXITSTATUS(toolStatus) == 0) << "xdotool failed";
        }
        return reached;
    }
};

TEST_F(DialogWindow, PictureShowsTheDialog) {
    for (int i = 0; i < 3; i++) drawDialogFrame();
    std::string path = KORVANE_BINARY_DIR "/network_dialog.bmp";
    ASSERT_TRUE(saveDialogPicture(path.c_str()));
    std::string bmp = readFile(path);
    ASSERT_GT(bmp.size(), 54u);
    auto le32 = [&](int at) {
        return (int)((unsigned char)bmp[at] | (unsigned char)bmp[at + 1] << 8 | (unsigned char)bmp[at + 2] << 16 |
                     (unsigned char)bmp[at + 3] << 24);
    };
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(le32(18), dialogWindowWidth);
    EXPECT_EQ(le32(22), dialogWindowHeight);
    EXPECT_EQ(bmp.size(), 54u + (size_t)((dialogWindowWidth * 3 + 3) & ~3) * dialogWindowHeight);
    // Text, frames and buttons give many colours; an empty window gives one.
    std::set<int> colours;
    for (size_t at = 54; at + 3 <= bmp.size(); at += 3)
        colours.insert((unsigned char)bmp[at] | (unsigned char)bmp[at + 1] << 8 | (unsigned char)bmp[at + 2] << 16);
    EXPECT_GT(colours.size(), 20u);
}

// The pixels of the dialog's picture (a 24-bit BMP, rows from the bottom)
// within a rectangle of dialog units: how many are bright, as text is.
struct DialogPicture {
    std::string bmp;
    bool take() {
        for (int i = 0; i < 2; i++) drawDialogFrame();
        std::string path = KORVANE_BINARY_DIR "/network_dialog_page.bmp";
        if (!saveDialogPicture(path.c_str())) return false;
        std::ifstream in(path, std::ios::binary);
        bmp.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return bmp.size() == 54u + (size_t)((dialogWindowWidth * 3 + 3) & ~3) * dialogWindowHeight;
    }
    std::string region(int x0, int y0, int x1, int y1) const {
        std::string out;
        size_t stride = (size_t)((dialogWindowWidth * 3 + 3) & ~3);
        for (int y = y0 * 2; y < y1 * 2; y++)
            out += bmp.substr(54 + (size_t)(dialogWindowHeight - 1 - y) * stride + (size_t)x0 * 6, (size_t)(x1 - x0) * 6);
        return out;
    }
    int brightIn(int x0, int y0, int x1, int y1) const {
        std::string r = region(x0, y0, x1, y1);
        int bright = 0;
        for (size_t i = 0; i + 3 <= r.size(); i += 3)
            bright += (unsigned char)r[i] > 180 && (unsigned char)r[i + 1] > 180 && (unsigned char)r[i + 2] > 180;
        return bright;
    }
};

// Before the page buttons, the page shown of how many; nothing while the
// list is one page.
TEST_F(DialogWindow, ThePageShownIsNamedBeforeThePageButtons) {
    networkDialog.message[0] = 0;
    // The strip left of "<", where the message field ends on one page.
    const int x0 = 150, y0 = 85, x1 = 207, y1 = 100;
    DialogPicture onePage, firstOfThree, lastOfThree;
    ASSERT_TRUE(onePage.take());
    std::string page;
    for (int i = 0; i < 50; i++) page += "10.0.2." + std::to_string(i + 1) + "&2000&s" + std::to_string(i) + "\n";
    writeFile("list.dat", page);
    loadListFile();
    {
        std::lock_guard<std::mutex> hold(dialogLock);
        networkDialog.listServers = 120;
    }
    ASSERT_TRUE(firstOfThree.take());
    {
        std::lock_guard<std::mutex> hold(dialogLock);
        networkDialog.listPage = 2;
        listCount = 20;
    }
    ASSERT_TRUE(lastOfThree.take());
    int none = onePage.brightIn(x0, y0, x1, y1);
    EXPECT_LT(none, 5) << "a list of one page names no page";
    EXPECT_GT(firstOfThree.brightIn(x0, y0, x1, y1), none + 40) << "page 1 of 3";
    EXPECT_GT(lastOfThree.brightIn(x0, y0, x1, y1), none + 40) << "page 3 of 3";
    EXPECT_NE(firstOfThree.region(x0, y0, x1, y1), lastOfThree.region(x0, y0, x1, y1));
}

TEST_F(DialogWindow, ClickingAServerThenExit) {
    // Second row of the server list, then EXIT (dialog units times two).
    EXPECT_TRUE(clickUntil(60, 105 * 2 + 28, [] { return networkDialog.selected == 1; }));
    EXPECT_STREQ(networkDialog.address, "10.0.0.7");
    EXPECT_STREQ(networkDialog.port, "2000");
    EXPECT_TRUE(clickUntil((185 + 30) * 2, (60 + 10) * 2, [] { return networkDialog.closed == 1; }));
    EXPECT_EQ(netRole, -1);
}

TEST_F(DialogWindow, AFullPageOfServersScrollsToItsLast) {
    std::string page;
    for (int i = 0; i < 50; i++)
        page += "10.0.1." + std::to_string(i + 1) + "&" + std::to_string(2000 + i) + "&server " + std::to_string(i) + "\n";
    writeFile("list.dat", page);
    loadListFile();
    ASSERT_EQ(listCount, 50);
    // The wheel over the list, then the lowest row it shows.
    clickUntil(60, (105 + 40) * 2, [] { return false; }, "5", 40);
    EXPECT_TRUE(clickUntil(60, (105 + 85) * 2 - 12, [] { return networkDialog.selected == 49; }))
        << "selected " << networkDialog.selected;
    EXPECT_STREQ(networkDialog.address, "10.0.1.50");
    EXPECT_STREQ(networkDialog.port, "2049");
}

// After a full page, ">" beside the message asks the lobby for the next one
// and the list shows it; "<" goes back to the first.
TEST_F(DialogWindow, TheNextAndPreviousPageButtonsFetchThoseListPages) {
    // Listed servers are asked how they stand: on loopback, where nothing listens.
    std::string quiet = std::to_string(freeLoopbackPort());
    auto entries = [&](const std::string& name, int count) {
        std::string lines;
        for (int i = 0; i < count; i++)
            lines += "127.0.0.1&" + quiet + "&" + name + " " + std::to_string(i) + "\n";
        return lines;
    };
    writeFile("list.dat", entries("first", 50));
    loadListFile();
    ASSERT_EQ(listCount, 50);
    std::string ok = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";
    // A countdown of 0 lets the next fetch follow at once.
    CannedHttpServer lobby;
    lobby.start({ok + "PAGE TWO\n0\n" + entries("second", 3), ok + "PAGE ONE\n0\n" + entries("again", 50)});
    snprintf(lobbyHost, sizeof lobbyHost, "%s", lobby.hostSetting().c_str());
    snprintf(lobbyPath, sizeof lobbyPath, "/slsv.cgi");
    const int rowY = 85 * 2 + 15;
    // "<" is off on the first page: clicking it asks nothing.
    EXPECT_FALSE(clickUntil((210 + 8) * 2, rowY, [&] { return lobby.requestCount.load() > 0; }));
    EXPECT_TRUE(clickUntil((228 + 8) * 2, rowY, [] { return listCount == 3 && networkDialog.fetchEnabled == 1; }))
        << "listed " << listCount;
    EXPECT_STREQ(networkDialog.message, "PAGE TWO");
    EXPECT_EQ(networkDialog.listPage, 1);
    // The list box shows the second page: its first row is the second page's first server.
    EXPECT_TRUE(clickUntil(60, 105 * 2 + 10, [] { return networkDialog.selected == 0; }));
    EXPECT_STREQ(serverList[0].name, "second 0");
    EXPECT_STREQ(networkDialog.address, "127.0.0.1");
    // Three servers are the last page: ">" is off.
    EXPECT_FALSE(clickUntil((228 + 8) * 2, rowY, [&] { return lobby.requestCount.load() > 1; }));
    EXPECT_TRUE(clickUntil((210 + 8) * 2, rowY, [] { return listCount == 50 && networkDialog.fetchEnabled == 1; }))
        << "listed " << listCount;
    EXPECT_STREQ(serverList[0].name, "again 0");
    EXPECT_EQ(networkDialog.listPage, 0);
    lobby.join();
    ASSERT_EQ(lobby.requests.size(), 2u);
    EXPECT_EQ(lobby.requests[0], "GET /slsv.cgi?page&1 HTTP/1.0\r\nHost: " + lobby.hostSetting() + "\r\n\r\n");
    EXPECT_EQ(lobby.requests[1], "GET /slsv.cgi HTTP/1.0\r\nHost: " + lobby.hostSetting() + "\r\n\r\n");
}

TEST_F(DialogWindow, ClickingStartJoinsTheTypedServer) {
    snprintf(networkDialog.address, dialogTextSize, "127.0.0.1");
    EXPECT_TRUE(clickUntil((100 + 40) * 2, (60 + 10) * 2, [] { return networkDialog.closed == 1; }));
    EXPECT_EQ(netRole, 1);
    EXPECT_STREQ(serverAddress, "127.0.0.1");
    EXPECT_STREQ(serverPortText, "1092");
}

// PRACTICE by the pointer: it unticks SERVER, and START goes to a practice game.
TEST_F(DialogWindow, ClickingPracticeThenStartPlaysAgainstBots) {
    networkDialog.serverTicked = 1;
    EXPECT_TRUE(clickUntil((10 + 5) * 2, (277 + 5) * 2, [] { return networkDialog.practiceTicked == 1; }));
    EXPECT_EQ(networkDialog.serverTicked, 0) << "hosting and practice exclude each other";
    EXPECT_TRUE(clickUntil((100 + 40) * 2, (60 + 10) * 2, [] { return networkDialog.closed == 1; }));
    EXPECT_EQ(netRole, 1);
    EXPECT_EQ(practiceGame, 1);
    EXPECT_EQ(practiceBots, 5);
    practiceGame = 0;
}

// NAME by the keyboard: a click selects the field, typing replaces it.
TEST_F(DialogWindow, TypingANameFillsTheNameField) {
    pid_t tool = fork();
    if (tool == 0) {
        execl("/usr/bin/xdotool", "xdotool", "search", "--sync", "--name", "NETWORK DIALOG", "windowfocus", "--sync", "%1",
              "mousemove", "--window", "%1", "240", "92", "click", "1", "sleep", "0.3", "type", "--delay", "60", "Zora",
              (char*)nullptr);
        _exit(127);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool typed = false;
    while (!typed && std::chrono::steady_clock::now() < until) {
        drawDialogFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::lock_guard<std::mutex> hold(dialogLock);
        typed = strcmp(networkDialog.playerName, "Zora") == 0;
    }
    waitChildWithin(tool, 5000);
    EXPECT_TRUE(typed) << networkDialog.playerName;
}

TEST_F(DialogWindow, PortOutOfRangeKeepsStartOffUntilItIsMended) {
    networkDialog.serverTicked = 1;
    networkDialog.publicTicked = 0;
    snprintf(networkDialog.port, dialogTextSize, "70000");
    // START is off: clicking it does not end the dialog.
    EXPECT_FALSE(clickUntil((100 + 40) * 2, (60 + 10) * 2, [] { return networkDialog.closed == 1; }));
    EXPECT_STREQ(dialogPortProblem(networkDialog.port), "PORT 1-65535");
    {
        std::lock_guard<std::mutex> hold(dialogLock);
        snprintf(networkDialog.port, dialogTextSize, "21000");
    }
    EXPECT_TRUE(clickUntil((100 + 40) * 2, (60 + 10) * 2, [] { return networkDialog.closed == 1; }));
    EXPECT_EQ(netRole, 0);
    EXPECT_EQ(serverPort(), 21000);
}

}  // namespace
