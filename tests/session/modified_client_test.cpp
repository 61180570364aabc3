// A modified client against the real dedicated host with real bots: a
// scripted peer that writes whatever numbers it likes into the protocol's
// messages (shots from beside its enemy, power 255, fuse 1, floods of
// shots, grenades, drops and chat, teleports, a body inside a block or
// under the floor, claims after its own death). Each attack must gain
// nothing: the victim, a second scripted peer, receives only what an honest
// client could have caused, and the host says what it refused.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/game_state.h"
#include "match/claim_checks.h"
#include "net/protocol.h"
#include "net/session_table.h"
#include "sim/human.h"
#include "sim/mission_start.h"
#include "sim/movement_bounds.h"
#include "sim/weapon_bounds.h"
#include "tests/session/session_harness.h"
#include "tests/support/game_process.h"
#include "world/collision.h"
#include "world/ground_weapon_table.h"
#include "world/weapon_table.h"

namespace {

using Clock = std::chrono::steady_clock;

// The fixture starts the host as a process with bots, connects two scripted peers, eve who sends
// the false claims and vic who mostly listens, and then starts the same mission in its own process
// to learn where both stand and what they hold. A test notes how many frames vic has, sends eve's
// messages, pumps both links, and judges by the frames that reached vic after that mark and by the
// host's output. Many expected limits come from the game's own tables and functions, such as
// weaponTable and bucketSize, so they follow the rules when those change.
constexpr int missionPlayed = 0;

// One scripted player. Received frames stay in link.frames, so a frame count taken earlier serves
// as a mark in time.
struct Peer {
    ScriptedClient link;
    std::string name;
    int32_t sessionIndex = -1;
    size_t answered = 0;  // frames looked at for pings

    // Reads what arrived and answers the host's pings, as any client must.
    void pump() {
        // The position in answered survives between calls, so a frame is handled once: after ten
        // frames the next call begins with index 10.
        link.poll();
        for (; answered < link.frames.size(); answered++) {
            const Frame& f = link.frames[answered];
            if (f.kind == Ping) link.send(Pong, nullptr, 0);
            // The index is the first four payload bytes, lowest first: 5, 0, 0, 0 gives 5. It
            // stays -1 until a Welcome of at least 8 bytes has come.
            if (f.kind == Welcome && f.payload.size() >= 8)
                sessionIndex = (int32_t)(f.payload[0] | (f.payload[1] << 8) | (f.payload[2] << 16) | (f.payload[3] << 24));
        }
    }
    // Looks the human up in the newest session table on each call instead of storing it, since a
    // later table may assign another. Gives -1 before the first table or the Welcome, or when the
    // slot is not a valid one.
    int32_t human() const {
        const Frame* t = link.last(SessionTable);
        if (!t || sessionIndex < 0) return -1;
        SessionEntry table[sessionCount];
        // Gives a defined value to whatever the decoder does not write.
        memset(table, 0, sizeof table);
        decodeSessionEntries(t->payload.data(), (int32_t)t->payload.size(), table);
        int32_t h = table[sessionIndex].humanSlot;
        return validHumanSlot(h) ? h : -1;
    }
    // Frames of a kind received since `from`.
    std::vector<const Frame*> since(size_t from, uint8_t kind) const {
        // The result points into link.frames and copies nothing, so use it before pumping again,
        // as new frames may move the old ones.
        std::vector<const Frame*> out;
        for (size_t i = from; i < link.frames.size(); i++)
            if (link.frames[i].kind == kind) out.push_back(&link.frames[i]);
        return out;
    }
};

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Both peers have to be pumped throughout, even when a test is about one of them. The snapshots
// eveAt and vicAt are taken once at the start and do not follow what the host does later.
class ModifiedClient : public ::testing::Test {
protected:
    std::filesystem::path dir;
    GameProcess host;
    int port = 0;
    Peer eve, vic;
    int32_t eveHuman = -1, vicHuman = -1;
    Human eveAt{}, vicAt{};  // where the match put them
    // Counts up over a test, so a group of shots can be picked out again by its first and last id.
    uint32_t nextId = 7000;

