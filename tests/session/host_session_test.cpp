// The host session over real sockets: scripted clients on loopback against
// the host logic running in this process, tick by tick.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>
#include <string>

#include "common/game_state.h"
#include "common/message_log.h"
#include "common/network_settings.h"
#include "net/address_bans.h"
#include "net/ban_list.h"
#include "net/host_state.h"
#include "net/match_clock_view.h"
#include "net/protocol.h"
#include "match/moderation.h"
#include "match/network_step.h"
#include "net/session.h"
#include "net/session_table.h"
#include "net/transport.h"
#include "platform/clock.h"
#include "session_harness.h"
#include "sim/bullets.h"
#include "sim/human.h"
#include "sim/position_history.h"
#include "sim/shooter_view.h"

namespace {

// Runs a real host in the test process for each test and drives it with scripted clients. The
// helpers return when their condition holds or their ticks run out; running out is no failure by
// itself, so a test still checks afterwards what it waited for.
class HostSession : public ::testing::Test {
protected:
    void SetUp() override {
        // Four players and a match of 3000 ticks; at 30 ms a tick that is the 90 seconds which the
        // limits notice announces.
        ASSERT_TRUE(startTestHost(4, 3000));
        // The path names no real file, so that bans kept on the machine running the tests have no
        // say in who is admitted.
        loadBanListFrom("/nonexistent/banlist.txt");
    }
    void TearDown() override { stopTestHost(); }

    // Connects, joins and waits for the Welcome.
    void join(ScriptedClient& c, const char* name, uint8_t idByte = 0x11) {
        // An ASSERT in a helper leaves only the helper, not the test that called it: after a
        // failed join the test runs on, and later failures may merely follow from this one.
        ASSERT_TRUE(c.connectTo(testHostPort()));
        // Argument three spoils the data checksum, argument four the identity check byte. idByte
        // is the first byte of the identity, so the default is shown as 11-22-33 and 0x2A as
        // 2A-22-33.
        c.sendJoin(name, "1.8", 0, false, idByte);
        // Only the Welcome is awaited. The join notice, the limits notice and the session table
        // may arrive a moment later, so a test that needs one of them waits for it as well.
        waitFor(c, Welcome);
        ASSERT_EQ(c.count(Welcome), 1) << name << " was not admitted";
    }
    // Both players admitted, then a match with entry 0 and 1 at the seats.
    void startDuel(ScriptedClient& a, const char* nameA, ScriptedClient& b, const char* nameB,
                   const TestSeat (&seats)[2]) {
        // The order of joining decides the entries: on a fresh host a gets session entry 0 and b
        // entry 1, and the tests index sessionTable, hostConnections and the seats by these
        // numbers.
        join(a, nameA);
        join(b, nameB);
        startTestMatch(seats, 2);
    }
    // The condition is a lambda without captures, so what it needs travels through the void
    // pointer to w, which lives on this stack until runUntil returns. The count covers the
    // client's whole life: a message of that kind received earlier ends the wait at once.
    void waitFor(ScriptedClient& c, uint8_t kind, int32_t ticks = 400) {
        struct Wait { ScriptedClient* c; uint8_t kind; } w{&c, kind};
        runUntil({&c}, ticks, [](void* p) {
            Wait* w = (Wait*)p;
            return w->c->count(w->kind) > 0;
        }, &w);
    }
    // Takes the list of clients to run besides the one that listens, because a notice about one
    // player is often read at another, and both connections have to be served meanwhile.
    void waitForNotice(const std::vector<ScriptedClient*>& all, ScriptedClient& c,
                       const std::string& text, int32_t ticks = 600) {
        struct Wait { ScriptedClient* c; const std::string* text; } w{&c, &text};
        runUntil(all, ticks, [](void* p) {
            Wait* w = (Wait*)p;
            return w->c->sawNotice(*w->text);
        }, &w);
    }
    // The tests wait for the close before they read the notices of a client that is being thrown
    // out, so that the farewell text sent before the close has arrived too.
    void waitClosed(ScriptedClient& c, int32_t ticks = 400) {
        runUntil({&c}, ticks, [](void* p) { return ((ScriptedClient*)p)->closedByPeer; }, &c);
    }
};

// One row of reasons to turn a client away. Each row spoils a single thing and leaves the others
// valid, so the notice shows which check refused it.
struct RefusalCase {
    const char* name;
    const char* version;
    // Nonzero makes the client send a checksum that does not agree with the host's; the answer is
    // then "bad data" and not a word about the version.
    int wrongChecksum;
    bool banAddress;
    bool banIdentity;
    const char* notice;
};

// Builds on the host fixture, and GoogleTest makes a new fixture object for each row, so SetUp
// starts a host again before every refusal.
class Admission : public HostSession, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Admission, RefusesWithTheReasonAndCloses) {
    const RefusalCase& k = GetParam();
    AddressBan loopback;
    ASSERT_TRUE(parseAddressBan("127.0.0.1", &loopback));
    if (k.banAddress) {
        ASSERT_TRUE(addAddressBan(loopback));
    }
    if (k.banIdentity) {
        // These are the three bytes of the identity sendJoin uses when no idByte is given, so the
        // ban meets exactly this client.
        const uint8_t id[3] = {0x11, 0x22, 0x33};
        addBan(id);
    }
    ScriptedClient c;
    ASSERT_TRUE(c.connectTo(testHostPort()));
    // Sent directly and not through join(), which would demand the Welcome that must not come
    // here.
    c.sendJoin("refused", k.version, k.wrongChecksum);
    waitClosed(c);
    EXPECT_TRUE(c.closedByPeer);
    EXPECT_TRUE(c.sawNotice(k.notice)) << "first notice: "
                                       << (c.notices().empty() ? "none" : c.notices()[0]);
    EXPECT_EQ(c.count(Welcome), 0);
    // Entry 0 is the one this client would have received as the first to be admitted.
    EXPECT_EQ(sessionTable[0].active, 0);
}

