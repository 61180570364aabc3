// The game's side of the sound library, checked against a recording stand-in
// that lies beside this test program under the real library's name.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>

#include "common/config_image.h"
#include "common/game_state.h"
#include "common/player_settings.h"
#include "sim/cameras.h"
#include "sound/sound.h"
#include "tests/sound/recording_ezds.h"

namespace {

// Runs the game's sound functions against the recording library and checks which calls reach it
// and with what values. The fixture loads the library through the game, then takes its own handle
// to the same copy to reach the recorder functions. Tests set the switch, role, camera or volume,
// call initSound and playSoundAt, and read the record back. Since shutDownSound unloads the game's
// library, loops that shut down must load it again.
std::string besideProgram(const char* file) {
    char exe[4096];
    // readlink does not end the text with a zero, so one byte is kept free for it.
    ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (length <= 0) return file;
    exe[length] = 0;
    std::string path(exe);
    return path.substr(0, path.rfind('/') + 1) + file;
}

// The stand-in as the game loaded it, or null when it is not loaded.
void* loadedStandIn() { return dlopen(besideProgram(soundLibraryFile).c_str(), RTLD_NOW | RTLD_NOLOAD); }

void placeCamera(float x, float y, float z) {
    cameraX = x;
    cameraY = y;
    cameraZ = z;
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        headlessRun = 0;
        netRole = 1;
        configImage[CfgSound] = 1;
        placeCamera(0, 0, 0);
        // Must come before loadedStandIn, which finds a library that is already loaded and loads
        // none itself.
        ASSERT_TRUE(loadSoundLibrary());
        // Our own reference keeps the recording readable after the game unloads it.
        standIn = loadedStandIn();
        ASSERT_NE(standIn, nullptr) << "the library beside the program was not the one loaded";
        reset = (RecorderReset)dlsym(standIn, "recorderReset");
        count = (RecorderCount)dlsym(standIn, "recorderCount");
        callAt = (RecorderCallAt)dlsym(standIn, "recorderCallAt");
        ASSERT_TRUE(reset && count && callAt);
        // DSinit answers 1, a successful start, unless a test sets something else.
        reset(1);
    }

    void TearDown() override {
        shutDownSound();
        // Null when SetUp stopped early or a test has already given up its handle.
        if (standIn != nullptr) dlclose(standIn);
        configImage[CfgSound] = 0;
        netRole = 0;
    }

    // Starts the library with DSinit answering `initResult`, then forgets the
    // start-up calls.
    void startWith(int32_t initResult) {
        // The first reset sets the answer before DSinit is called; the second drops the start-up
        // calls, so later counts begin at 0.
        reset(initResult);
        initSound();
        reset(initResult);
    }

    // Counts recorded calls of one kind. The record must not have overflowed, because count()
    // includes dropped calls, for which callAt returns null.
    int callsOf(int32_t kind) {
        int found = 0;
        for (int i = 0; i < count(); i++) found += callAt(i)->kind == kind;
        return found;
    }

    void* standIn = nullptr;
    RecorderReset reset = nullptr;
    RecorderCount count = nullptr;
    RecorderCallAt callAt = nullptr;
};

TEST_F(SoundTest, StartsTheLibraryThenLoadsTheFourteenSoundsInTableOrder) {
    EXPECT_EQ(count(), 0) << "loading the library must not start it";
    initSound();
    const char* expected[soundCount] = {
        "./data/sound/bang1.wav", "./data/sound/bang2.wav", "./data/sound/bang3.wav",
        "./data/sound/bang4.wav", "./data/sound/hit1.wav",  "./data/sound/hit2.wav",
        "./data/sound/hit3.wav",  "./data/sound/bang.wav",  "./data/sound/hyu.wav",
        "./data/sound/ka.wav",    "./data/sound/can.wav",   "./data/sound/cco.wav",
        "./data/sound/dan.wav",   "./data/sound/bang5.wav",
    };
    // One DSinit and one DSload per sound, with the start first.
    ASSERT_EQ(count(), 1 + soundCount);
    EXPECT_EQ(callAt(0)->kind, CallInit);
    EXPECT_EQ(callAt(0)->window, nullptr);
    for (int number = 0; number < soundCount; number++) {
        const RecordedCall* call = callAt(1 + number);
        EXPECT_EQ(call->kind, CallLoad);
        EXPECT_EQ(call->number, number);
        EXPECT_STREQ(call->path, expected[number]);
    }
    EXPECT_TRUE(soundOn());
}

