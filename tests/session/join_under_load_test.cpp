// Players coming and going on a full server, against the real program: with
// two player slots, one player seated and twenty others joining and leaving
// one after the other, every one of the twenty is admitted.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "net/protocol.h"
#include "tests/net/net_test_peer.h"
#include "tests/support/game_process.h"

namespace {

// Joins as `name` and reads until the host's answer: true for a Welcome,
// false for a refusal notice, a closed connection or silence.
bool joinAndHearTheAnswer(int fd, const std::string& name, std::string& refusal) {
    uint8_t out[messageLength(JoinRequest)];
    const uint8_t id[3] = {0x21, 0x22, 0x23};
    int32_t n = encodeMessage(out, joinRequestMessage(name.c_str(), ownWeaponChecksum(), id));
    if (!writeFrame(fd, JoinRequest, out, n)) return false;
    RawFrame frame;
    while (readFrame(fd, frame, 5000)) {
        if (frame.kind == Welcome) return true;
        if (frame.kind == Notice) {
            NoticeMessage notice = decodeMessage<NoticeMessage>(frame.payload, frame.length);
            refusal = notice.text;
            if (refusal == "server is full") return false;
        }
    }
    return false;
}

TEST(JoinUnderLoad, TwentyPlayersComingAndGoingAreAllAdmitted) {
    std::filesystem::path dir = freshRunDir("korvane_joins");
    ASSERT_FALSE(dir.empty());
    int port = freeShortPort();
    std::string portText = std::to_string(port);
    GameProcess host = startGame(dir, {"--dedicated", "--max-players", "2", "--port", portText},
                                 {"host_out.txt", "host_err.txt"});
    ASSERT_TRUE(waitForOutput(host, "start server!\n", 1, 10000)) << gameErrors(host);
    GameProcess seated = startGame(dir, {"--headless", "--join", "127.0.0.1", "--port", portText, "--bot",
                                         "--name", "seated"},
                                   {"seated_out.txt", "seated_err.txt"});
    ASSERT_TRUE(waitForOutput(host, "seated join", 1, 10000)) << gameOutput(host);

    int admitted = 0;
    for (int i = 0; i < 20; i++) {
        std::string name = "guest" + std::to_string(i);
        int fd = rawConnect(port);
        ASSERT_GE(fd, 0);
        std::string refusal;
        bool welcomed = joinAndHearTheAnswer(fd, name, refusal);
        EXPECT_TRUE(welcomed) << name << " was refused: " << refusal;
        admitted += welcomed;
        close(fd);
        // Gone for the host too before the next one comes.
        if (welcomed) { EXPECT_TRUE(waitForOutput(host, name + " quit", 1, 5000)) << gameOutput(host); }
    }
    EXPECT_EQ(admitted, 20);
    EXPECT_EQ(countOf(gameOutput(host), "seated quit"), 0) << "the seated player was lost";
    EXPECT_EQ(stopGame(seated), 0);
    EXPECT_EQ(stopGame(host), 0);
}

}  // namespace
