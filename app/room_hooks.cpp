#include "app/room_hooks.h"

#include "app/score_file.h"
#include "net/session.h"
#include "platform/window.h"
#include "render/scene.h"
#include "world/mission_resources.h"

void connectRoomHooks() {
    missionResources = MissionResources{
        releaseLevelResources, loadLevelTextures, uploadLevelVertices, releaseSkyTexture,
        loadSkyTexture,        releaseSkinTextures, loadSkinTexture,   centreMouseCursor,
    };
    sessionReports = SessionReports{writeScoreFile};
}