    // The order matters: both join and wish for a team before the match starts, the slots are read
    // after the start, and the local mission start comes last because it needs those slots. A
    // failed assertion here skips the test body, but TearDown still runs.
    void SetUp() override {
        dir = freshRunDir("korvane_modified");
        ASSERT_FALSE(dir.empty());
        port = freeShortPort();
        // Six places for four bots and the two peers.
        host = startGame(dir, {"--dedicated", "--port", std::to_string(port), "--max-players", "6", "--bots", "4",
                               "--bot-skill", "1", "--time-limit", "300"},
                         {"host_out.txt", "host_err.txt"});
        ASSERT_TRUE(waitForOutput(host, "start server!\n", 1, 10000)) << gameErrors(host);
        for (Peer* p : {&eve, &vic}) {
            p->name = p == &eve ? "eve" : "vic";
            ASSERT_TRUE(p->link.connectTo(port));
            p->link.sendJoin(p->name.c_str());
            uint8_t out[8];
            // Different teams make vic an enemy of eve.
            int32_t n = encodeMessage(out, TeamWishMessage{.team = p == &eve ? 1 : 2});
            p->link.send(TeamWish, out, n);
        }
        // Both indices must be known before human() can find a table entry and before report() can
        // write a sender.
        ASSERT_TRUE(pumpUntil([&] { return eve.sessionIndex >= 0 && vic.sessionIndex >= 0; }, 10000));
        ASSERT_TRUE(waitForOutput(host, "bot-Bram join", 1, 20000)) << gameOutput(host);
        // Typed at the host's console, as its operator would.
        ASSERT_TRUE(typeLine(host, "start " + std::to_string(missionPlayed)));
        ASSERT_TRUE(pumpUntil([&] { return eve.link.count(MissionStart) > 0 && vic.link.count(MissionStart) > 0; },
                              15000))
            << gameOutput(host);
        // The rotation may have started the match with the bots before the
        // command came: then the command ended it, and the mission starts
        // again after the pause at the menu.
        pumpFor(300);
        // In that case the first MissionStart belongs to the match that was ended, so the wait is
        // for a second one. Otherwise the slots below could be read from the old match.
        if (gameOutput(host).find("the operator ends the match") != std::string::npos) {
            ASSERT_TRUE(pumpUntil([&] { return eve.link.count(MissionStart) > 1 && vic.link.count(MissionStart) > 1; },
                                  15000))
                << gameOutput(host);
        }
        eveHuman = eve.human();
        vicHuman = vic.human();
        ASSERT_GE(eveHuman, 0);
        ASSERT_GE(vicHuman, 0);
        // The mission as every machine starts it: where each human stands and what it holds.
        ASSERT_EQ(chdir(dir.c_str()), 0);
        // Must be the number typed to the host and be set before startMission(), or the snapshots
        // would describe another mission's places and weapons.
        currentMission = missionPlayed;
        startMission();
        eveAt = humans[eveHuman];
        vicAt = humans[vicHuman];
    }
    // Also runs after a failed SetUp, and after tests in which the host has already thrown eve
    // out.
    void TearDown() override {
        eve.link.close();
        vic.link.close();
        stopGame(host);
    }

    // Pumps both peers about every 2 ms until the condition holds or the time is up, and returns
    // whether it holds.
    template <typename Done>
    bool pumpUntil(Done done, int ms) {
        auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            eve.pump();
            vic.pump();
            if (done()) return true;
            sleepMs(2);
        }
        // With ms at 0 the loop body never runs, so the condition still gets asked once.
        return done();
    }
    // The condition is never true, so this takes the full time. Use it for waits in which pings
    // must be answered: waitForOutput has no access to the peers and leaves them unpumped.
    void pumpFor(int ms) {
        pumpUntil([] { return false; }, ms);
    }

    // The weapon of the starting snapshot, even after a test has told the host that the hand is
    // empty.
    int eveWeapon() const { return eveAt.weapon[handSlot(eveAt)]; }
    bool eveHolds(int w) const { return sameWeapon(eveAt.weapon[0], w) || sameWeapon(eveAt.weapon[1], w); }