// "1." is a mere beginning of the host's "1.8" and is refused, whereas the next test shows that
// "1.8b", which goes on after it, gets in. An identity ban appends the identity to its notice; an
// address ban does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, Admission,
    ::testing::Values(
        RefusalCase{"BannedAddress", "1.8", 0, true, false, "you are not welcome"},
        RefusalCase{"BannedIdentity", "1.8", 0, false, true, "you are not welcome 11-22-33"},
        RefusalCase{"OlderVersion", "1.7", 0, false, false, "wrong version (server:1.8)"},
        RefusalCase{"ShortVersion", "1.", 0, false, false, "wrong version (server:1.8)"},
        RefusalCase{"WeaponTableDiffers", "1.8", 1, false, false, "bad data"}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

TEST_F(HostSession, LongerVersionIsAdmittedWithTheSessionTable) {
    ScriptedClient c;
    ASSERT_TRUE(c.connectTo(testHostPort()));
    c.sendJoin("alice", "1.8b");
    // Waits for the limits notice rather than the Welcome, since the session table and the join
    // notice are checked below without any further waiting.
    waitForNotice({&c}, c, "max players:4 / time limit:90sec");
    ASSERT_EQ(c.count(Welcome), 1);
    WelcomeMessage w = decodeMessage<WelcomeMessage>(c.last(Welcome)->payload.data(), messageLength(Welcome));
    EXPECT_EQ(w.sessionIndex, 0);
    EXPECT_EQ(w.maxPlayers, 4);
    ASSERT_EQ(c.count(SessionTable), 1);
    EXPECT_TRUE(c.sawNotice("alice join"));
    // A newly admitted player starts at 0.9, not at 0. The team kill test computes its starting
    // value from this number.
    EXPECT_FLOAT_EQ(hostConnections[0].suspicion, 0.9f);
}

TEST_F(HostSession, OverflowSlotHearsServerIsFullAndIsNeverRead) {
    // The fixture's host has four places. It is replaced by one with two, so that the third client
    // finds it full.
    stopTestHost();
    ASSERT_TRUE(startTestHost(2, 3000));
    ScriptedClient a, b, c;
    join(a, "a");
    join(b, "b");
    ASSERT_TRUE(c.connectTo(testHostPort()));
    c.sendJoin("third");
    waitClosed(c);
    EXPECT_TRUE(c.closedByPeer);
    // The whole list is compared, not just searched: had the join request been read, another
    // notice could have followed this one.
    EXPECT_EQ(c.notices(), std::vector<std::string>{"server is full"});
    EXPECT_EQ(c.count(Welcome), 0);
    // The connection in the overflow slot must not be counted as a player.
    EXPECT_EQ(connectedPlayers, 2);
}

TEST_F(HostSession, HeadShotReportsTheHitTheDeathAndTheKill) {
    ScriptedClient a, b;
    // A seat is x, y, z, yaw and team. Bob stands 5 units away on +z and is turned by pi, so that
    // the two face each other.
    startDuel(a, "alice", b, "bob", {{0, 0, 0, 0, 0}, {0, 0, 5, 3.1415927f, 1}});
    int32_t bobHuman = sessionTable[1].humanSlot;

    // Straight along +z at head height into bob's head.
    uint8_t out[messageLength(Shot)];
    // The odd bulletId lets the hit report be traced to this very shot.
    int32_t n = encodeMessage(out, ShotMessage{.x = 0, .y = 1.9f, .z = 0, .yaw = 0, .pitch = 0, .speed = 20, .penetration = 0, .team = 0, .life = 40, .power = 255, .shooter = 0, .bulletId = 4242});
    a.send(Shot, out, n);
    // The bullets have to be moved here beside hostTick: the host creates the bullet when it reads
    // the message, and updateBullets carries it to the target. The loop ends as soon as bob is
    // Dying, so that this state can still be checked.
    for (int t = 0; t < 40 && humans[bobHuman].state != Dying; t++) {
        hostTick();
        updateBullets();
        a.poll();
        b.poll();
    }
    // The death is known to the host now; these ticks carry its messages and the notice to both
    // clients.
    runTicks({&a, &b}, 10);
    ASSERT_EQ(humans[bobHuman].state, Dying);
    for (ScriptedClient* c : {&a, &b}) {
        // The shooter gets his own shot back as well, so both clients count one.
        ASSERT_EQ(c->count(Shot), 1);
        ASSERT_GE(c->count(HitReport), 1);
        HitReportMessage hit = decodeMessage<HitReportMessage>(c->last(HitReport)->payload.data(), messageLength(HitReport));
        EXPECT_EQ(hit.victim, bobHuman);
        EXPECT_EQ(hit.bulletId, 4242);
        ASSERT_EQ(c->count(Death), 1);
        DeathMessage d = decodeMessage<DeathMessage>(c->last(Death)->payload.data(), messageLength(Death));
        EXPECT_EQ(d.humanSlot, bobHuman);
        EXPECT_TRUE(c->sawNotice("alice killed bob"));
    }
    EXPECT_EQ(sessionTable[0].kills, 1);
    EXPECT_EQ(sessionTable[1].deaths, 1);
    // Only the top byte of the colour is compared; the lower 24 bits are not part of this check.
    EXPECT_EQ(sessionTable[1].listColour >> 24, 0x78u);
    // Dying takes the player out of the match, though his session stays.
    EXPECT_EQ(hostConnections[1].inMatch, 0);
}

TEST_F(HostSession, SecondTeamKillOfAMatchKicks) {
    ScriptedClient a, b, c, d;
    join(a, "killer");
    join(b, "mate1");
    join(c, "mate2");
    join(d, "enemy");
    // An admitted player starts the next match at 0.9 x 0.95 - 0.06.
    hostConnections[0].suspicion = 0.9f * 0.95f - 0.06f;
    // Entries 0 to 2 are on team 0 and entry 3 on team 1. The enemy keeps the match a contest and
    // serves as the listener, since he is neither killed nor kicked.
    const TestSeat seats[4] = {{0, 0, 0, 0, 0}, {3, 0, 0, 0, 0}, {6, 0, 0, 0, 0}, {0, 0, 20, 0, 1}};
    startTestMatch(seats, 4);
    std::vector<ScriptedClient*> all{&a, &b, &c, &d};

    // No bullet is needed: with health at 0 and an attacker named, the host finds the death in its
    // next ticks and credits it to that human. Both fields must be set before the host ticks
    // again.
    humans[sessionTable[1].humanSlot].health = 0;
    humans[sessionTable[1].humanSlot].lastAttacker = sessionTable[0].humanSlot;
    waitForNotice(all, d, "killer killed mate1 (TK)");
    ASSERT_TRUE(d.sawNotice("killer killed mate1 (TK)"));
    // A team kill takes a kill away instead of adding one, so the first leaves the count at -1.
    EXPECT_EQ(sessionTable[0].kills, -1);
    // The match started at 0.9 x 0.95 - 0.06 = 0.795, and one team kill adds 1.2, which makes
    // 1.995. That is not yet enough for a kick; the same amount again is.
    EXPECT_NEAR(hostConnections[0].suspicion, 1.995f, 1e-4);
    EXPECT_EQ(hostConnections[0].lastReason, 1);
    EXPECT_FALSE(a.closedByPeer);

    humans[sessionTable[2].humanSlot].health = 0;
    humans[sessionTable[2].humanSlot].lastAttacker = sessionTable[0].humanSlot;
    waitForNotice(all, d, "killer auto kicked (tker) 11-22-33");
    EXPECT_TRUE(d.sawNotice("killer auto kicked (tker) 11-22-33"));
    waitClosed(a);
    EXPECT_TRUE(a.closedByPeer);
    EXPECT_FALSE(d.closedByPeer);
}

// Standing idle is told to that player alone, about five seconds before
// the kick; a player who only turns his view where he stands is there, and
// is neither told nor scored.
TEST_F(HostSession, IdlePlayerAloneIsWarnedBeforeTheAfkKickAndTurningTheViewCounts) {
    ScriptedClient still, looker;
    const TestSeat seats[2] = {{0, 0, 0, 0, 0}, {0, 0, 20, 0, 1}};
    startDuel(still, "still", looker, "looker", seats);
    // Leaves exactly the grace period behind the match, as time elapsed is limit minus remaining.
    // Without this the test would first have to run through the grace, in which idling does not
    // count.
    remainingTicks = timeLimitTicks - idleGraceTicks;
    // Both begin at the same raised value, so the kick comes within the 1500 ticks and a
    // difference between the two can only stem from what they do.
    hostConnections[0].suspicion = 2.2f;
    hostConnections[1].suspicion = 2.2f;
    int warnedAt = -1, kickedAt = -1;
    for (int t = 0; t < 1500 && kickedAt < 0; t++) {
        // Every sixth tick the looker reports the same place with another yaw: 0 at tick 0, 0.05
        // at tick 6, up to 1.95 at tick 234, then 0 again at tick 240. The position equals his
        // seat, so only the view changes.
        if (t % 6 == 0) {
            uint8_t out[64];
            float yaw = 0.05f * (float)((t / 6) % 40);
            int32_t n = encodePlayerState(out, PlayerStateMessage{.x = 0, .y = 0, .z = 20, .yaw = yaw, .pitch = 0,
                                                                  .bodyYaw = yaw, .animKind = 0, .animStep = 0,
                                                                  .steps = 6, .sessionIndex = 1}, false);
            looker.send(PlayerState, out, n);
        }
        runTicks({&still, &looker}, 1);
        if (warnedAt < 0 && still.sawNotice(idleWarningText)) warnedAt = t;
        // The kick is read at the looker, who stays connected, while the idle player's own
        // connection is closed by it.
        if (looker.sawNotice("still auto kicked (afk) 11-22-33")) kickedAt = t;
    }
    ASSERT_GE(warnedAt, 0) << "no warning";
    ASSERT_GE(kickedAt, 0) << "no kick";
    // Ten checks of 17 ticks: 5.1 s, give or take the ticks the bytes travel.
    EXPECT_GE(kickedAt - warnedAt, 160);
    EXPECT_LE(kickedAt - warnedAt, 185);
    std::vector<std::string> toStill = still.notices();
    // Counted in the full list, because sawNotice would be content with a warning that is
    // repeated.
    EXPECT_EQ(std::count(toStill.begin(), toStill.end(), std::string(idleWarningText)), 1) << "told once";
    EXPECT_FALSE(looker.sawNotice(idleWarningText)) << "the warning is for the idle player alone";
    EXPECT_FALSE(looker.closedByPeer);
    // The value must not have moved in either direction from where the test put it.
    EXPECT_NEAR(hostConnections[1].suspicion, 2.2f, 1e-4) << "turning the view is being there";
}

// Checks the bare decision without a host. The first address is the one kicked now, the second the
// one kicked before; the decision depends on both being equal, known and not loopback.
TEST(AutoKickBan, TheSecondKickFromOneAddressBansItUnlessItIsLoopback) {
    struct Case { const char* address; const char* last; bool bans; };
    const Case cases[] = {
        {"10.1.2.3", "10.1.2.3", true},   {"10.1.2.3", "10.1.2.4", false},
        {"10.1.2.3", "0.0.0.0", false},   {"127.0.0.1", "127.0.0.1", false},
        {"127.4.5.6", "127.4.5.6", false}, {"0.0.0.0", "0.0.0.0", false},
        {"128.0.0.1", "128.0.0.1", true},
        // IPv6 the same way; a dual-stack listener's mapped IPv4 peer is that IPv4 peer.
        {"2001:db8::1", "2001:db8::1", true}, {"2001:db8::1", "2001:db8::2", false},
        {"::1", "::1", false},                {"::ffff:10.1.2.3", "10.1.2.3", true},
    };
    // 0.0.0.0 stands for a slot whose address is not known.
    auto parse = [](const char* text) {
        NetAddress a{};
        in_addr v4;
        if (inet_pton(AF_INET, text, &v4) == 1) return v4.s_addr == 0 ? NetAddress{} : netAddressFromIpv4(v4.s_addr);
        // EXPECT and not ASSERT, since an ASSERT needs a function returning void and this lambda
        // returns an address.
        EXPECT_EQ(inet_pton(AF_INET6, text, a.bytes), 1) << text;
        return a;
    };
    for (const Case& c : cases) {
        EXPECT_EQ(autoKickBans(parse(c.address), parse(c.last)), c.bans) << c.address << " after " << c.last;
    }
}

// Every local bot and the host's own machine connect from loopback: kicked
// twice from there, a client is kicked again, never banned by address.
TEST_F(HostSession, LoopbackKickedTwiceIsNotBanned) {
    ScriptedClient watcher;
    join(watcher, "watcher");
    // Two rounds, because the first kick from an address only makes it the last one kicked; the
    // second is the one that would ban it.
    for (int round = 0; round < 2; round++) {
        ScriptedClient cheat;
        join(cheat, "cheat");
        uint8_t out[messageLength(SelfCheckFailed)];
        // Reason 5 is the one the notice words as "memory".
        int32_t n = encodeMessage(out, SelfCheckFailedMessage{.reason = 5});
        cheat.send(SelfCheckFailed, out, n);
        const char* expected = "cheat auto kicked (memory) 11-22-33";
        waitForNotice({&watcher, &cheat}, watcher, expected);
        EXPECT_TRUE(watcher.sawNotice(expected));
        waitClosed(cheat);
        EXPECT_TRUE(cheat.closedByPeer);
        // The old entry has to be free before the next round. Were it still seated, the newcomer
        // would be renamed cheat(2) and the expected text would not match.
        runTicks({&watcher}, 5);
    }
    EXPECT_EQ(addressBanCount, 0);
    ScriptedClient again;
    // join() itself demands the Welcome, so this already fails if the address or the identity was
    // banned.
    join(again, "cheat");
    EXPECT_FALSE(again.sawNotice("you are not welcome"));
    EXPECT_FALSE(again.closedByPeer);
}

TEST_F(HostSession, WrongIdentityCheckByteIsKickedAtOnceForId) {
    ScriptedClient watcher, liar;
    join(watcher, "watcher");
    ASSERT_TRUE(liar.connectTo(testHostPort()));
    liar.sendJoin("liar", "1.8", 0, true);
    waitForNotice({&watcher, &liar}, watcher, "liar auto kicked (id) 11-22-33");
    // The player is admitted and announced first and kicked afterwards, so the watcher hears both
    // notices.
    EXPECT_TRUE(watcher.sawNotice("liar join"));
    EXPECT_TRUE(watcher.sawNotice("liar auto kicked (id) 11-22-33"));
    waitClosed(liar);
    EXPECT_TRUE(liar.closedByPeer);
}

TEST_F(HostSession, OtherMissionFilesAreNamedToThePlayerBeforeTheKick) {
    ScriptedClient same, other;
    const TestSeat seats[2] = {{0, 0, -5, 0, 0}, {0, 0, 5, 3.14f, 1}};
    startDuel(same, "same", other, "other", seats);
    lastMission = 4;  // SNOW BASE
    // The checksum is made up: one client repeats it, the other is off by one, which is enough to
    // count as different files.
    hostMapChecksum = 1234;
    uint8_t out[messageLength(MapCheck)];
    // The message is encoded while the arguments are evaluated, so out is filled before send
    // begins, and the same buffer can serve the next client.
    same.send(MapCheck, out, encodeMessage(out, MapCheckMessage{.checksum = 1234}));
    other.send(MapCheck, out, encodeMessage(out, MapCheckMessage{.checksum = 1235}));
    waitClosed(other);
    ASSERT_TRUE(other.closedByPeer);
    std::vector<std::string> heard = other.notices();
    const std::string differ = "your files of SNOW BASE team death match differ from the host's";
    auto at = std::find(heard.begin(), heard.end(), differ);
    ASSERT_NE(at, heard.end());
    // Compares only the beginning, so that the test does not depend on what follows the reason.
    auto kick = std::find_if(heard.begin(), heard.end(),
                             [](const std::string& t) { return t.rfind("other auto kicked (datafile)", 0) == 0; });
    ASSERT_NE(kick, heard.end());
    // Both iterators point into the same list, kept in the order of arrival. The explanation has
    // to come first, as the connection closes after the kick.
    EXPECT_LT(at, kick);
    // Gives a wrong kick or a stray notice time to arrive; right after the other's close, their
    // absence would prove little.
    runTicks({&same}, 20);
    EXPECT_FALSE(same.closedByPeer);
    EXPECT_FALSE(same.sawNotice(differ));  // only the player concerned hears it
}

TEST_F(HostSession, SilentClientTimesOutWhileAnAnsweringOneStays) {
    ScriptedClient talker, silent;
    join(talker, "talker");
    join(silent, "silent");
    struct State { ScriptedClient* talker; size_t answered; } s{&talker, 0};
    // The talker answers every ping; the silent one never does.
    for (int t = 0; t < 700 && !talker.sawNotice("silent quit (timeout)"); t++) {
        hostTick();
        talker.poll();
        silent.poll();
        int32_t pings = talker.count(Ping);
        // Ping counts grow over the client's life, so the loop sends one Pong for each ping not
        // yet answered, even when several arrived in one poll.
        while ((int32_t)s.answered < pings) {
            talker.send(Pong, nullptr, 0);
            s.answered++;
        }
    }
    EXPECT_TRUE(talker.sawNotice("silent quit (timeout)"));
    EXPECT_EQ(sessionTable[1].active, 0);
    EXPECT_EQ(sessionTable[0].active, 1);
    EXPECT_GE(sessionTable[0].ping, 0);
    EXPECT_FALSE(talker.closedByPeer);
}

// Runs host ticks for about ms milliseconds of real time; every client
// answers each ping, so that only the wait for a join request can close it.
void runFor(const std::vector<ScriptedClient*>& clients, int32_t ms) {
    std::vector<int32_t> answered(clients.size(), 0);
    // Real time and not ticks, as the tests using this depend on deadlines given in seconds and
    // the loop runs ticks as fast as it can.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        runTicks(clients, 1);
        for (size_t i = 0; i < clients.size(); i++) {
            // A closed client's pings are still counted off but no longer answered, so nothing is
            // written to a connection the host has ended.
            for (int32_t pings = clients[i]->count(Ping); answered[i] < pings; answered[i]++)
                if (!clients[i]->closedByPeer) clients[i]->send(Pong, nullptr, 0);
        }
    }
}

