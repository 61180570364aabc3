// A recording made by the real recorder on a host in this process, whose
// players report their walks and fall as a match's would, with a clock the
// test moves a tick at a time; then played back by the real viewer's tick.
// Left lands ten seconds back with the world as a playback straight to
// that moment has it; a file without checkpoints plays and jumps the same;
// the viewer follows players, plays again at the end and picks kept files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/watching.h"
#include "chat/message_log.h"
#include "common/camera_place.h"
#include "common/data_path.h"
#include "common/game_state.h"
#include "common/input_state.h"
#include "common/network_settings.h"
#include "common/units.h"
#include "fx/effects.h"
#include "match/host_match.h"
#include "match/network_step.h"
#include "net/host_state.h"
#include "net/protocol.h"
#include "net/session.h"
#include "net/session_apply.h"
#include "net/session_table.h"
#include "net/transport.h"
#include "platform/clock.h"
#include "replay/match_snapshot.h"
#include "replay/replay.h"
#include "replay/replay_file.h"
#include "replay/replay_picker.h"
#include "sim/human.h"
#include "sim/watch_camera.h"
#include "tests/replay/fresh_client.h"
#include "tests/replay/test_clock.h"
#include "world/articles.h"
#include "world/ground_weapon_table.h"
#include "world/mission_table.h"

namespace fs = std::filesystem;

namespace {

constexpr int players = 4;
constexpr int recordedTicks = 1200;  // 36 s

std::vector<uint8_t> readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

// The kinds of the records of a file, in order.
std::vector<uint8_t> recordKinds(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> kinds;
    for (size_t at = 0; at + 7 <= bytes.size();) {
        size_t length = bytes[at + 4] | (size_t)bytes[at + 5] << 8;
        kinds.push_back(bytes[at + 6]);
        at += 7 + length;
    }
    return kinds;
}

// The file without its checkpoints: as a recorder of before them wrote it.
std::vector<uint8_t> withoutCheckpoints(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> kept;
    for (size_t at = 0; at + 7 <= bytes.size();) {
        size_t length = bytes[at + 4] | (size_t)bytes[at + 5] << 8;
        if (!replayCheckpointKind(bytes[at + 6])) kept.insert(kept.end(), bytes.begin() + at, bytes.begin() + at + 7 + length);
        at += 7 + length;
    }
    return kept;
}

// Everything of the world the recording's tables describe, and where the
// bodies are walking to.
std::vector<uint8_t> worldTables() {
    std::vector<uint8_t> all;
    uint8_t out[replayMaxPayload];
    for (auto encode : {encodeHumansSnapshot, encodeGroundWeaponsSnapshot, encodeArticlesSnapshot}) {
        int32_t n = encode(out, replayMaxPayload);
        all.push_back(0xEE);
        all.insert(all.end(), out, out + n);
    }
    for (const MovementTarget& t : movementTargets) {
        const float f[] = {t.x, t.y, t.z, t.yaw, t.pitch, t.bodyYaw};
        all.insert(all.end(), (const uint8_t*)f, (const uint8_t*)f + sizeof f);
        all.push_back(t.animKind);
        all.push_back((uint8_t)t.animStep);
        all.push_back((uint8_t)t.steps);
    }
    uint8_t table[sessionTableLength];
    encodeSessionTable(table, sessionTable);
    all.insert(all.end(), table, table + sizeof table);
    return all;
}

// Where two worlds first differ, for the failure's message.
std::string firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    for (size_t i = 0; i < a.size(); i++)
        if (a[i] != b[i]) return "byte " + std::to_string(i) + " of " + std::to_string(a.size());
    return "none";
}

void press(uint8_t key) {
    memset(keysBefore, 0, sizeof keysBefore);
    memset(keysNow, 0, sizeof keysNow);
    keysNow[key] = 0x80;
}

void releaseKeys() {
    memset(keysBefore, 0, sizeof keysBefore);
    memset(keysNow, 0, sizeof keysNow);
}

class ReplayJump : public ::testing::Test {
protected:
    fs::path dir, home;
    static std::vector<uint8_t> recording;  // made once, for every test