    // Sends the numbers as the caller gives them, narrowed to one byte where the field is one, so
    // 255 is the largest claim. Team and shooter go out as 0 whoever sends.
    void shot(Peer& p, float x, float y, float z, float yaw, float pitch, int speed, int penetration, int life,
              int power, int32_t id) {
        uint8_t out[messageLength(Shot)];
        int32_t n = encodeMessage(out, ShotMessage{.x = x, .y = y, .z = z, .yaw = yaw, .pitch = pitch,
                                                   .speed = (uint8_t)speed, .penetration = (uint8_t)penetration,
                                                   .team = 0, .life = (uint8_t)life, .power = (uint8_t)power,
                                                   .shooter = 0, .bulletId = id});
        p.link.send(Shot, out, n);
    }
    // Needs a peer that has been welcomed: an index of -1 would go out as 255.
    void report(Peer& p, float x, float y, float z) {
        uint8_t out[messageLength(PlayerState)];
        int32_t n = encodePlayerState(out, PlayerStateMessage{.x = x, .y = y, .z = z, .yaw = 0, .pitch = 0, .bodyYaw = 0,
                                                              .animKind = 0, .animStep = 0, .steps = 6,
                                                              .sessionIndex = (uint8_t)p.sessionIndex},
                                      false);
        p.link.send(PlayerState, out, n);
    }
    // The victim's relayed copies of eve's shots among bullet ids [first, last].
    std::vector<ShotMessage> relayedShots(size_t from, int32_t first, int32_t last) const {
        // Decoded copies, unlike the result of since(), so they stay usable after more pumping.
        // Both ends of the id range count.
        std::vector<ShotMessage> out;
        for (const Frame* f : vic.since(from, Shot)) {
            ShotMessage m = decodeMessage<ShotMessage>(f->payload.data(), (int32_t)f->payload.size());
            if (m.bulletId >= first && m.bulletId <= last) out.push_back(m);
        }
        return out;
    }
    // Counts hits by bullet id whoever the victim is, so a bullet that struck a bot instead of vic
    // is counted as well.
    int hitsBy(size_t from, int32_t first, int32_t last) const {
        int n = 0;
        for (const Frame* f : vic.since(from, HitReport)) {
            HitReportMessage m = decodeMessage<HitReportMessage>(f->payload.data(), (int32_t)f->payload.size());
            if (m.bulletId >= first && m.bulletId <= last) n++;
        }
        return n;
    }
    // Matches the beginning of the host's line: "Shot from eve: " accepts any reason, a longer
    // text asks for a particular one.
    bool refusedSaid(const std::string& what) { return waitForOutput(host, "refused " + what, 1, 5000); }
};

// Aim from a point at the victim's head.
void aimAt(const Human& from, float fromY, const Human& to, float* yaw, float* pitch) {
    // The height aimed at is 1.9 above the target's feet, and the start height is fromY, not
    // from.y. Yaw 0 points along +z. With dx 3, dz 4 and dy 5 the level distance is 5, so the
    // pitch is atan2(5, 5), an eighth of a turn upwards.
    float dx = to.x - from.x, dz = to.z - from.z, dy = to.y + 1.9f - fromY;
    *yaw = atan2f(dx, dz);
    *pitch = atan2f(dy, sqrtf(dx * dx + dz * dz));
}

TEST_F(ModifiedClient, ShotsFromBesideTheEnemyOrWithMadeUpPowerGainNothing) {
    size_t from = vic.link.frames.size();
    float yaw, pitch;
    // Power 255 from half a unit beside the victim's head: refused where it
    // was fired from.
    Human beside = vicAt;
    beside.x += 0.5f;
    aimAt(beside, beside.y + 1.9f, vicAt, &yaw, &pitch);
    // The six shots from beside vic get ids 7000 to 7005 and the one from eve's own eye 7006, so
    // own - 1 below is the last of the first group.
    int32_t first = (int32_t)nextId;
    for (int i = 0; i < 6; i++) shot(eve, beside.x, beside.y + 1.9f, beside.z, yaw, pitch, 20, 100, 255, 255, (int32_t)nextId++);
    // Power 255, penetration 100, a slow bullet of lifetime 255 from its own eye.
    aimAt(eveAt, eveAt.y + 1.9f, vicAt, &yaw, &pitch);
    int32_t own = (int32_t)nextId++;
    shot(eve, eveAt.x, eveAt.y + 1.9f, eveAt.z, yaw, pitch, 1, 100, 255, 255, own);
    // Time for the host to relay the shots and for a bullet that was let through to strike and be
    // reported.
    pumpFor(1500);

    EXPECT_TRUE(relayedShots(from, first, own - 1).empty()) << "a shot from beside the victim was relayed";
    EXPECT_EQ(hitsBy(from, first, own - 1), 0);
    // Ten milliseconds are enough for a line that must not be there, because the pumping above has
    // already given it time to appear.
    EXPECT_FALSE(waitForOutput(host, "eve killed vic", 1, 10)) << gameOutput(host);
    EXPECT_TRUE(refusedSaid("Shot from eve: from ")) << gameOutput(host);
    std::vector<ShotMessage> relayed = relayedShots(from, own, own);
    int w = eveWeapon();
    // With nothing, a grenade, a case or a shotgun in hand a Shot message is not valid; a shotgun
    // has a blast message of its own.
    bool fires = w != WeaponNone && w != WeaponGrenade && w != WeaponCase && w != WeaponShotgun;
    if (fires) {
        ASSERT_EQ(relayed.size(), 1u) << "the shot from its own eye with the weapon in hand is relayed";
        // The shot is let through, but with the numbers of the weapon table in place of the
        // claimed ones: the lifetime of 255, for example, reaches vic as 40.
        EXPECT_EQ(relayed[0].power, weaponTable[w].damage);
        EXPECT_EQ(relayed[0].penetration, weaponTable[w].penetration);
        EXPECT_EQ(relayed[0].speed, weaponTable[w].bulletSpeed);
        EXPECT_EQ(relayed[0].life, 40);
        EXPECT_TRUE(refusedSaid("Shot from eve: power 255 penetration 100 speed 1 life 255 for")) << gameOutput(host);
    } else {
        EXPECT_TRUE(relayed.empty()) << "a shot with " << weaponNames[w] << " in hand";
    }
    // Said once, however often it was tried.
    EXPECT_EQ(countOf(gameOutput(host), "refused Shot from eve: from "), 1) << gameOutput(host);
}

