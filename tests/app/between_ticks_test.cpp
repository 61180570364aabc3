// Frames between ticks: a real window and real OpenGL, a built-in mission
// from the generated data. The frames drawn between two ticks show the world
// at its moment between them (a walking human is drawn part of the way,
// the view turned by the mouse's counts so far), and however many frames a
// tick has, the simulation ends a scripted match with the same tables to
// the last bit: a frame leaves nothing behind that the next tick could read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/room_hooks.h"
#include "front/options_menu.h"
#include "platform/clock.h"
#include "common/camera_place.h"
#include "common/game_state.h"
#include "common/input_state.h"
#include "common/player_settings.h"
#include "common/random.h"
#include "front/frame_pacing.h"
#include "front/window_hooks.h"
#include "fx/effects.h"
#include "fx/sent_messages.h"
#include "fx/wall_marks.h"
#include "hud/frame.h"
#include "hud/screens.h"
#include "render/between_ticks.h"
#include "render/device.h"
#include "render/scene.h"
#include "render/renderer.h"
#include "render/screenshot.h"
#include "sim/bullets.h"
#include "sim/cameras.h"
#include "sim/grenades.h"
#include "sim/ground_weapons.h"
#include "sim/human.h"
#include "replay/replay_file.h"
#include "sim/mission_start.h"
#include "sim/movement.h"
#include "sim/weapon_messages.h"
#include "sim/weapons.h"
#include "tests/render/xvfb_display.h"
#include "window/window.h"
#include "world/articles.h"
#include "world/briefing.h"
#include "world/ground_weapon_table.h"

namespace {

uint8_t picture[640 * 480 * 4];

class BetweenTicks : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(ensureXDisplay()) << "no X server and no Xvfb to start";
        ASSERT_EQ(chdir(KORVANE_RUN_DIR), 0);
        connectRoomHooks();
        connectWindowHooks();
        ASSERT_TRUE(platformStart(false));
        ASSERT_TRUE(createMainWindow(false, 1));
        setAssumeForeground(true);
        ASSERT_TRUE(createRenderer());
        ASSERT_TRUE(loadModels());
    }
    static void TearDownTestSuite() {
        releaseModels();
        releaseRenderer();
        platformStop();
    }
    // The first mission, as a host sees it, the fade done.
    static void startFirstMission() {
        netRole = RoleHost;
        currentMission = 0;
        loadBriefing();
        startMission();
        gameState = Playing;
        stateCounter = 255;
        hudMode = 0;
        firstPersonView = 1;
        forgetTickPicture();
        localSlot = -1;
        for (int i = 0; i < humanCount && localSlot < 0; i++)
            if (humans[i].state != Empty) localSlot = i;
    }
};

// FNV-1a over the bytes of every world table and the camera.
struct Digest {
    uint64_t value = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        const uint8_t* b = (const uint8_t*)p;
        for (size_t i = 0; i < n; i++) {
            value ^= b[i];
            value *= 1099511628211ull;
        }
    }
};

uint64_t worldDigest() {
    Digest d;
    d.bytes(humans, sizeof humans);
    d.bytes(stepCooldown, sizeof stepCooldown);
    d.bytes(bullets, sizeof bullets);
    d.bytes(grenades, sizeof grenades);
    d.bytes(effects, sizeof effects);
    d.bytes(wallMarks, sizeof wallMarks);
    d.bytes(groundWeapons, sizeof groundWeapons);
    d.bytes(articles, sizeof articles);
    float camera[5] = {cameraX, cameraY, cameraZ, cameraYaw, cameraPitch};
    d.bytes(camera, sizeof camera);
    return d.value;
}

// The host's relay of what a human fired, done in place: the message comes
// back stamped with the shooter, as every machine receives it.
int actingHuman = -1;

void relayShot(const ShotMessage& shot) {
    ShotMessage m = shot;
    m.team = humans[actingHuman].team;
    m.shooter = (uint8_t)actingHuman;
    applyShot(m, -1);
}

void relayBlast(const ShotgunBlastMessage& blast) {
    ShotgunBlastMessage m = blast;
    m.shooter = (uint8_t)actingHuman;
    applyShotgunBlast(m, -1);
}

void relayGrenade(const GrenadeThrownMessage& grenade) {
    GrenadeThrownMessage m = grenade;
    m.thrower = (uint8_t)actingHuman;
    applyGrenadeThrown(m, -1);
}

