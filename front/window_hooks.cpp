/*
 * Links the lower layers to the windowed program by filling their global tables with function
 * pointers. The world, sound, screen, desktop and app code then call through these tables and need
 * not include the renderer or window headers.
 */
#include "front/window_hooks.h"

#include "app/front_end.h"
#include "front/options_view.h"
#include "front/window_front_end.h"
#include "fx/sound_calls.h"
#include "hud/screens.h"
#include "platform/desktop_calls.h"
#include "platform/message_box.h"
#include "render/scene.h"
#include "sound/sound.h"
#include "window/clipboard.h"
#include "window/message_box_window.h"
#include "window/window.h"
#include "world/mission_resources.h"

namespace {
// The text goes through "%s" so that a per cent sign in it is not read as a format.
void showFileError(const char* text) { errorBox("error", "%s", text); }
}  // namespace

void connectWindowHooks() {
    // Each assignment replaces the whole table, so a member not named here falls back to its
    // default.
    missionResources = MissionResources{
        .releaseLevelResources = releaseLevelResources,
        .loadLevelTextures = loadLevelTextures,
        .uploadLevelVertices = uploadLevelVertices,
        .releaseSkyTexture = releaseSkyTexture,
        .loadSkyTexture = loadSkyTexture,
        .releaseSkinTextures = releaseSkinTextures,
        .loadSkinTexture = loadSkinTexture,
        .centreCursor = centreMouseCursor,
        .showFileError = showFileError,
    };
    soundCalls = SoundCalls{.playAt = playSoundAt};
    screenHooks = ScreenHooks{.drawOverScreens = drawOptionsScreen};
    desktopCalls = DesktopCalls{
        .showMessageBox = showMessageBoxWindow,
        .clipboardText = clipboardText,
    };
    frontEnd = windowFrontEnd;
}
