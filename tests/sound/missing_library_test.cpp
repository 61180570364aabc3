// No sound library lies beside this program.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "common/config_image.h"
#include "common/game_state.h"
#include "sound/sound.h"
#include "tests/support/child_wait.h"

namespace {

// Checks start-up where no library lies beside the program: loading fails with the switch off or
// on, and later sound calls stay harmless. The second test runs a probe program to show that the
// search path is used as well.
TEST(MissingSoundLibrary, StartUpFailsWhateverTheSwitchSays) {
    headlessRun = 0;
    netRole = 1;
    for (uint8_t sw : {0, 1}) {
        SCOPED_TRACE((int)sw);
        configImage[CfgSound] = sw;
        EXPECT_FALSE(loadSoundLibrary());
        // A caller that goes on anyway must not crash and hears nothing.
        initSound();
        EXPECT_FALSE(soundOn());
        playSoundAt(0, 0, 0, 0, 100);
        shutDownSound();
    }
    netRole = 0;
}

TEST(LibraryPath, IsSearchedWhenNoneLiesBesideTheProgram) {
    std::string path = std::string("LD_LIBRARY_PATH=") + KORVANE_BINARY_DIR + "/tests/sound/recorder";
    std::string probe = std::string(KORVANE_BINARY_DIR) + "/tests/sound/missing/sound_library_path_probe";
    // The dynamic loader reads LD_LIBRARY_PATH when a process starts, so the path needs a fresh
    // program. Exit code 127 marks a failed execve, apart from the probe's 0, 1 and 2.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char* const argv[] = {(char*)probe.c_str(), nullptr};
        char* const envp[] = {(char*)path.c_str(), nullptr};
        execve(probe.c_str(), argv, envp);
        _exit(127);
    }
    int status = waitChildWithin(child, 10000);
    ASSERT_NE(status, -1) << "the probe did not end within 10 s";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