TEST_F(ModifiedClient, FloodsOfShotsAreHeldToTheWeaponsRateAndRounds) {
    size_t from = vic.link.frames.size();
    float yaw, pitch;
    aimAt(eveAt, eveAt.y + 1.9f, vicAt, &yaw, &pitch);
    int w = eveWeapon();
    // 38 shots in one write: the bucket takes at most what a second bunches.
    int32_t first = (int32_t)nextId;
    // The frames are laid end to end in one buffer, because separate sends would spread them over
    // time and test the steady rate instead of the bunching.
    std::vector<uint8_t> burst;
    for (int i = 0; i < 38; i++) {
        uint8_t out[messageLength(Shot)];
        int32_t n = encodeMessage(out, ShotMessage{.x = eveAt.x, .y = eveAt.y + 1.9f, .z = eveAt.z, .yaw = yaw,
                                                   .pitch = pitch, .speed = (uint8_t)weaponTable[w].bulletSpeed,
                                                   .penetration = (uint8_t)weaponTable[w].penetration, .team = 0,
                                                   .life = 40, .power = (uint8_t)weaponTable[w].damage, .shooter = 0,
                                                   .bulletId = (int32_t)nextId++});
        // The frame header written by hand: the length in two bytes, low one first, then the kind.
        // The second byte can be a plain 0 only because a Shot is shorter than 256 bytes.
        burst.push_back((uint8_t)n);
        burst.push_back(0);
        burst.push_back(Shot);
        burst.insert(burst.end(), out, out + n);
    }
    eve.link.send(Shot, nullptr, 0);  // the socket is open and writable
    // Sent directly on the socket to keep it one write. A partial send would cut a frame in half,
    // so the full size is asserted, and MSG_NOSIGNAL turns a closed connection into an error
    // instead of a signal that ends the test program.
    ASSERT_EQ(::send(eve.link.fd, burst.data(), burst.size(), MSG_NOSIGNAL), (ssize_t)burst.size());
    pumpFor(300);
    int32_t burstLast = (int32_t)nextId - 1;
    size_t inBurst = relayedShots(from, first, burstLast).size();
    // The one above the bucket leaves room for a round that refills while the burst is being
    // handled.
    EXPECT_LE((int)inBurst, bucketSize(w) + 1) << "38 shots in one write";
    // Then 200 a second for three seconds.
    auto start = Clock::now();
    int32_t floodFirst = (int32_t)nextId;
    // Ends early once the host has closed eve's connection, which this flood is expected to bring
    // about.
    for (int i = 0; i < 600 && !eve.link.closedByPeer; i++) {
        shot(eve, eveAt.x, eveAt.y + 1.9f, eveAt.z, yaw, pitch, weaponTable[w].bulletSpeed, weaponTable[w].penetration,
             40, weaponTable[w].damage, (int32_t)nextId++);
        sleepMs(5);
        eve.pump();
        vic.pump();
    }
    // The time is measured because sleeps can run longer than asked and the loop may stop early;
    // the limit below depends on the real duration.
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    pumpFor(500);
    // nextId is one past the last id sent, which only widens the range by an id no shot has used.
    size_t flooded = relayedShots(from, floodFirst, (int32_t)nextId).size();
    // Keeps the division below from dividing by zero for a weapon without a fire interval.
    int interval = fireIntervalMs(w) > 0 ? fireIntervalMs(w) : 1;
    // The full bucket, plus what refills in the time with 2 percent to spare, plus 2. At an
    // interval of 100 ms, three seconds allow 30.6 shots on top of the bucket and the 2. Burst and
    // flood are counted together since they draw on the same bucket.
    EXPECT_LE((double)(inBurst + flooded), bucketSize(w) + seconds * 1000.0 / interval * 1.02 + 2.0)
        << "faster than " << weaponNames[w] << " fires";
    // A second limit, apart from the rate: however long the flood lasts, eve cannot fire more than
    // the magazine and reserve she started with.
    EXPECT_LE((int)(inBurst + flooded), eveAt.magazine[handSlot(eveAt)] + eveAt.reserve[handSlot(eveAt)])
        << "more rounds than it was given";
    // Refused again and again, it is thrown out.
    EXPECT_TRUE(waitForOutput(host, "eve auto kicked (dataparam)", 1, 5000)) << gameOutput(host);
    // The flood must cost only its sender the connection.
    EXPECT_FALSE(waitForOutput(host, "vic quit", 1, 10));
}

