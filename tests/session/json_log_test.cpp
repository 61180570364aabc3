// The log in JSON against a real dedicated host: a death is one object with
// the victim's slot and name as fields of their own, however the name reads.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "net/protocol.h"
#include "tests/session/session_harness.h"
#include "tests/support/game_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// Reads what arrived and answers the host's pings, as any client must.
void pump(ScriptedClient& c, size_t& answered) {
    c.poll();
    for (; answered < c.frames.size(); answered++)
        if (c.frames[answered].kind == Ping) c.send(Pong, nullptr, 0);
}

TEST(JsonLog, ADeathNamesItsVictimInFieldsOfItsOwn) {
    std::filesystem::path dir = freshRunDir("korvane_json_log");
    ASSERT_FALSE(dir.empty());
    int port = freeShortPort();
    GameProcess host = startGame(dir, {"--dedicated", "--port", std::to_string(port), "--mission", "0",
                                       "--time-limit", "60", "--log-format", "json", "--log-file", "server.log"},
                                 {"host_out.txt", "host_err.txt"});
    ASSERT_TRUE(waitForOutput(host, "{\"text\":\"start server!\"}\n", 1, 10000)) << gameErrors(host);
    ScriptedClient ann, carl;
    size_t annRead = 0, carlRead = 0;
    ASSERT_TRUE(ann.connectTo(port));
    ann.sendJoin("Ann killed Bob");
    ASSERT_TRUE(carl.connectTo(port));
    carl.sendJoin("Carl");
    auto until = [&](auto done, int ms) {
        auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            pump(ann, annRead);
            pump(carl, carlRead);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    };
    ASSERT_TRUE(until([&] { return ann.count(MissionStart) > 0 && carl.count(MissionStart) > 0; }, 15000))
        << gameOutput(host);
    // A fall from far too high: the host decides that Ann's human dies.
    uint8_t out[64];
    int32_t n = encodeMessage(out, FallDamageMessage{.damage = 5000});
    ann.send(FallDamage, out, n);
    ASSERT_TRUE(until([&] { return carl.count(Death) > 0; }, 5000)) << gameOutput(host);
    ASSERT_TRUE(waitForOutput(host, "\"event\":\"death\"", 1, 5000)) << gameOutput(host);
    EXPECT_EQ(stopGame(host), 0);
    std::string log = readText(dir / "server.log");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(log, m,
                                  std::regex(R"(\{"time":"[0-9T:Z-]+","text":"Ann killed Bob died","event":"death",)"
                                             R"("victim_slot":(\d+),"victim":"Ann killed Bob"\}\n)")))
        << log;
    // The slot is the one the host gave Ann's connection.
    std::regex joined(R"("text":"Ann killed Bob join","event":"join","slot":)" + m[1].str() +
                      R"(,"name":"Ann killed Bob"\})");
    EXPECT_TRUE(std::regex_search(log, joined)) << log;
}

}  // namespace
