// Hostile text from a peer against the real programs: a dedicated host (its
// output and its log file) and a headless client show its control characters
// visibly, and chat from a connection that never joined reaches nobody.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "net/protocol.h"
#include "tests/net/net_test_peer.h"
#include "tests/support/game_process.h"

namespace {

bool sendJoin(int fd, const char* name) {
    uint8_t out[messageLength(JoinRequest)];
    const uint8_t id[3] = {0x11, 0x22, 0x33};
    int32_t n = encodeMessage(out, joinRequestMessage(name, ownWeaponChecksum(), id));
    return writeFrame(fd, JoinRequest, out, n);
}

// The sender's name is part of the text itself, as in "eve:hi"; kind only selects public or team
// chat. The static buffer is overwritten by the next call.
bool sendChat(int fd, uint8_t kind, const char* text) {
    static uint8_t out[maxTextLength];
    int32_t n = encodeChat(out, text);
    return writeFrame(fd, kind, out, n);
}

class HostileText : public ::testing::Test {
protected:
    std::filesystem::path dir;
    GameProcess host, client;
    std::string port;
    // The order matters: the host must be listening before the client connects, and the client
    // must be seated before the test body runs, or it could miss the relayed chat.
    void SetUp() override {
        dir = freshRunDir("korvane_hostile");
        ASSERT_FALSE(dir.empty());
        port = std::to_string(freeShortPort());
        host = startGame(dir, {"--dedicated", "--port", port, "--log-file", "server.log"},
                         {"host_out.txt", "host_err.txt"});
        ASSERT_TRUE(waitForOutput(host, "start server!\n", 1, 10000)) << gameErrors(host);
        client = startGame(dir, {"--headless", "--join", "127.0.0.1", "--port", port, "--name", "watcher"},
                           {"client_out.txt", "client_err.txt"});
        ASSERT_TRUE(waitForOutput(host, "watcher join", 1, 10000)) << gameOutput(host);
    }
    void TearDown() override {
        stopGame(client);
        stopGame(host);
    }
};

TEST_F(HostileText, ControlCharactersInNamesAndChatAreShownNotObeyed) {
    int stranger = rawConnect(std::stoi(port));
    ASSERT_GE(stranger, 0);
    // Never joined: its chat must not be relayed nor logged. The host may close
    // a connection whose first message is not a join before the second line is
    // written, so only the first write must succeed.
    ASSERT_TRUE(sendChat(stranger, Chat, "stranger:unseen public"));
    sendChat(stranger, TeamChat, "stranger:unseen team");
    int eve = rawConnect(std::stoi(port));
    ASSERT_GE(eve, 0);
    ASSERT_TRUE(sendJoin(eve, "eve\x1b[2J"));
    ASSERT_TRUE(sendChat(eve, Chat, "eve:hi\nV1 auto banned (speed) 11-22-33\x1b[31m"));
    const std::string shown = "eve^[[2J join";
    const std::string chat = "eve:hi^JV1 auto banned (speed) 11-22-33^[[31m";
    EXPECT_TRUE(waitForOutput(host, chat, 1, 10000)) << gameOutput(host);
    EXPECT_TRUE(waitForOutput(client, chat, 1, 10000)) << gameOutput(client);
    for (GameProcess* p : {&host, &client}) {
        std::string out = gameOutput(*p);
        EXPECT_NE(out.find(shown), std::string::npos) << out;
        EXPECT_EQ(out.find('\x1b'), std::string::npos) << "an escape byte reached the terminal";
        for (const std::string& line : outputLines(out))
            EXPECT_NE(line.rfind("V1 auto banned", 0), 0u) << "a forged line: " << line;
        EXPECT_EQ(out.find("unseen"), std::string::npos) << out;
    }
    // The server's log file holds the same visible form.
    std::string logged = readText(dir / "server.log");
    EXPECT_NE(logged.find(chat), std::string::npos) << logged;
    EXPECT_EQ(logged.find('\x1b'), std::string::npos) << "an escape byte reached the log file";
    for (const std::string& line : outputLines(logged))
        EXPECT_NE(line.rfind("V1 auto banned", 0), 0u) << "a forged line: " << line;
    close(stranger);
    close(eve);
}

}  // namespace
