// The library beside this program lacks DSplay and DSend.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "common/config_image.h"
#include "common/game_state.h"
#include "sound/sound.h"

namespace {

// Loads a library without two of its entry points and checks that the game accepts the file but
// leaves DSinit uncalled and sound off.
TEST(PartialSoundLibrary, IsNeverStartedAndPlaysSilently) {
    headlessRun = 0;
    netRole = 1;
    configImage[CfgSound] = 1;
    ASSERT_TRUE(loadSoundLibrary()) << "the file loads, so start-up goes on";
    // RTLD_NOLOAD finds the copy the game loaded, so its counter shows the game's calls.
    void* library = dlopen(soundLibraryFile, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    auto initCalls = (int32_t (*)())dlsym(library, "partialInitCalls");
    ASSERT_NE(initCalls, nullptr);

    initSound();
    EXPECT_FALSE(soundOn());
    EXPECT_EQ(initCalls(), 0);
    playSoundAt(0, 0, 0, 0, 100);
    shutDownSound();
    dlclose(library);
    netRole = 0;
}

}  // namespace