TEST_F(HostSession, ConnectionThatNeverAsksToJoinIsClosedAfterThreeSeconds) {
    ScriptedClient idle, player;
    // Connects before the player does and therefore holds slot 0; the player gets entry 1, and the
    // late one at the end gets the freed 0.
    ASSERT_TRUE(idle.connectTo(testHostPort()));
    join(player, "player");
    runFor({&idle, &player}, 2000);
    EXPECT_FALSE(idle.closedByPeer) << "closed before its three seconds were up";
    // 2000 ms were still short of the limit; with these 1600 the connection has waited at least
    // 3600 ms, past the three seconds.
    runFor({&idle, &player}, 1600);
    EXPECT_TRUE(idle.closedByPeer);
    EXPECT_FALSE(player.closedByPeer);
    EXPECT_EQ(sessionTable[1].active, 1);
    // Its slot is free again for a player.
    ScriptedClient late;
    join(late, "late");
    EXPECT_EQ(decodeMessage<WelcomeMessage>(late.last(Welcome)->payload.data(), messageLength(Welcome)).sessionIndex, 0);
}

// The same five connections with the loopback exemption off and on. Switched off, loopback is
// limited like an ordinary address, which lets the limit be tested on one machine.
struct WaitingCase {
    const char* name;
    int32_t loopbackUnlimited;
    bool fifthClosed;
};