struct MatchEnd {
    uint64_t digest;
    int shotsSeen;
    int framesDrawn;
};

// 300 ticks of scripted input on every human (walking, turning, firing,
// jumping, throwing), framesPerTick frames drawn between each two ticks
// through the game's own frame path.
MatchEnd playScriptedMatch(int framesPerTick) {
    seedGameRand(20240601);
    uint32_t script = 977;
    auto next = [&script] {
        script = script * 1664525u + 1013904223u;
        return script >> 8;
    };
    sentMessages.shot = relayShot;
    sentMessages.shotgunBlast = relayBlast;
    sentMessages.grenadeThrown = relayGrenade;
    MatchEnd end{0, 0, 0};
    int64_t framesBefore = framesDrawn;
    for (int tick = 0; tick < 300; tick++) {
        for (int i = 0; i < humanCount; i++) {
            if (humans[i].state == Empty) continue;
            uint32_t r = next();
            uint16_t bits = 0;
            if (r & 1) bits |= IN_FORWARD;
            if (r & 6) bits |= (r & 2) ? IN_STRAFE_LEFT : IN_STRAFE_RIGHT;
            if ((r & 0x18) == 0x18) bits |= IN_TURN_LEFT;
            if ((r & 0x60) == 0x20) bits |= IN_FIRE;
            if ((r & 0x780) == 0x80) bits |= IN_JUMP;
            if ((r & 0x3800) == 0x800) bits |= IN_CHANGE_WEAPON;
            humans[i].input = bits;
        }
        mouseDeltaX = (int32_t)(next() % 41) - 20;
        mouseDeltaY = (int32_t)(next() % 11) - 5;
        // Every human moved and armed as a player's own is, the host's rules after.
        for (int i = 0; i < humanCount; i++)
            if (humanAlive(humans[i])) {
                actingHuman = i;
                moveLocalHuman(i);
                applyWeaponActions(i);
            }
        updateEffects();
        runWorldSteps();
        followCamera();
        latchHitFlash();
        for (const Bullet& b : bullets) end.shotsSeen += b.life != 0;
        endTickForFrames(true);
        for (int f = 0; f < framesPerTick; f++) drawFrameBetweenTicks();
    }
    end.digest = worldDigest();
    end.framesDrawn = (int)(framesDrawn - framesBefore);
    return end;
}

// What a run of the scripted match in a process of its own ends with:
// everything the simulation keeps starts afresh there, as in the game.
MatchEnd matchInOwnProcess(int framesPerTick) {
    MatchEnd end{0, -1, -1};
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return end;
    self[n] = 0;
    std::string command = "BETWEEN_TICKS_FRAMES=" + std::to_string(framesPerTick) + " '" + self +
                          "' --gtest_filter=BetweenTicks.AMatchEndsTheSameAtOneAndAtFourFramesPerTick 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return end;
    char line[512];
    while (fgets(line, sizeof line, p)) {
        unsigned long long digest = 0;
        int shots = 0, frames = 0;
        if (sscanf(line, "scripted match: digest %llx shots %d frames %d", &digest, &shots, &frames) == 3)
            end = MatchEnd{digest, shots, frames};
    }
    pclose(p);
    return end;
}

TEST_F(BetweenTicks, AMatchEndsTheSameAtOneAndAtFourFramesPerTick) {
    if (const char* frames = getenv("BETWEEN_TICKS_FRAMES")) {
        // The run of one process: the match, and what it ended with on stdout.
        startFirstMission();
        ASSERT_GE(localSlot, 0);
        uint64_t atStart = worldDigest();
        MatchEnd end = playScriptedMatch(atoi(frames));
        EXPECT_NE(end.digest, atStart) << "nothing moved";
        printf("scripted match: digest %llx shots %d frames %d\n", (unsigned long long)end.digest, end.shotsSeen,
               end.framesDrawn);
        return;
    }
    MatchEnd one = matchInOwnProcess(1);
    MatchEnd four = matchInOwnProcess(4);
    MatchEnd oneAgain = matchInOwnProcess(1);
    ASSERT_GE(one.framesDrawn, 0) << "the run at one frame a tick told nothing";
    ASSERT_GE(four.framesDrawn, 0) << "the run at four frames a tick told nothing";
    EXPECT_EQ(one.framesDrawn, 300);
    EXPECT_EQ(four.framesDrawn, 1200);
    EXPECT_GT(one.shotsSeen, 100) << "the script fired too little to tell";
    EXPECT_EQ(oneAgain.digest, one.digest) << "the match is not the same twice";
    EXPECT_EQ(four.shotsSeen, one.shotsSeen);
    EXPECT_EQ(four.digest, one.digest) << "the frames changed the simulation";
}

