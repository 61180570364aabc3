// Started by the sound tests with a chosen library path: exits 0 when the game
// loads the recording stand-in from that path.
#include <dlfcn.h>

#include "common/game_state.h"
#include "sound/sound.h"

int main() {
    headlessRun = 0;
    if (!loadSoundLibrary()) return 1;
    void* library = dlopen(soundLibraryFile, RTLD_NOW | RTLD_NOLOAD);
    bool standIn = library != nullptr && dlsym(library, "recorderReset") != nullptr;
    if (library != nullptr) dlclose(library);
    shutDownSound();
    return standIn ? 0 : 2;
}