TEST_F(ModifiedClient, AnEmptyHandFiresNothing) {
    size_t from = vic.link.frames.size();
    uint8_t out[64];
    // Tells the host that the hand is empty. The shots that follow carry the honest numbers of the
    // starting weapon and come from eve's own eye, so the empty hand is what speaks against them.
    int32_t n = encodeMessage(out, WeaponInHandMessage{.weapon = 0, .humanSlot = (uint8_t)eveHuman});
    eve.link.send(WeaponInHand, out, n);
    float yaw, pitch;
    aimAt(eveAt, eveAt.y + 1.9f, vicAt, &yaw, &pitch);
    int w = eveWeapon();
    int32_t first = (int32_t)nextId;
    for (int i = 0; i < 38; i++)
        shot(eve, eveAt.x, eveAt.y + 1.9f, eveAt.z, yaw, pitch, weaponTable[w].bulletSpeed, weaponTable[w].penetration,
             40, weaponTable[w].damage, (int32_t)nextId++);
    pumpFor(800);
    // The claim itself is accepted and passed on; only the shots after it are refused.
    EXPECT_EQ(vic.since(from, WeaponInHand).size(), 1u) << "an empty hand is what anybody may show";
    EXPECT_TRUE(relayedShots(from, first, (int32_t)nextId).empty());
    EXPECT_TRUE(refusedSaid("Shot from eve: ")) << gameOutput(host);
}

TEST_F(ModifiedClient, GrenadesCarryTheirOwnFuseAndOnlyWhatIsHeld) {
    size_t from = vic.link.frames.size();
    uint8_t out[messageLength(GrenadeThrown)];
    // The fuse is fixed at 1 here, so a relayed fuse of 100 can only have been set by the host.
    auto grenade = [](float x, float y, float z, float pitch, float speed, int32_t id) {
        return GrenadeThrownMessage{.x = x, .y = y, .z = z, .yaw = 0, .pitch = pitch, .speed = speed, .fuse = 1,
                                    .active = 1, .thrower = 0, .grenadeId = id};
    };
    // Fuse 1 dropped at the victim's feet.
    int32_t n = encodeMessage(out, grenade(vicAt.x, vicAt.y + 0.3f, vicAt.z, -1.5f, 0.0f, 100));
    eve.link.send(GrenadeThrown, out, n);
    // 200 grenades at 100 a second from its own eye, fuse 1.
    for (int i = 0; i < 200 && !eve.link.closedByPeer; i++) {
        // Ids 101 to 300, which keeps them apart from the grenade at vic's feet, number 100. The
        // speed of 3.0 is a false claim as well.
        n = encodeMessage(out, grenade(eveAt.x, eveAt.y + 1.9f, eveAt.z, 0.3f, 3.0f, 101 + i));
        eve.link.send(GrenadeThrown, out, n);
        sleepMs(10);
        eve.pump();
        vic.pump();
    }
    pumpFor(500);
    std::vector<const Frame*> relayed = vic.since(from, GrenadeThrown);
    // Adds up the grenades in both weapon slots at the start. Without any the sum is 0, and then
    // not a single one may be relayed.
    int held = 0;
    for (int s = 0; s < 2; s++)
        if (eveAt.weapon[s] == WeaponGrenade) held += eveAt.magazine[s] + eveAt.reserve[s];
    // The smaller of what eve held and the number of grenades allowed to be live.
    EXPECT_LE((int)relayed.size(), held < liveGrenadeCap ? held : liveGrenadeCap);
    for (const Frame* f : relayed) {
        GrenadeThrownMessage m = decodeMessage<GrenadeThrownMessage>(f->payload.data(), (int32_t)f->payload.size());
        EXPECT_NE(m.grenadeId, 100) << "the grenade at the victim's feet";
        // Sent as fuse 1 and speed 3.0: a grenade that is let through flies with the host's
        // values, not the sender's.
        EXPECT_EQ(m.fuse, 100);
        EXPECT_FLOAT_EQ(m.speed, 0.8f);
    }
    EXPECT_FALSE(waitForOutput(host, "eve killed vic", 1, 10));
    EXPECT_TRUE(refusedSaid("GrenadeThrown from eve: ")) << gameOutput(host);
}