// The columns x1..x2 where the picture differs from `empty`, by their mean.
double meanDifferingColumn(const uint8_t* p, const std::vector<uint8_t>& empty) {
    double sum = 0;
    int n = 0;
    for (int i = 0; i < 640 * 480; i++) {
        int d = 0;
        for (int c = 0; c < 3; c++) d += abs((int)p[i * 4 + c] - (int)empty[i * 4 + c]);
        if (d > 30) {
            sum += i % 640;
            n++;
        }
    }
    return n > 200 ? sum / n : -1.0;
}

TEST_F(BetweenTicks, FramesBetweenTicksMoveThePictureAndPutTheTablesBack) {
    startFirstMission();
    ASSERT_GE(localSlot, 0);
    Human& me = humans[localSlot];
    int other = -1;
    for (int i = 0; i < humanCount && other < 0; i++)
        if (i != localSlot && humans[i].state != Empty) other = i;
    ASSERT_GE(other, 0);
    for (int i = 0; i < humanCount; i++)
        if (i != localSlot && i != other) humans[i].state = Empty;
    clearEffects();
    // The eye looks along +z; the other human stands 4 ahead and walks across
    // 0.8 to the right (+x is to the right at yaw 0) in one tick.
    me.yaw = 0.0f;
    me.pitch = 0.0f;
    Human& walker = humans[other];
    walker.x = me.x - 0.4f;
    walker.y = me.y;
    walker.z = me.z + 4.0f;
    walker.state = Ready;
    followCamera();
    auto drawn = [](float fraction, float extraYaw) {
        capturePicture(picture);
        beginBlendedPicture(fraction, extraYaw, 0.0f, true, localSlot);
        drawFrame();
        endBlendedPicture();
        return std::vector<uint8_t>(picture, picture + sizeof picture);
    };
    HumanState walkerState = walker.state;
    walker.state = Empty;
    std::vector<uint8_t> empty = drawn(0.0f, 0.0f);
    walker.state = walkerState;
    keepTickPicture();
    walker.x += 0.8f;
    keepTickPicture();
    ASSERT_TRUE(tickPictureKept());
    uint64_t before = worldDigest();
    float keptX = walker.x;
    double at0 = meanDifferingColumn(drawn(0.0f, 0.0f).data(), empty);
    double atHalf = meanDifferingColumn(drawn(0.5f, 0.0f).data(), empty);
    double at1 = meanDifferingColumn(drawn(1.0f, 0.0f).data(), empty);
    ASSERT_GT(at0, 0.0) << "the walker is not in the picture";
    ASSERT_GT(at1, 0.0);
    // Seen from 4 away, 0.8 across is about 90 picture pixels.
    EXPECT_GT(at1 - at0, 40.0);
    EXPECT_GT(atHalf, at0 + 10.0);
    EXPECT_LT(atHalf, at1 - 10.0);
    EXPECT_NEAR(atHalf, (at0 + at1) / 2, 8.0);
    // The mouse's counts since the tick turn the view: the walker moves left
    // in the picture when the view turns right.
    walker.state = Empty;
    std::vector<uint8_t> emptyTurned = drawn(1.0f, 0.1f);
    walker.state = walkerState;
    double turned = meanDifferingColumn(drawn(1.0f, 0.1f).data(), emptyTurned);
    EXPECT_LT(turned, at1 - 20.0);
    EXPECT_EQ(worldDigest(), before) << "a frame left the tables changed";
    EXPECT_EQ(walker.x, keptX);
    // A jump (a respawn) is not blended: the frame shows the later place.
    keepTickPicture();
    walker.x -= 2.0f;
    keepTickPicture();
    double jumped0 = meanDifferingColumn(drawn(0.0f, 0.0f).data(), empty);
    double jumped1 = meanDifferingColumn(drawn(1.0f, 0.0f).data(), empty);
    EXPECT_EQ(jumped0, jumped1);
}