class WaitingPerAddress : public HostSession, public ::testing::WithParamInterface<WaitingCase> {
protected:
    void TearDown() override {
        // The setting is global and outlives the host. It is put back here rather than at the end
        // of the test, because TearDown also runs after a failed ASSERT.
        loopbackUnlimited = 1;
        HostSession::TearDown();
    }
};

TEST_P(WaitingPerAddress, FifthWaitingConnectionFromOneAddressIsClosedAtOnce) {
    const WaitingCase& k = GetParam();
    stopTestHost();
    // Eight places, so that the fifth connection can be closed only for the number waiting from
    // its address and not because the host is full.
    ASSERT_TRUE(startTestHost(8, 3000));
    loopbackUnlimited = k.loopbackUnlimited;
    ScriptedClient waiting[5];
    std::vector<ScriptedClient*> all;
    for (ScriptedClient& w : waiting) {
        ASSERT_TRUE(w.connectTo(testHostPort()));
        all.push_back(&w);
        // Connecting one after the other fixes which is the fifth. All of it takes about 5 x 100 +
        // 400 = 900 ms, well within the three seconds after which waiting connections are closed
        // anyway.
        runFor(all, 100);
    }
    runFor(all, 400);
    for (int i = 0; i < 4; i++) EXPECT_FALSE(waiting[i].closedByPeer) << "connection " << i;
    EXPECT_EQ(waiting[4].closedByPeer, k.fifthClosed);
}