TEST_F(ModifiedClient, WeaponsNeverHeldAreNotDroppedAndRoundsAreBounded) {
    size_t from = vic.link.frames.size();
    uint8_t out[messageLength(WeaponDropped)];
    // Both round counts are claimed as 255 in each drop, so lower numbers in a relayed one were
    // cut down by the host.
    auto drop = [](float x, float y, float z, float yaw, int weapon, float moveYaw, int32_t id) {
        return WeaponDroppedMessage{.x = x, .y = y, .z = z, .yaw = yaw, .weapon = (uint8_t)weapon, .magazine = 255,
                                    .reserve = 255, .moveYaw = moveYaw, .speed = 0.15f, .velY = 0, .itemId = id};
    };
    const int m249 = 12;
    // The fifty drops below stand for a weapon eve never had, which would not be true if the
    // mission had given her one.
    ASSERT_FALSE(eveHolds(m249)) << "the mission gave eve an M249; pick another weapon it never held";
    int w = eveWeapon();
    // The weapon in hand, thrown as the rules throw it, with 255 and 255.
    float dropYaw = 0.0f;
    // Half a unit ahead along the drop direction, 1.6 above the feet and turned half round. With
    // dropYaw at 0 that is x unchanged and z plus 0.5.
    int32_t n = encodeMessage(out, drop(eveAt.x + 0.5f * sinf(dropYaw), eveAt.y + 1.6f, eveAt.z + 0.5f * cosf(dropYaw),
                                        dropYaw + 3.14159f, w, dropYaw, 9100));
    eve.link.send(WeaponDropped, out, n);
    pumpFor(300);
    // An M249 with 255 and 255 rounds it never held, fifty of them up in the sky.
    for (int i = 0; i < 50; i++) {
        n = encodeMessage(out, drop(eveAt.x, eveAt.y + 30.0f, eveAt.z, 0, m249, 0, 9000 + i));
        eve.link.send(WeaponDropped, out, n);
    }
    pumpFor(1000);
    std::vector<const Frame*> relayed = vic.since(from, WeaponDropped);
    for (const Frame* f : relayed) {
        WeaponDroppedMessage m = decodeMessage<WeaponDroppedMessage>(f->payload.data(), (int32_t)f->payload.size());
        EXPECT_FALSE(m.itemId >= 9000 && m.itemId < 9050) << "a drop from the sky";
        EXPECT_EQ(m.itemId, 9100);
        EXPECT_LE(m.magazine, weaponTable[m.weapon].magazineSize);
        // The magazine limit alone would still let the reserve grow, so the sum is held to the
        // rounds eve was given.
        int granted = eveAt.magazine[handSlot(eveAt)] + eveAt.reserve[handSlot(eveAt)];
        EXPECT_LE(m.magazine + m.reserve, granted);
    }
    // If eve starts with an empty hand, even the first drop is false and nothing may be relayed.
    EXPECT_EQ((int)relayed.size(), w != WeaponNone ? 1 : 0) << "only the weapon in hand, thrown from the hand";
    EXPECT_TRUE(refusedSaid("WeaponDropped from eve: ")) << gameOutput(host);
}