// Frames are drawn while the pacer waits, as the display's pace allows; a
// screen that waits over the match (the options, a paused playback) sleeps
// instead and is drawn by the tick when it changes.
TEST_F(BetweenTicks, ThePacersWaitDrawsFramesUnlessTheScreenWaits) {
    startFirstMission();
    ASSERT_GE(localSlot, 0);
    int32_t savedMaxFps = maxFramesPerSecond;
    maxFramesPerSecond = 1000;
    endTickForFrames(false);
    struct Case {
        bool optionsOpen;
        bool drawn;
    } cases[] = {{false, true}, {true, false}, {false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.optionsOpen ? "options open" : "options closed");
        optionsMenu.open = c.optionsOpen;
        EXPECT_EQ(framesFollowTheDisplay(), !c.optionsOpen);
        int64_t before = framesDrawn, betweenBefore = framesBetweenTicks;
        drawFramesUntil(clockMs() + 30);
        if (c.drawn) {
            EXPECT_GT(framesBetweenTicks - betweenBefore, 0);
        } else {
            EXPECT_EQ(framesDrawn - before, 0);
        }
    }
    optionsMenu.open = false;
    maxFramesPerSecond = savedMaxFps;
}

}  // namespace

namespace {

// A match is drawn at the display's pace; a paused playback, which holds
// its world still, is a screen that waits and is not, until it plays again.
TEST_F(BetweenTicks, APausedPlaybackDoesNotFollowTheDisplay) {
    startFirstMission();
    EXPECT_TRUE(framesFollowTheDisplay());
    replayMode = ReplayPlayback;
    replayState.paused = 1;
    EXPECT_FALSE(framesFollowTheDisplay());
    replayState.paused = 0;
    EXPECT_TRUE(framesFollowTheDisplay());
    replayMode = ReplayOff;
}

}  // namespace

namespace {

// A frame drawn between ticks is shown once the rasteriser has finished it,
// and never left behind: a picture still held is shown before the next one
// begins, and when the frames stop following the display.
TEST_F(BetweenTicks, AHeldPictureIsShownBeforeAnyOtherAndWhenTheFramesStop) {
    startFirstMission();
    setPresentHeld(true);
    beginPicture(0xFF0000FFu);
    presentPicture();
    setPresentHeld(false);
    ASSERT_TRUE(pictureHeld());
    EXPECT_TRUE(heldPictureDrawn(5000000)) << "the rasteriser did not finish a clear in 5 s";
    EXPECT_TRUE(pictureHeld()) << "finished is not shown";
    beginPicture(0xFF00FF00u);
    EXPECT_FALSE(pictureHeld()) << "a picture began over one not shown";
    presentPicture();
    EXPECT_FALSE(pictureHeld());

    int32_t savedMaxFps = maxFramesPerSecond;
    maxFramesPerSecond = 1000;
    endTickForFrames(false);
    int64_t before = framesBetweenTicks;
    drawFramesUntil(clockMs() + 30);
    EXPECT_GT(framesBetweenTicks, before);
    optionsMenu.open = true;
    drawFramesUntil(clockMs() + 5);
    EXPECT_FALSE(pictureHeld()) << "the last frame of the match was left unshown";
    optionsMenu.open = false;
    maxFramesPerSecond = savedMaxFps;
}

// The depth read of a frame between ticks: the depth when the rasteriser
// has finished by the limit, else nothing read at all.
TEST_F(BetweenTicks, TheDepthReadInTimeGivesTheDepthOrLeavesItAlone) {
    startFirstMission();
    followCamera();
    ASSERT_TRUE(beginFrame());
    drawScene();
    int pixels = targetWidth() * targetHeight();
    std::vector<uint32_t> depth(pixels), inTime(pixels, 0x12345678u);
    readPictureDepth(depth.data());
    int drawnPixels = 0;
    for (uint32_t d : depth) drawnPixels += d != farPlaneDepth;
    ASSERT_GT(drawnPixels, pixels / 10) << "the scene drew too little to tell";
    setRasteriserWaitLimit(clockMicros() + 5000000);
    EXPECT_TRUE(readPictureDepthInTime(inTime.data()));
    EXPECT_EQ(inTime, depth);
    // A limit long gone: read only if nothing was left to draw.
    std::fill(inTime.begin(), inTime.end(), 0x12345678u);
    drawScene();
    setRasteriserWaitLimit(1);
    bool read = readPictureDepthInTime(inTime.data());
    setRasteriserWaitLimit(0);
    if (read) {
        EXPECT_NE(inTime[0], 0x12345678u);
    } else {
        EXPECT_EQ(std::count(inTime.begin(), inTime.end(), 0x12345678u), pixels) << "a failed read wrote the depth";
    }
    endFrame();
}

}  // namespace