INSTANTIATE_TEST_SUITE_P(Cases, WaitingPerAddress,
                         ::testing::Values(WaitingCase{"Limited", 0, true},
                                           WaitingCase{"LoopbackExempt", 1, false}),
                         [](const ::testing::TestParamInfo<WaitingCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(HostSession, ClientThatStopsReadingIsDroppedForFill) {
    ScriptedClient talker, stuck;
    // The talker gets the relayed chat too; its large buffer keeps it from
    // filling up in turn when the test is not scheduled for a while.
    ASSERT_TRUE(talker.connectTo(testHostPort(), 4 << 20));
    talker.sendJoin("talker");
    waitFor(talker, Welcome);
    ASSERT_EQ(talker.count(Welcome), 1);
    // A small receive buffer, so that data for a client that does not read soon backs up to the
    // host.
    ASSERT_TRUE(stuck.connectTo(testHostPort(), 4096));
    stuck.sendJoin("stuck");
    waitFor(stuck, Welcome);
    // From here on "stuck" reads nothing; the talker's chat is relayed to it.
    std::string line(1800, 'x');
    for (int t = 0; t < 3000 && !talker.sawNotice("stuck quit (fill)"); t++) {
        // Eight lines of 1801 bytes, the closing zero included, make about 14 KB a tick to relay.
        // That overruns the small buffer and whatever the system holds on the way long before the
        // 3000 ticks are over.
        for (int k = 0; k < 8; k++) talker.send(Chat, line.c_str(), (int32_t)line.size() + 1);
        hostTick();
        // Only the talker is polled. Polling "stuck" as well would empty its buffer and the drop
        // would never come.
        talker.poll();
    }
    std::string seen;
    for (const std::string& n : talker.notices()) seen += "[" + n + "] ";
    EXPECT_TRUE(talker.sawNotice("stuck quit (fill)")) << seen;
    EXPECT_EQ(sessionTable[0].active, 1);
    EXPECT_FALSE(talker.closedByPeer);
}

TEST_F(HostSession, ClaimingAnotherPlayersSlotChangesNothingForThatPlayer) {
    ScriptedClient a, b;
    startDuel(a, "liar", b, "victim", {{0, 0, 0, 0, 0}, {10, 0, 10, 0, 1}});
    int32_t liarHuman = sessionTable[0].humanSlot;
    int32_t victimHuman = sessionTable[1].humanSlot;
    // Taken before the forged messages go out, to be compared at the end.
    int8_t victimWeapon = humans[victimHuman].weapon[humans[victimHuman].activeSlot];

    uint8_t out[64];
    // Three messages from the liar, each naming the victim: his session entry 1 here, then his
    // human as the holder of a weapon, then his human and his team as the shooter's.
    int32_t n = encodePlayerState(out, PlayerStateMessage{.x = 50, .y = 0, .z = 50, .yaw = 1, .pitch = 0, .bodyYaw = 1, .animKind = 1, .animStep = 1, .steps = 0, .sessionIndex = 1}, false);
    a.send(PlayerState, out, n);
    n = encodeMessage(out, WeaponInHandMessage{.weapon = 0, .humanSlot = (uint8_t)victimHuman});
    a.send(WeaponInHand, out, n);
    n = encodeMessage(out, ShotMessage{.x = 0, .y = 1.9f, .z = 0, .yaw = 0, .pitch = 0, .speed = 20, .penetration = 0, .team = 1, .life = 40, .power = 50, .shooter = (uint8_t)victimHuman, .bulletId = 77});
    a.send(Shot, out, n);
    runTicks({&a, &b}, 30);

    // The state is passed on, but under the sender's own index 0: the host takes the identity from
    // the connection and not from the message.
    ASSERT_EQ(b.count(PlayerState), 1);
    PlayerStateMessage ps = decodeMessage<PlayerStateMessage>(b.last(PlayerState)->payload.data(), messageLength(PlayerState));
    EXPECT_EQ(ps.sessionIndex, 0);
    // The victim's target is still his seat at x = 10, while the x = 50 of the forged state landed
    // on the liar himself.
    EXPECT_FLOAT_EQ(movementTargets[1].x, 10.0f);
    EXPECT_FLOAT_EQ(movementTargets[0].x, 50.0f);
    ASSERT_EQ(b.count(WeaponInHand), 1);
    // The byte after the weapon is the human slot, and it too was replaced by the sender's.
    EXPECT_EQ(b.last(WeaponInHand)->payload[1], liarHuman);
    EXPECT_EQ(humans[victimHuman].weapon[humans[victimHuman].activeSlot], victimWeapon);
    ASSERT_EQ(b.count(Shot), 1);
    ShotMessage shot = decodeMessage<ShotMessage>(b.last(Shot)->payload.data(), messageLength(Shot));
    EXPECT_EQ(shot.shooter, liarHuman);
    // The message claimed team 1; the shot goes out with the liar's own team 0.
    EXPECT_EQ(shot.team, 0);
}

TEST_F(HostSession, PlayerWithoutAHumanCannotActInTheMatch) {
    ScriptedClient a, b;
    join(a, "player");
    join(b, "watcher");
    const TestSeat seats[1] = {{0, 0, 0, 0, 0}};
    startTestMatch(seats, 1);  // the watcher joined late: no human
    uint8_t out[64];
    // Claims human 0, a slot that can belong to the seated player, so the host has to drop the
    // message for its sender and not for a bad slot.
    int32_t n = encodeMessage(out, ShotMessage{.x = 0, .y = 1.9f, .z = 0, .yaw = 0, .pitch = 0, .speed = 20, .penetration = 0, .team = 1, .life = 40, .power = 50, .shooter = 0, .bulletId = 5});
    b.send(Shot, out, n);
    n = encodePlayerState(out, PlayerStateMessage{.x = 9, .y = 0, .z = 9, .yaw = 0, .pitch = 0, .bodyYaw = 0, .animKind = 0, .animStep = 0, .steps = 0, .sessionIndex = 1}, false);
    b.send(PlayerState, out, n);
    runTicks({&a, &b}, 20);
    // An unseated sender's messages are not relayed under another identity, as the liar's were in
    // the test above, but dropped altogether.
    EXPECT_EQ(a.count(Shot), 0);
    EXPECT_EQ(a.count(PlayerState), 0);
}

// One who joins during a match is shown it, to watch until the next: the
// mission, the time it has to go, who lies dead in it and what the living
// hold, he alone; he is given no human of his own.
TEST_F(HostSession, OneWhoJoinsDuringAMatchIsShownItToWatch) {
    ScriptedClient a, b, late;
    startDuel(a, "alpha", b, "bravo", {{0, 0, 0, 0, 0}, {10, 0, 10, 0, 1}});
    currentMission = 2;
    remainingTicks = 2000;  // 60 s
    int living = entryHuman(0), fallen = entryHuman(1);
    ASSERT_GE(living, 0);
    ASSERT_GE(fallen, 0);
    // Set directly, without a death the host would announce, so the two players already there hear
    // nothing of it and any Death message later can only be part of what the latecomer is shown.
    humans[fallen].state = Dead;
    humans[living].weapon[humans[living].activeSlot] = 3;
    join(late, "latecomer");
    // This notice is the sign that he has been told to wait; the ticks after it bring in what is
    // still under way.
    waitForNotice({&a, &b, &late}, late, "please wait for next game");
    runTicks({&a, &b, &late}, 20);
    ASSERT_EQ(late.count(MissionStart), 1);
    EXPECT_EQ(decodeMessage<MissionStartMessage>(late.last(MissionStart)->payload.data(), messageLength(MissionStart))
                  .mission,
              2);
    // The clock has run on while he joined.
    int said = -1;
    // The text before the number is 16 characters long, and atoi stops at the "sec" after it. If
    // no such notice came, said stays -1 and fails the lower bound.
    for (const std::string& n : late.notices())
        if (n.rfind("time remaining: ", 0) == 0) said = atoi(n.c_str() + 16);
    EXPECT_LE(said, 60);
    // 2000 ticks of 30 ms are 60 s. The ten seconds of leeway allow some 330 ticks to pass while
    // he joins.
    EXPECT_GE(said, 50);
    // One Death and one WeaponInHand in all: the living human is not reported dead, and the dead
    // one's weapon is not reported.
    ASSERT_EQ(late.count(Death), 1);
    EXPECT_EQ(decodeMessage<DeathMessage>(late.last(Death)->payload.data(), messageLength(Death)).humanSlot, fallen);
    ASSERT_EQ(late.count(WeaponInHand), 1);
    WeaponInHandMessage hand =
        decodeMessage<WeaponInHandMessage>(late.last(WeaponInHand)->payload.data(), messageLength(WeaponInHand));
    EXPECT_EQ(hand.humanSlot, living);
    EXPECT_EQ(hand.weapon, 3);
    EXPECT_EQ(a.count(MissionStart) + b.count(MissionStart), 0) << "the others were told again";
    EXPECT_EQ(a.count(Death) + b.count(Death), 0);
    // Entry 2 is the latecomer's; -1 means that the entry has no human.
    EXPECT_EQ(entryHuman(2), -1) << "the latecomer was seated";
}

// The damage is sent as 32 bits, and lost is what the host really takes from the health.
struct FallCase {
    int32_t damage;
    int32_t lost;
};

class FallDamageOnTheHost : public HostSession, public ::testing::WithParamInterface<FallCase> {};

TEST_P(FallDamageOnTheHost, TakesTheLow16BitsAndNeverHeals) {
    ScriptedClient a, b;
    startDuel(a, "faller", b, "other", {{0, 0, 0, 0, 0}, {10, 0, 10, 0, 1}});
    int32_t h = sessionTable[0].humanSlot;
    int32_t health = humans[h].health;
    // Names the other player beforehand, so that it shows whether the fall replaced him: a fall
    // that hurts makes the faller his own attacker, one without effect leaves the entry alone.
    humans[h].lastAttacker = sessionTable[1].humanSlot;
    uint8_t out[messageLength(FallDamage)];
    int32_t n = encodeMessage(out, FallDamageMessage{.damage = GetParam().damage});
    a.send(FallDamage, out, n);
    runTicks({&a, &b}, 10);
    EXPECT_EQ(humans[h].health, health - GetParam().lost);
    EXPECT_EQ(humans[h].lastAttacker, GetParam().lost > 0 ? h : sessionTable[1].humanSlot);
    EXPECT_EQ(b.count(FallDamage), 0);  // the host keeps it to itself
}

// The low 16 bits are read with their sign: 0x10005 leaves 0x0005 and costs 5, 0x1FFFF leaves
// 0xFFFF, which is -1, and -500 stays negative. A negative amount costs nothing, where plain
// subtraction would heal.
INSTANTIATE_TEST_SUITE_P(Amounts, FallDamageOnTheHost,
                         ::testing::Values(FallCase{30, 30}, FallCase{0x10005, 5},
                                           FallCase{-500, 0}, FallCase{0x1FFFF, 0}));

// The leave notice is "%s quit %s": with no reason the line ends in the space
// before the empty reason, and a suspect player's line carries its identity.
struct NameCase {
    const char* label;
    std::vector<std::string> seated;  // names already on the server
    std::string wanted;
    // The name the host decides on, which may differ from the wanted one.
    std::string given;
};

class PlayerNames : public HostSession, public ::testing::WithParamInterface<NameCase> {};

TEST_P(PlayerNames, HostMakesEveryNameUniqueWithinTwentyBytes) {
    const NameCase& k = GetParam();
    std::vector<ScriptedClient> seated(k.seated.size());
    // Joined in order, so seated[i] holds session entry i; the last check of the test relies on
    // that.
    for (size_t i = 0; i < k.seated.size(); i++) join(seated[i], k.seated[i].c_str());
    ScriptedClient newcomer;
    join(newcomer, k.wanted.c_str());
    int32_t entry = decodeMessage<WelcomeMessage>(newcomer.last(Welcome)->payload.data(), messageLength(Welcome)).sessionIndex;
    ASSERT_GE(entry, 0);
    // The entry is taken from the Welcome, as the name cannot be used to find it: the name is what
    // is being tested.
    EXPECT_EQ(std::string(sessionTable[entry].name), k.given);
    EXPECT_LE(strlen(sessionTable[entry].name), 20u);
    // The join notice and the session table may come a moment after the Welcome.
    waitForNotice({&newcomer}, newcomer, k.given + " join");
    EXPECT_TRUE(newcomer.sawNotice(k.given + " join"));
    waitFor(newcomer, SessionTable);
    // The newcomer's copy of the session table carries the name the host chose.
    SessionEntry copy[sessionCount] = {};
    const Frame* table = newcomer.last(SessionTable);
    ASSERT_NE(table, nullptr);
    decodeSessionEntries(table->payload.data(), (int32_t)table->payload.size(), copy);
    EXPECT_EQ(std::string(copy[entry].name), k.given);
    // A newcomer's clash is solved on his side alone; those already seated keep their names.
    for (size_t i = 0; i < k.seated.size(); i++) EXPECT_EQ(std::string(sessionTable[i].name), k.seated[i]);
}

// Names are compared without regard to case. The suffix counts within the 20 bytes: 17 letters and
// "(2)" make 20. In the last row a cut at 17 would keep two of the three bytes of the character
// after "abcdefghijklmno", so the cut moves back to 15 and the result has 18 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerNames,
    ::testing::Values(
        NameCase{"FreeNameStays", {"alice"}, "bob", "bob"},
        NameCase{"EmptyBecomesPlayer", {}, "", "player"},
        NameCase{"EmptyWhenPlayerIsTaken", {"Player"}, "", "player(2)"},
        NameCase{"FreeEntryMarkerIsNoName", {}, "<none>", "<none>(2)"},
        NameCase{"SameNameOtherCase", {"alice"}, "ALICE", "ALICE(2)"},
        NameCase{"NextFreeSuffix", {"alice", "alice(2)"}, "alice", "alice(3)"},
        NameCase{"LongNameCutForTheSuffix", {"abcdefghijklmnopqrst"}, "abcdefghijklmnopqrst",
                 "abcdefghijklmnopq(2)"},
        NameCase{"CutNeverSplitsACharacter", {"abcdefghijklmno\xE2\x82\xAC" "xx"},
                 "abcdefghijklmno\xE2\x82\xAC" "xx", "abcdefghijklmno(2)"}),
    [](const ::testing::TestParamInfo<NameCase>& i) { return std::string(i.param.label); });

TEST_F(HostSession, LeaveNoticeIsNameQuitAndTheReason) {
    ScriptedClient watcher;
    join(watcher, "watcher");
    for (int round = 0; round < 2; round++) {
        ScriptedClient leaver;
        join(leaver, "alice", 0x2A);
        int32_t entry = decodeMessage<WelcomeMessage>(leaver.last(Welcome)->payload.data(), messageLength(Welcome)).sessionIndex;
        // The second round makes the player suspect; 2.0 is already enough for the identity to be
        // added to his leave notice.
        if (round == 1) hostConnections[entry].suspicion = 2.0f;
        leaver.close();
        // The first text ends in a space. The second has two in a row, one before the empty reason
        // and one before the identity.
        const char* expected = round == 0 ? "alice quit " : "alice quit  2A-22-33";
        waitForNotice({&watcher}, watcher, expected);
        EXPECT_TRUE(watcher.sawNotice(expected)) << "last notice: " << watcher.notices().back();
        EXPECT_EQ(sessionTable[entry].active, 0);
        runTicks({&watcher}, 3);
    }
}

// A player's clock is built from what the host says: the time limit in its
// welcome, the start of the match, then its 30-second and time-up notices.
TEST_F(HostSession, APlayersClockFollowsTheHostsNotices) {
    ScriptedClient a;
    join(a, "Alice");
    // The limits notice comes a moment after the Welcome.
    waitForNotice({&a}, a, "max players:4 / time limit:90sec");
    // The clock of the players is global state in this process, so it is cleared before the
    // notices are read into it.
    forgetShownClock();
    // Feeds the clock the notices from the given position on and returns the new end of the list.
    // Starting the next call there keeps an old notice from setting the clock twice.
    auto readNotices = [&](size_t from) {
        std::vector<std::string> all = a.notices();
        for (size_t i = from; i < all.size(); i++) readClockNotice(all[i].c_str());
        return all.size();
    };
    // Reads the limit alone: 90 s are 3000 ticks. The -1 below is the mark for no clock, as 0
    // already means that the time is up.
    size_t read = readNotices(0);
    EXPECT_EQ(knownTimeLimitTicks, timeLimitTicks);
    EXPECT_EQ(shownRemainingTicks, -1) << "no clock before a match";
    TestSeat seats[1] = {{0, 0, 0, 0, 0}};
    startTestMatch(seats, 1);
    startShownClock();
    EXPECT_EQ(shownRemainingTicks, timeLimitTicks);
    for (int i = 0; i < 40; i++) runShownClock();
    EXPECT_EQ(shownRemainingTicks, timeLimitTicks - 40);
    // The host's clock runs ahead of this one: the notice sets it right.
    remainingTicks = 1003;
    waitForNotice({&a}, a, "time remaining: 30sec");
    read = readNotices(read);
    // 30 s are 1000 ticks. The players' clock stood at 2960 before, so the notice replaces its
    // value and does not merely adjust it.
    EXPECT_EQ(shownRemainingTicks, 1000);
    remainingTicks = 3;
    waitForNotice({&a}, a, "time is up!");
    readNotices(read);
    EXPECT_EQ(shownRemainingTicks, 0);
    runShownClock();
    EXPECT_EQ(shownRemainingTicks, 0) << "the players' clock stops at 0";
}

// Each text misses the host's wording by one thing: a plural, a limit too large, a negative time,
// the missing exclamation mark, or a name in front as in a chat line. A player must not be able to
// set the clocks by chatting.
TEST(ShownClock, OnlyTheHostsOwnWordingsCount) {
    forgetShownClock();
    for (const char* text : {"max players:10 / time limit:150secs", "max players:10 / time limit:9999sec",
                             "time remaining: -5sec", "time is up", "Alice: time is up!"})
        readClockNotice(text);
    EXPECT_EQ(knownTimeLimitTicks, -1);
    EXPECT_EQ(shownRemainingTicks, -1);
    readClockNotice("max players:10 / time limit:150sec");
    // 150 s at 30 ms a tick.
    EXPECT_EQ(knownTimeLimitTicks, 5000);
}

}  // namespace

