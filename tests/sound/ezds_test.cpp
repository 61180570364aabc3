// The real sound library, beside this program as beside the game, playing
// into SDL's disk audio driver: the bytes it writes are the mixed output, 16-bit stereo at the device rate.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/config_image.h"
#include "common/game_state.h"
#include "sim/cameras.h"
#include "sound/sound.h"

namespace {

constexpr int16_t level = 6000;   // every sample of the test sound
constexpr int sampleRate = 44100;  // Hz, the library's output rate

// A constant level rather than a tone: overlapping copies add up to an exact
// multiple whatever their phase.
void writeLevelWav(const std::string& path, int16_t value, float seconds) {
    const uint32_t frames = (uint32_t)(sampleRate * seconds);
    const uint32_t dataBytes = frames * 2 * 2;
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    auto u32 = [&](uint32_t v) { fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { fwrite(&v, 2, 1, f); };
    fwrite("RIFF", 1, 4, f);
    u32(36 + dataBytes);
    fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);  // PCM
    u16(2);  // channels
    u32(sampleRate);
    u32(sampleRate * 4);
    u16(4);
    u16(16);
    fwrite("data", 1, 4, f);
    u32(dataBytes);
    for (uint32_t i = 0; i < frames * 2; i++) fwrite(&value, 2, 1, f);
    fclose(f);
}

// Largest sample magnitude in the raw output file.
int peakOf(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) return -1;
    int peak = 0;
    int16_t buffer[4096];
    size_t got;
    while ((got = fread(buffer, 2, 4096, f)) > 0) {
        for (size_t i = 0; i < got; i++) peak = std::max(peak, std::abs((int)buffer[i]));
    }
    fclose(f);
    return peak;
}

using DsInit = int32_t (*)(void*);
using DsLoad = void (*)(const char*, int32_t);
using DsPlay = void (*)(int32_t, int32_t);
using DsEnd = void (*)();

class EzdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/korvane_ezds_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        output = dir + "/out.raw";
        sample = dir + "/level.wav";
        writeLevelWav(sample, level, 0.2f);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        headlessRun = 0;
        netRole = 1;
    }

    void TearDown() override {
        shutDownSound();
        std::string command = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(command.c_str()), 0);
        configImage[CfgSound] = 0;
        netRole = 0;
    }

    // The entry points of the library the game loaded.
    void bindLibrary() {
        ASSERT_TRUE(loadSoundLibrary());
        void* library = dlopen(soundLibraryFile, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(library, nullptr);
        init = (DsInit)dlsym(library, "DSinit");
        load = (DsLoad)dlsym(library, "DSload");
        play = (DsPlay)dlsym(library, "DSplay");
        end = (DsEnd)dlsym(library, "DSend");
        dlclose(library);  // the game's own reference keeps it loaded
        ASSERT_TRUE(init && load && play && end);
    }

    // Lets the device write out the whole sample (0.2 s) and then some.
    static void letItPlay() { usleep(450 * 1000); }

    std::string dir, output, sample;
    DsInit init = nullptr;
    DsLoad load = nullptr;
    DsPlay play = nullptr;
    DsEnd end = nullptr;
};

TEST_F(EzdsTest, GameSoundReachesTheDevice) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    ASSERT_EQ(system("mkdir -p data/sound"), 0);
    for (int number = 0; number < soundCount; number++) writeLevelWav(soundFiles[number], level, 0.2f);

    configImage[CfgSound] = 1;
    ASSERT_TRUE(loadSoundLibrary());
    initSound();
    EXPECT_TRUE(soundOn()) << "the disk driver should open";
    cameraX = cameraY = cameraZ = 0;
    playSoundAt(0, 0, 0, 8, 100);
    letItPlay();
    shutDownSound();
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_NEAR(peakOf(output), level, level / 100);
}

// Loudness follows the volume, and sounds started together overlap and add up.
TEST_F(EzdsTest, VolumeScalesAndSoundsOverlap) {
    struct Case {
        const char* what;
        std::vector<int> volumes;  // played back to back
        int peak;
    } cases[] = {
        {"full volume", {100}, level},
        {"half volume", {50}, level / 2},
        {"two at once", {100, 100}, 2 * level},
        {"three quiet ones", {25, 25, 50}, level},
        {"volume 0 is silence", {0}, 0},
    };
    ASSERT_NO_FATAL_FAILURE(bindLibrary());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(init(nullptr) & 0xFF, 1);
        load(sample.c_str(), 3);
        for (int volume : c.volumes) play(3, volume);
        letItPlay();
        end();
        EXPECT_NEAR(peakOf(output), c.peak, level / 100);
    }
}

TEST_F(EzdsTest, BadSlotsAndMissingFilesStaySilent) {
    ASSERT_NO_FATAL_FAILURE(bindLibrary());
    ASSERT_EQ(init(nullptr) & 0xFF, 1);
    std::string missing = dir + "/missing.wav";
    load(missing.c_str(), 0);
    load(nullptr, 1);
    load(sample.c_str(), -1);
    load(sample.c_str(), 1 << 20);
    for (int number : {0, 1, 2, -1, 1 << 20}) play(number, 100);
    letItPlay();
    end();
    EXPECT_EQ(peakOf(output), 0);
    // Calls after the end are ignored rather than touching a closed device.
    play(0, 100);
    load(sample.c_str(), 0);
}

TEST_F(EzdsTest, ReloadingASlotReplacesItsSample) {
    ASSERT_NO_FATAL_FAILURE(bindLibrary());
    ASSERT_EQ(init(nullptr) & 0xFF, 1);
    std::string quiet = dir + "/quiet.wav";
    writeLevelWav(quiet, level / 3, 0.2f);
    load(sample.c_str(), 2);
    load(quiet.c_str(), 2);
    play(2, 100);
    letItPlay();
    end();
    EXPECT_NEAR(peakOf(output), level / 3, level / 100);
}

}  // namespace