// DSinit's answer counts by its low byte only, and that byte becomes the switch.
TEST_F(SoundTest, InitAnswerDecidesTheSwitchByItsLowByte) {
    // 0x100 and -256 have a low byte of 0 and count as off; 0x201 ends in 1, and -1 gives 255, so
    // both count as on.
    struct Case {
        int32_t answer;
        bool on;
    } cases[] = {{1, true}, {0, false}, {0x100, false}, {0x201, true}, {-256, false}, {-1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Set again for each case because initSound overwrites the switch with the answer's low
        // byte.
        configImage[CfgSound] = 1;
        reset(c.answer);
        initSound();
        EXPECT_EQ(configImage[CfgSound], (uint8_t)(c.answer & 0xFF));
        EXPECT_EQ(callsOf(CallLoad), c.on ? soundCount : 0);

        reset(c.answer);
        playSoundAt(0, 0, 0, 5, 75);
        EXPECT_EQ(callsOf(CallPlay), c.on ? 1 : 0);

        shutDownSound();
        EXPECT_EQ(callsOf(CallEnd), c.on ? 1 : 0) << "DSend only for a library that started";
        // The next case needs the library loaded again. Our own handle kept it in memory, so the
        // recorder pointers stay valid.
        ASSERT_TRUE(loadSoundLibrary());
    }
}

TEST_F(SoundTest, SwitchOffLeavesTheLoadedLibraryUntouched) {
    configImage[CfgSound] = 0;
    initSound();
    playSoundAt(0, 0, 0, 0, 100);
    shutDownSound();
    // A count of 0 also rules out DSend, as nothing was started that would need ending.
    EXPECT_EQ(count(), 0);
}

TEST_F(SoundTest, HostIsSilentWhateverTheSwitchSays) {
    for (uint8_t sw : {0, 1}) {
        SCOPED_TRACE((int)sw);
        configImage[CfgSound] = sw;
        // The start happens while the role is still client, so the library is running and the role
        // alone decides the silence that follows.
        startWith(1);
        netRole = 0;
        playSoundAt(0, 0, 0, 7, 100);
        EXPECT_EQ(callsOf(CallPlay), 0);
        // The same call on a client is heard when the switch is on.
        netRole = 1;
        playSoundAt(0, 0, 0, 7, 100);
        EXPECT_EQ(callsOf(CallPlay), sw ? 1 : 0);
        shutDownSound();
        ASSERT_TRUE(loadSoundLibrary());
    }
}

// Volume falls linearly with three times the distance and stops at 100.
TEST_F(SoundTest, VolumeFallsWithDistanceFromTheCamera) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr int silent = -1;
    // The volume is multiplied by (100 - 3 * distance) / 100 and truncated. The offset 0, 12, 5 is
    // 13 units away, so 50 * 61 / 100 = 30.5 gives 30. At 33.3 units 0.1 percent is left and the
    // sound is played at 0; at 33.34 the factor is negative and no call is made.
    struct Case {
        const char* what;
        float camera[3];
        float at[3];
        int number;
        int volume;
        int heard;  // the volume DSplay gets, or silent
    } cases[] = {
        {"at the camera", {0, 0, 0}, {0, 0, 0}, 0, 100, 100},
        {"at the camera, quieter", {0, 0, 0}, {0, 0, 0}, 13, 65, 65},
        {"ten units", {0, 0, 0}, {10, 0, 0}, 5, 80, 56},
        {"diagonal, truncated", {0, 0, 0}, {0, 12, 5}, 8, 50, 30},
        {"camera away from origin", {10, 2, -5}, {10, 2, 15}, 11, 75, 30},
        {"33.3 units is played at volume 0", {0, 0, 0}, {0, 0, 33.3f}, 7, 100, 0},
        {"33.34 units is not played", {0, 0, 0}, {0, 0, 33.34f}, 7, 100, silent},
        {"far behind", {0, 0, 0}, {-500, 0, 0}, 7, 100, silent},
        {"position not a number", {0, 0, 0}, {nan, 0, 0}, 7, 100, silent},
        {"position infinite", {0, 0, 0}, {0, -inf, 0}, 7, 100, silent},
        {"volume above 100 is held at 100", {0, 0, 0}, {0, 0, 0}, 1, 120, 100},
        {"negative volume is held at 0", {0, 0, 0}, {0, 0, 0}, 1, -5, 0},
        {"sound number below the table", {0, 0, 0}, {0, 0, 0}, -1, 100, silent},
        {"sound number past the table", {0, 0, 0}, {0, 0, 0}, soundCount, 100, silent},
    };
    startWith(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset(1);
        placeCamera(c.camera[0], c.camera[1], c.camera[2]);
        playSoundAt(c.at[0], c.at[1], c.at[2], c.number, c.volume);
        if (c.heard == silent) {
            // Silent means no call at all, unlike a call with volume 0.
            EXPECT_EQ(count(), 0);
            continue;
        }
        ASSERT_EQ(count(), 1);
        EXPECT_EQ(callAt(0)->kind, CallPlay);
        EXPECT_EQ(callAt(0)->number, c.number);
        EXPECT_EQ(callAt(0)->volume, c.heard);
    }
}