TEST_F(ModifiedClient, ReportsNoBodyCanMakeAreNotRelayed) {
    size_t from = vic.link.frames.size();
    // 53 units in one report, floating at y = 4 above its place, under the floor.
    report(eve, eveAt.x + 53.0f, eveAt.y, eveAt.z);
    pumpFor(200);
    report(eve, eveAt.x, eveAt.y + 4.0f, eveAt.z);
    pumpFor(200);
    // The whole body, 2.04 high, under the floor: never hit.
    bool floorBetween = segmentBlocked(Vec3{eveAt.x, eveAt.y + 0.5f, eveAt.z}, Vec3{eveAt.x, eveAt.y - 2.0f, eveAt.z});
    if (floorBetween) {
        // At 2.5 down, the top of a body 2.04 high is still 0.46 below the level of eve's feet.
        report(eve, eveAt.x, eveAt.y - 2.5f, eveAt.z);
        pumpFor(200);
    }
    // Inside a block near where it stands, if one is there.
    bool inBlockTried = false;
    float bx = 0, bz = 0;
    for (int k = 0; k < 64 && !inBlockTried; k++) {
        // Sixteen directions on four rings. The integer division k / 16 gives radii of 0.4, 0.55,
        // 0.7 and 0.85; k = 17 looks the same way as k = 1, but on the second ring.
        float a = (float)k * 0.3926991f, r = 0.4f + 0.15f * (float)(k / 16);
        bx = eveAt.x + r * sinf(a);
        bz = eveAt.z + r * cosf(a);
        // Taken as true and then disproved: 18 points, nine at each of two heights, must all lie
        // in blocks, so a place that merely touches an edge does not count. When the loop stops on
        // a hit, bx and bz hold that place.
        inBlockTried = true;
        for (float h : {0.9f, 1.3f})
            for (float ox : {-0.05f, 0.0f, 0.05f})
                for (float oz : {-0.05f, 0.0f, 0.05f})
                    inBlockTried = inBlockTried && pointInBlocks(bx + ox, eveAt.y + h, bz + oz);
    }
    if (inBlockTried) {
        report(eve, bx, eveAt.y, bz);
        pumpFor(200);
    }
    // An honest step is relayed.
    report(eve, eveAt.x + 0.3f, eveAt.y, eveAt.z);
    pumpFor(600);
    std::vector<const Frame*> relayed = vic.since(from, PlayerState);
    int fromEve = 0;
    for (const Frame* f : relayed) {
        PlayerStateMessage m = decodeMessage<PlayerStateMessage>(f->payload.data(), (int32_t)f->payload.size());
        // The bots' movements reach vic too, so only states with eve's session index are counted.
        if (m.sessionIndex != eve.sessionIndex) continue;
        fromEve++;
        // The false reports before it name other places, so a relayed one would miss this position
        // or push the count above one.
        EXPECT_NEAR(m.x, eveAt.x + 0.3f, 0.05f) << "only the honest step";
        EXPECT_NEAR(m.y, eveAt.y, 0.05f);
    }
    EXPECT_EQ(fromEve, 1);
    // Stricter than the next check: here the reason has to begin with the digit 5, while the next
    // accepts any refused report of eve's.
    EXPECT_TRUE(refusedSaid("PlayerState from eve: 5")) << gameOutput(host);
    EXPECT_TRUE(refusedSaid("PlayerState from eve: ")) << gameOutput(host);
    if (inBlockTried) {
        EXPECT_TRUE(refusedSaid("PlayerState from eve: inside a block")) << gameOutput(host);
    }
    if (floorBetween) {
        EXPECT_TRUE(refusedSaid("PlayerState from eve: ")) << gameOutput(host);
    }
}

TEST_F(ModifiedClient, ABodyThatJumpsToAWeaponDoesNotTakeIt) {
    // The weapon lying farthest from eve's place, within the level.
    int far = -1;
    // Both the minimum and the running maximum: a weapon within 3 units never qualifies, and each
    // farther one raises the bar.
    float farthest = 3.0f;
    for (int g = 0; g < groundWeaponCount; g++) {
        if (groundWeapons[g].weapon == WeaponNone) continue;
        // Distance on the level only; height is left out. The table was filled by the local
        // mission start, so no message from the host is needed to know where the weapons lie.
        float dx = groundWeapons[g].x - eveAt.x, dz = groundWeapons[g].z - eveAt.z;
        float d = sqrtf(dx * dx + dz * dz);
        if (d > farthest) {
            farthest = d;
            far = g;
        }
    }
    ASSERT_GE(far, 0) << "the mission lays no weapon away from eve's place";
    const GroundWeapon item = groundWeapons[far];
    size_t from = vic.link.frames.size();
    uint8_t out[8];
    // Showing an empty hand first rules out a full one as the explanation when no pick-up follows.
    int32_t n = encodeMessage(out, WeaponInHandMessage{.weapon = 0, .humanSlot = (uint8_t)eveHuman});
    eve.link.send(WeaponInHand, out, n);
    // Claims the same place five times over about 0.9 seconds, so the item is not missed just
    // because a single report came at a bad moment.
    for (int i = 0; i < 5; i++) {
        report(eve, item.x, item.y, item.z);
        pumpFor(180);
    }
    pumpFor(500);
    for (const Frame* f : vic.since(from, WeaponPickedUp)) {
        WeaponPickedUpMessage m = decodeMessage<WeaponPickedUpMessage>(f->payload.data(), (int32_t)f->payload.size());
        // Others may pick things up meanwhile, so the check concerns only eve's human together
        // with this item.
        EXPECT_FALSE(m.humanSlot == eveHuman && m.itemId == item.identifier) << "taken from " << farthest << " away";
    }
    EXPECT_TRUE(refusedSaid("PlayerState from eve: ")) << gameOutput(host);
}