namespace {

// The host's own round trips set how far behind each shooter's screen is:
// a player who answers his pings 120 ms late has his bullets meet the bodies
// that much (and one tick) earlier; one who answers at once hardly at all.
TEST_F(HostSession, ShooterLagComesFromTheHostsOwnPings) {
    ScriptedClient quick, slow;
    startDuel(quick, "quick", slow, "slow", {{0, 0, 0, 0, 0}, {0, 0, 5, 3.1415927f, 1}});
    int32_t quickHuman = sessionTable[0].humanSlot, slowHuman = sessionTable[1].humanSlot;
    hostTick();
    EXPECT_FLOAT_EQ(shooterViewTicks[quickHuman], 0.0f);  // nothing measured yet
    EXPECT_FLOAT_EQ(shooterViewTicks[slowHuman], 0.0f);
    using Clock = std::chrono::steady_clock;
    const auto holdFor = std::chrono::milliseconds(120);
    // The slow one answers 120 ms after he sees his ping and no sooner than
    // 120 ms beyond the quick one's round trip as the host measured it: on a
    // loaded machine even an answer given at once can take a while to come
    // back, but the difference between the two stays.
    int32_t quickAnswered = 0, slowAnswered = 0, quickMeasured = 0;
    // The quick one's round trips by number of ping, so that the slow one's answer to the same
    // number can be measured against them.
    int32_t quickRound[8] = {};
    Clock::time_point slowPingAt{};
    bool slowHolding = false;
    // Two pings each (150 ticks apart); bounded in ticks and in time.
    const auto end = Clock::now() + std::chrono::seconds(20);
    while ((quickAnswered < 2 || slowAnswered < 2) && Clock::now() < end) {
        // Ticks of about 2 ms keep the pings well over the 120 ms apart.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        hostTick();
        quick.poll();
        slow.poll();
        // No unanswered ping means that the host has received the Pong, so the value read belongs
        // to the last answer. This stands before the new pings are answered below; after them the
        // old value could be taken for the new one.
        if (quickMeasured < quickAnswered && hostConnections[0].unansweredPings == 0) {
            for (; quickMeasured < quickAnswered && quickMeasured < 8; quickMeasured++)
                quickRound[quickMeasured] = sessionTable[0].ping;
        }
        while (quickAnswered < quick.count(Ping)) {
            quick.send(Pong, nullptr, 0);
            quickAnswered++;
        }
        if (!slowHolding && slowAnswered < slow.count(Ping)) {
            slowHolding = true;
            slowPingAt = Clock::now();
        }
        // All of it must hold: 120 ms since the slow client saw the ping, the quick one's trip of
        // the same number measured, and on the host's own clock at least 120 ms more than that
        // trip. The check against 8 keeps the index within quickRound.
        if (slowHolding && Clock::now() - slowPingAt >= holdFor && quickMeasured > slowAnswered &&
            slowAnswered < 8 &&
            (int32_t)(clockMs() - hostConnections[1].pingSentAt) >= quickRound[slowAnswered] + 120) {
            slow.send(Pong, nullptr, 0);
            slowAnswered++;
            slowHolding = false;
        }
    }
    ASSERT_EQ(slowAnswered, 2);
    runTicks({&quick, &slow}, 20);
    ASSERT_GE(sessionTable[1].ping, 120);
    const float slowLag = shooterViewTicks[slowHuman];
    // The lag in ticks is the ping plus one tick of 30 ms, divided by 30: for 120 ms it is 150 /
    // 30 = 5.
    EXPECT_GE(slowLag, (120.0f + 30.0f) / 30.0f);
    EXPECT_NEAR(slowLag, (hostConnections[1].pingAverage + 30.0f) / 30.0f, 1e-4f);
    // 120 ms are four ticks; asking for only two leaves room for a loaded machine.
    EXPECT_LT(shooterViewTicks[quickHuman], slowLag - 2.0f);
    // Even an answer given at once costs the one extra tick, once a ping has been measured.
    EXPECT_GE(shooterViewTicks[quickHuman], 1.0f);
    // The bullets take the lag within the limit.
    EXPECT_FLOAT_EQ(bulletRewindTicks(slowHuman), clampRewind(slowLag));
}

}  // namespace