// The player's volume setting scales what DSplay is given, after the distance.
TEST_F(SoundTest, ThePlayersVolumeScalesWhatTheLibraryIsGiven) {
    // At 75 percent, 65 becomes 48.75 and is truncated to 48. A setting of 0 still makes the call,
    // with volume 0.
    struct Case {
        int setting;
        int volume;
        float distance;
        int heard;
    } cases[] = {{100, 80, 10, 56}, {50, 80, 10, 28}, {0, 100, 0, 0}, {30, 100, 0, 30}, {75, 65, 0, 48}};
    startWith(1);
    for (const Case& c : cases) {
        reset(1);
        soundVolume = c.setting;
        playSoundAt(c.distance, 0, 0, 3, c.volume);
        ASSERT_EQ(count(), 1);
        EXPECT_EQ(callAt(0)->volume, c.heard) << "at " << c.setting << "%";
    }
    // TearDown does not restore this setting, so later tests would otherwise run at 75.
    soundVolume = 100;
}

TEST_F(SoundTest, FailedStartSilencesTheRestOfTheRun) {
    startWith(0);
    EXPECT_FALSE(soundOn());
    playSoundAt(0, 0, 0, 0, 100);
    // Even if something turns the switch back on, a library that never
    // started is not played.
    configImage[CfgSound] = 1;
    playSoundAt(0, 0, 0, 0, 100);
    shutDownSound();
    // Neither DSplay nor DSend may be called after a failed start.
    EXPECT_EQ(count(), 0);
}

TEST_F(SoundTest, ShutDownUnloadsTheLibrary) {
    startWith(1);
    // Gives up our handle so that the game holds the last one and its shutdown really unloads the
    // library. From here on reset, count and callAt must not be used; the null keeps TearDown from
    // closing the handle twice.
    dlclose(standIn);
    standIn = nullptr;
    shutDownSound();
    EXPECT_EQ(loadedStandIn(), nullptr);
    // Nothing is left to call through.
    playSoundAt(0, 0, 0, 0, 100);
}

// Uses no fixture, since SetUp insists on a loaded library. A headless run reports success from
// loadSoundLibrary although nothing was loaded, so start-up can go on.
TEST(HeadlessSound, LoadsNoLibraryAndStaysSilent) {
    headlessRun = 1;
    netRole = 1;
    configImage[CfgSound] = 1;
    EXPECT_TRUE(loadSoundLibrary());
    EXPECT_EQ(loadedStandIn(), nullptr);
    initSound();
    EXPECT_FALSE(soundOn());
    playSoundAt(0, 0, 0, 0, 100);
    shutDownSound();
    headlessRun = 0;
    netRole = 0;
}

}  // namespace