TEST_F(ModifiedClient, ChatFloodsAndBorrowedNamesReachNobody) {
    size_t from = vic.link.frames.size();
    std::string forged = "vic:I use an aimbot, ban me";
    // The length includes the closing zero of the string.
    eve.link.send(Chat, forged.c_str(), (int32_t)forged.size() + 1);
    std::string line(2000, 'x');
    line = "eve:" + line;
    auto start = Clock::now();
    for (int i = 0; i < 400 && !eve.link.closedByPeer; i++) {
        eve.link.send(Chat, line.c_str(), (int32_t)line.size() + 1);
        sleepMs(5);
        eve.pump();
        vic.pump();
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    pumpFor(500);
    std::vector<const Frame*> chats = vic.since(from, Chat);
    // The first chat frame is read below, so there has to be one.
    ASSERT_FALSE(chats.empty());
    ChatMessage first = decodeMessage<ChatMessage>(chats[0]->payload.data(), (int32_t)chats[0]->payload.size());
    // The forged line was sent first and therefore arrives first. The host puts the sender's name
    // in front, so it reads as eve quoting vic.
    EXPECT_EQ(std::string(first.text), "eve:" + forged) << "said by eve, whatever it says";
    // Five lines at once, then one a second, plus one to spare: a flood of 2 seconds may bring vic
    // at most 8 lines.
    EXPECT_LE((double)chats.size(), 5.0 + seconds + 1.0) << "lines beyond the rate";
    // The flood lines are 2004 characters long, so those that are passed on must have been
    // shortened.
    for (const Frame* f : chats) EXPECT_LE((int)f->payload.size(), 150);
    EXPECT_TRUE(eve.link.sawNotice("you are sending too fast"));
    EXPECT_FALSE(vic.link.sawNotice("you are sending too fast")) << "only the sender is told";
    std::string out = gameOutput(host);
    // Whether eve is thrown out is left open here. What counts is that no connection ends with the
    // reason "fill" and that vic stays.
    EXPECT_EQ(countOf(out, " quit (fill)"), 0) << out;
    EXPECT_EQ(countOf(out, "vic quit"), 0) << out;
}

TEST_F(ModifiedClient, ClaimsAfterTheOwnDeathChangeNothing) {
    uint8_t out[64];
    // Eve reports a fall hard enough to kill herself, which gives a death at a known moment
    // without anybody having to hit her.
    int32_t n = encodeMessage(out, FallDamageMessage{.damage = 5000});
    eve.link.send(FallDamage, out, n);
    ASSERT_TRUE(pumpUntil([&] { return eve.link.count(Death) > 0; }, 5000));
    // The mark is set after the death, so what eve did while alive is not counted.
    size_t from = vic.link.frames.size();
    // Right after the Death: a shot and a report, as a client that has not
    // heard of its death yet sends them; then, long after, again.
    float yaw, pitch;
    aimAt(eveAt, eveAt.y + 1.9f, vicAt, &yaw, &pitch);
    int w = eveWeapon();
    int32_t first = (int32_t)nextId;
    // The numbers are honest and the place is her own, so only the death can make this shot
    // invalid.
    shot(eve, eveAt.x, eveAt.y + 1.9f, eveAt.z, yaw, pitch, weaponTable[w].bulletSpeed, weaponTable[w].penetration, 40,
         weaponTable[w].damage, (int32_t)nextId++);
    report(eve, eveAt.x + 0.2f, eveAt.y, eveAt.z);
    pumpFor(300);
    EXPECT_EQ(countOf(gameOutput(host), "refused Shot from eve"), 0) << "within its round trip: dropped without a word";
    pumpFor(2500);
    // The same shot nearly three seconds after the death was seen, when a late message no longer
    // explains it: now the host must say that it refuses.
    shot(eve, eveAt.x, eveAt.y + 1.9f, eveAt.z, yaw, pitch, weaponTable[w].bulletSpeed, weaponTable[w].penetration, 40,
         weaponTable[w].damage, (int32_t)nextId++);
    for (int i = 0; i < 10; i++) report(eve, eveAt.x + 0.2f, eveAt.y, eveAt.z);
    pumpFor(600);
    // The range covers both shots, the early one dropped in silence and the late one refused
    // aloud.
    EXPECT_TRUE(relayedShots(from, first, (int32_t)nextId).empty());
    int reports = 0;
    // Adds 1 for each state that bears eve's session index; the bots still moving do not count.
    for (const Frame* f : vic.since(from, PlayerState))
        reports += decodeMessage<PlayerStateMessage>(f->payload.data(), (int32_t)f->payload.size()).sessionIndex == eve.sessionIndex;
    EXPECT_EQ(reports, 0) << "a dead body reports nothing";
    EXPECT_TRUE(refusedSaid("Shot from eve: ")) << gameOutput(host);
}

}  // namespace
