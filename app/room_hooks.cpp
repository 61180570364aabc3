#include "app/room_hooks.h"

#include "app/options_view.h"
#include "app/score_file.h"
#include "fx/sound_calls.h"
#include "hud/screens.h"
#include "match/claim_checks.h"
#include "match/host_bots.h"
#include "net/session.h"
#include "net/sim_messages.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "render/scene.h"
#include "replay/replay.h"
#include "sound/sound.h"
#include "world/mission_resources.h"

namespace {
void showFileError(const char* text) { errorBox("error", "%s", text); }
}  // namespace

void connectRoomHooks() {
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
    sessionHooks = SessionHooks{
        .clientSessionEnded = writeScoreFile,
        .recordSessionTable = recordSessionTable,
        .playbackStep = playbackStep,
        .joinRefused = noteRefusedJoin,
    };
    connectSimMessages();
    connectClaimChecks();
}
