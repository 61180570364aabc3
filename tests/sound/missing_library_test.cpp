// No sound library lies beside this program.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "common/config_image.h"
#include "common/game_state.h"
#include "sound/sound.h"

namespace {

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

// Run only by the test below, in a child whose library path holds the
// recording stand-in.
TEST(LibraryPath, DISABLED_FindsTheLibraryThere) {
    headlessRun = 0;
    ASSERT_TRUE(loadSoundLibrary());
    void* library = dlopen(soundLibraryFile, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(dlsym(library, "recorderReset"), nullptr) << "not the library on the path";
    dlclose(library);
    shutDownSound();
}

TEST(LibraryPath, IsSearchedWhenNoneLiesBesideTheProgram) {
    std::string path = std::string("LD_LIBRARY_PATH=") + KORVANE_BINARY_DIR + "/tests/sound/recorder";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char* const argv[] = {(char*)"test_sound_missing", (char*)"--gtest_also_run_disabled_tests",
                              (char*)"--gtest_filter=LibraryPath.DISABLED_FindsTheLibraryThere", nullptr};
        char* const envp[] = {(char*)path.c_str(), nullptr};
        execve("/proc/self/exe", argv, envp);
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
