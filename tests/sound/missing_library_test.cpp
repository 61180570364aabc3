// No sound library lies beside this program or on the library path.
#include <gtest/gtest.h>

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

}  // namespace