    void SetUp() override {
        home = fs::current_path();
        dir = fs::temp_directory_path() /
              ("korvane_replay_jump_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        setDataDirectory(KORVANE_RUN_DIR "/data");
        // The network step feeds the playback as the game's start-up has it do.
        sessionHooks.playbackStep = playbackStep;
        startFreshClient();
        releaseKeys();
        if (recording.empty()) recordAMatch();
        ASSERT_FALSE(recording.empty());
    }
    void TearDown() override {
        if (replayMode == ReplayPlayback) endPlayback();
        finishKeepingRecording();
        replayMode = ReplayOff;
        playbackRun = 0;
        resetWatching();
        gameState = MissionSelect;
        netRole = 0;
        clearHumans();
        resetConnection(0);
        setClockSource(nullptr);
        setDataDirectory("");
        sessionHooks = noSessionHooks;
        fs::current_path(home);
        fs::remove_all(dir);
    }

    // The walk entry e reports at tick k: a circle round where it started.
    static PlayerStateMessage report(int e, int k, const MovementTarget& start) {
        float a = 0.02f * (float)k + (float)e;
        PlayerStateMessage m{};
        m.x = start.x + 2.0f * sinf(a);
        m.y = start.y;
        m.z = start.z + 2.0f * cosf(a);
        m.yaw = a;
        m.pitch = 0.1f * sinf(a);
        m.bodyYaw = a;
        m.animKind = 1;
        m.animStep = 2;
        m.sessionIndex = (uint8_t)e;
        return m;
    }
    static void dropWeapon(int e, int k) {
        int h = entryHuman(e);
        WeaponDroppedMessage m{.x = humans[h].x, .y = humans[h].y + 1.6f, .z = humans[h].z, .yaw = 0.5f,
                               .weapon = 1, .magazine = 7, .reserve = 30, .moveYaw = 1.0f, .speed = 0.05f,
                               .velY = 0.1f, .itemId = 1000 + k};
        uint8_t out[maxPayload];
        int32_t n = encodeMessage(out, m);
        broadcastMessage(out, n, WeaponDropped, e);
        receiveWeaponDropped(out, n);
    }

    // A host with four players records 36 s of mission 0: each reports his
    // walk every sixth tick, one drops a weapon at 12 s; after 20 s two
    // more drop weapons and one is shot dead.
    void recordAMatch() {
        netRole = RoleHost;
        replayMode = ReplayOff;
        maxPlayers = players;
        timeLimitTicks = 100000;
        resetSession();
        for (int e = 0; e < players; e++) {
            SessionEntry& s = sessionTable[e];
            s.active = 1;
            snprintf(s.name, sizeof s.name, "player%d", e);
            s.humanSlot = noHumanSlot;
        }
        currentMission = 0;
        ASSERT_TRUE(startRecording());
        startMatch();
        ASSERT_EQ(gameState, Playing);
        MovementTarget start[players];
        for (int e = 0; e < players; e++) {
            ASSERT_GE(entryHuman(e), 0) << "entry " << e << " has no seat";
            start[e] = movementTargets[e];
        }
        uint8_t out[maxPayload];
        for (int k = 1; k <= recordedTicks; k++) {
            testNow += tickMs;
            updateEffects();
            for (int e = 0; e < players; e++) {
                int h = entryHuman(e);
                if ((k + e) % 6 != 0 || !humanAlive(humans[h])) continue;
                int32_t n = encodePlayerState(out, report(e, k, start[e]), false);
                broadcastMessage(out, n, PlayerState, e);
                storeMovementTarget(e, decodeMessage<PlayerStateMessage>(out, n));
            }
            if (k == 400) dropWeapon(1, k);
            if (k == 750 || k == 760) dropWeapon(k == 750 ? 0 : 3, k);
            if (k == 800) {
                int h = entryHuman(2);
                humans[h].health = 0;
                humans[h].lastAttacker = entryHuman(1);
            }
            runWorldSteps();
            serviceRecording();
            frameCount += 1;
        }
        stopRecording();
        finishKeepingRecording();
        recording = readBytes(replayFileName);
        netRole = 0;
        gameState = MissionSelect;
        for (SessionEntry& s : sessionTable) s = SessionEntry{};
    }

    static void startViewer(const std::vector<uint8_t>& file) {
        writeBytes(replayFileName, file);
        netRole = RoleClient;
        replayMode = ReplayPlayback;
        localSlot = noHumanSlot;
        gameState = MissionSelect;
        clearHumans();
        clearGroundWeapons();
        clearArticles();
        for (SessionEntry& s : sessionTable) s = SessionEntry{};
        for (MovementTarget& t : movementTargets) t = MovementTarget{};
        resetConnection(0);
        ASSERT_TRUE(startPlayback());
    }
    // One tick of the viewer, in the order of the game's.
    static void viewerTick() {
        testNow += tickMs;
        if (playbackCatchingUp()) catchUpPlayback();
        if (gameState == Playing) updateEffects();
        networkStep();
        if (gameState == Playing) {
            localSlot = noHumanSlot;
            runWorldSteps();
        }
        frameCount += 1;
    }
    static void playUntil(uint32_t ms) {
        for (int t = 0; t < 5000 && replayMode == ReplayPlayback && playbackPositionMs() < ms; t++) viewerTick();
    }
    // Played straight from the start to 20 s: where it is and its world.
    static std::vector<uint8_t> straightToTwenty(const std::vector<uint8_t>& file, uint32_t* at) {
        startViewer(file);
        playUntil(20000);
        *at = playbackPositionMs();
        return worldTables();
    }
    // Played to 30 s, then Left: how many ticks the jump played, and its world.
    static std::vector<uint8_t> leftAfterThirty(const std::vector<uint8_t>& file, uint32_t* at, int* ticks,
                                                std::vector<uint8_t>* atThirty) {
        startViewer(file);
        playUntil(30000);
        *atThirty = worldTables();
        press(VK_LEFT);
        playbackKeys();
        releaseKeys();
        int32_t before = frameCount;
        viewerTick();
        *ticks = frameCount - before;
        EXPECT_FALSE(playbackCatchingUp());
        EXPECT_EQ(replayState.catchUpQuarters, 0u);
        *at = playbackPositionMs();
        return worldTables();
    }
};

std::vector<uint8_t> ReplayJump::recording;

TEST_F(ReplayJump, TheRecordingKeepsACheckpointEveryFiveSecondsOfTheMatch) {
    std::vector<uint8_t> kinds = recordKinds(recording);
    int headers = 0;
    for (size_t i = 0; i < kinds.size(); i++) {
        if (kinds[i] != ReplayCheckpoint) continue;
        headers++;
        ASSERT_LT(i + 5, kinds.size());
        EXPECT_EQ(kinds[i + 1], ReplayCheckpointTable);
        EXPECT_EQ(kinds[i + 2], ReplayCheckpointHumans);
        EXPECT_EQ(kinds[i + 3], ReplayCheckpointGroundWeapons);
        EXPECT_EQ(kinds[i + 4], ReplayCheckpointArticles);
        EXPECT_EQ(kinds[i + 5], ReplayCheckpointTargets);
    }
    EXPECT_EQ(headers, 36 / 5);
}

TEST_F(ReplayJump, LeftAfterThirtySecondsLandsAtTwentyWithTheWorldAsItWas) {
    uint32_t straightAt = 0, jumpAt = 0;
    int ticks = 0;
    std::vector<uint8_t> atThirty;
    std::vector<uint8_t> straight = straightToTwenty(recording, &straightAt);
    std::vector<uint8_t> jumped = leftAfterThirty(recording, &jumpAt, &ticks, &atThirty);
    EXPECT_GE(straightAt, 20000u);
    EXPECT_LT(straightAt, 20000u + tickMs);
    EXPECT_EQ(jumpAt, straightAt);
    ASSERT_NE(atThirty, straight) << "the ten seconds changed nothing: the test would show nothing";
    EXPECT_TRUE(jumped == straight) << "the world after the jump is not the world at that moment: "
                                    << firstDifference(jumped, straight);
    // From the checkpoint at 20 s or before it, not from the start.
    EXPECT_LE(ticks, 5000 / tickMs + 2);
    EXPECT_EQ(gameState, Playing);
    int dead = 0;
    for (const Human& h : humans) dead += h.state == Dead || h.state == Dying;
    EXPECT_EQ(dead, 0) << "the one shot at 24 s stands again";
}

// A file of a recorder without checkpoints: it plays as before, the new
// records change nothing of a playback passing them by, and Left plays it
// again from its start up to the moment.
TEST_F(ReplayJump, AFileWithoutCheckpointsPlaysAndJumpsBackFromItsStart) {
    std::vector<uint8_t> old = withoutCheckpoints(recording);
    ASSERT_LT(old.size(), recording.size());
    uint32_t newAt = 0, oldAt = 0, jumpAt = 0;
    int ticks = 0;
    std::vector<uint8_t> atThirty;
    std::vector<uint8_t> fromNew = straightToTwenty(recording, &newAt);
    std::vector<uint8_t> fromOld = straightToTwenty(old, &oldAt);
    EXPECT_EQ(oldAt, newAt);
    EXPECT_TRUE(fromOld == fromNew) << firstDifference(fromOld, fromNew);
    std::vector<uint8_t> jumped = leftAfterThirty(old, &jumpAt, &ticks, &atThirty);
    EXPECT_EQ(jumpAt, oldAt);
    EXPECT_TRUE(jumped == fromOld) << firstDifference(jumped, fromOld);
    EXPECT_GT(ticks, 15000 / tickMs) << "there was no checkpoint to start from";
    // And it plays to its end.
    playUntil(40000);
    EXPECT_EQ(replayMode, ReplayOff);
    EXPECT_TRUE(playbackEnded());
}

// The number keys follow the player of that row of the score list, from his
// eyes; Tab steps to the next one alive, 0 frees the camera.
TEST_F(ReplayJump, NumberKeysFollowAPlayerFromHisEyesTabStepsAndZeroFrees) {
    startViewer(recording);
    playUntil(10000);
    ASSERT_EQ(gameState, Playing);
    EXPECT_EQ(watchedSlot, -1) << "nobody is followed until the viewer asks";
    int second = entryHuman(1);
    ASSERT_GE(second, 0);
    press('2');
    playbackKeys();
    releaseKeys();
    EXPECT_EQ(watchedSlot, second);
    viewerTick();
    watchTheMatch(true);
    const Human& h = humans[second];
    EXPECT_EQ(cameraYaw, h.yaw);
    EXPECT_EQ(cameraPitch, h.pitch);
    EXPECT_NEAR(cameraY, h.y + 1.9f + 0.01f * sinf(h.pitch), 1e-3f);
    EXPECT_NEAR(hypotf(cameraX - h.x, cameraZ - h.z), 0.01f * cosf(h.pitch), 1e-3f);
    press(VK_TAB);
    playbackKeys();
    EXPECT_EQ(watchedSlot, nextWatchableSlot(second, -1));
    EXPECT_NE(watchedSlot, second);
    press('0');
    playbackKeys();
    releaseKeys();
    EXPECT_EQ(watchedSlot, -1);
}

// At "replay end" Enter plays the file again from its start.
TEST_F(ReplayJump, EnterAtTheEndPlaysAgain) {
    uint32_t at = 0;
    std::vector<uint8_t> first = straightToTwenty(recording, &at);
    playUntil(40000);
    ASSERT_TRUE(playbackEnded());
    press(VK_RETURN);
    EXPECT_TRUE(replayViewerKeys());
    releaseKeys();
    EXPECT_EQ(replayMode, ReplayPlayback);
    EXPECT_EQ(playbackPositionMs(), 0u);
    playUntil(20000);
    EXPECT_EQ(playbackPositionMs(), at);
    EXPECT_TRUE(worldTables() == first) << firstDifference(worldTables(), first);
}

// F4 lists the kept recordings, newest first, and plays the chosen one.
TEST_F(ReplayJump, F4ListsTheKeptReplaysAndPlaysTheChosenOne) {
    fs::remove_all(replayArchiveDir);  // the copy the recording here kept
    fs::create_directories(replayArchiveDir);
    writeBytes(fs::path(replayArchiveDir) / "000007_2026-01-01_10-00-00_MAP1.dat", recording);
    std::vector<uint8_t> note = {0, 0, 0, 0, 6, 0, 5, 'h', 'e', 'l', 'l', 'o', 0};  // a chat line, no match
    writeBytes(fs::path(replayArchiveDir) / "000012_2026-01-02_10-00-00_MAP2.dat", note);
    writeBytes(fs::path(replayArchiveDir) / "2025-12-31_23-00-00_OLD.dat", note);
    writeBytes(fs::path(replayArchiveDir) / "notes.txt", note);
    startViewer(note);
    playUntil(1000);
    ASSERT_TRUE(playbackEnded());
    press(VK_F4);
    EXPECT_TRUE(replayViewerKeys());
    ASSERT_EQ(replayPicker.open, 1);
    ASSERT_EQ(replayPicker.count, 3);
    EXPECT_STREQ(replayPicker.names[0], "000012_2026-01-02_10-00-00_MAP2.dat");
    EXPECT_STREQ(replayPicker.names[1], "000007_2026-01-01_10-00-00_MAP1.dat");
    EXPECT_STREQ(replayPicker.names[2], "2025-12-31_23-00-00_OLD.dat");
    press(VK_DOWN);
    EXPECT_TRUE(replayViewerKeys());
    EXPECT_EQ(replayPicker.chosen, 1);
    press(VK_RETURN);
    EXPECT_TRUE(replayViewerKeys()) << "Enter is the list's, not the chat line's";
    releaseKeys();
    EXPECT_EQ(replayPicker.open, 0);
    EXPECT_EQ(replayMode, ReplayPlayback);
    EXPECT_EQ(std::string(playbackFileName), std::string(replayArchiveDir) + "/000007_2026-01-01_10-00-00_MAP1.dat");
    playUntil(3000);
    EXPECT_EQ(gameState, Playing) << "the chosen recording's match did not start";
    EXPECT_EQ(replayState.lengthMs / 1000, (uint32_t)(recordedTicks * tickMs / 1000));
}

}  // namespace