namespace {

// A listener that fails, or a connection refused, before the session is
// reset right after the network starts is still seen: the run says so and
// ends instead of waiting for ever. The network is given time to fail first.
struct EarlyFailureCase {
    const char* what;
    // The role decides which failure is provoked: a host that cannot listen, or a client that is
    // refused.
    int32_t role;
    bool portListened;  // true: someone listens there; false: bound, never listening
};

class EarlyNetworkFailure : public ::testing::TestWithParam<EarlyFailureCase> {};

TEST_P(EarlyNetworkFailure, IsSeenAfterTheSessionReset) {
    const EarlyFailureCase& c = GetParam();
    int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port was left at 0, so the system picks a free one, and getsockname below reads which.
    // Holding it for the whole test keeps another program from taking it.
    ASSERT_EQ(bind(holder, (sockaddr*)&address, sizeof address), 0);
    // Listening makes the port unusable for the host. Bound without listening, it refuses the
    // client's connection.
    if (c.portListened) { ASSERT_EQ(listen(holder, 4), 0); }
    ASSERT_EQ(getsockname(holder, (sockaddr*)&address, &length), 0);
    snprintf(serverPortText, sizeof serverPortText, "%d", ntohs(address.sin_port));
    snprintf(serverAddress, sizeof serverAddress, "127.0.0.1");
    netRole = c.role;
    replayMode = 0;
    headlessRun = 1;
    running = 1;
    runFailed = 0;
    resetNetwork();
    startNetwork(c.role);
    // Waits up to 1000 x 5 ms = 5 s for the failure. It has to be complete before resetSession,
    // since a failure that came later would not test whether the reset wipes it out.
    for (int i = 0; i < 1000 && netState != NetDown; i++) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(netState, NetDown);
    resetSession();
    // Emptied after the reset and before the step, so that the error line found below can only
    // come from networkStep.
    for (LogEntry& e : logLines) e = LogEntry{};
    // A single step must be enough to notice the failure, report it and end the run.
    networkStep();
    bool said = false;
    for (const LogEntry& e : logLines) said |= strcmp(e.text, "error! disconnect") == 0;
    EXPECT_TRUE(said);
    EXPECT_EQ(running, 0);
    EXPECT_EQ(runFailed, 1);
    stopNetwork();
    close(holder);
    // Global like the other settings above; put back for the tests that follow in the same
    // process.
    headlessRun = 0;
}

INSTANTIATE_TEST_SUITE_P(Starts, EarlyNetworkFailure,
                         ::testing::Values(EarlyFailureCase{"HostOnATakenPort", RoleHost, true},
                                           EarlyFailureCase{"ClientRefused", RoleClient, false}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
