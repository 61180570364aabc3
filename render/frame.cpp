// The renderer's life: start-up, the two ends of a frame, shutdown.
#include <cmath>

#include "common/game_state.h"
#include "common/input_state.h"
#include "common/player_settings.h"
#include "common/units.h"
#include "render/device.h"
#include "render/glyph_cache.h"
#include "render/models.h"
#include "render/renderer.h"
#include "render/scene.h"
#include "render/scene_rules.h"
#include "render/screenshot.h"
#include "render/textures.h"
#include "sim/human.h"
#include "world/briefing.h"
#include "world/weapon_table.h"

bool createRendererDevice();
void releaseRendererDevice();

namespace {

constexpr float degree = kPi / 180.0f;

}  // namespace

float sceneFieldOfView() {
    if (zoomOn && firstPersonView == 1 && validHumanSlot(localSlot)) {
        const Human& h = humans[localSlot];
        int scope = weaponTable[weaponInHand(h)].scope;
        if (scope == 2) return 15.0f * degree;
        if (scope == 1) return 30.0f * degree;
    }
    // The setting is the horizontal angle at 4:3; the projection takes the
    // vertical one, which a wider picture keeps.
    return 2.0f * atanf(tanf(fieldOfViewDegrees * degree * 0.5f) * 0.75f);
}

bool createRenderer() {
    if (!createRendererDevice()) return false;
    loadStartupTextures();
    // Without a font, characters beyond the atlas are drawn as boxes.
    startGlyphCache();
    warmUpDrawStates();
    return true;
}

void releaseRenderer() {
    if (!rendererReady()) return;
    releaseLevelBuffer();
    stopGlyphCache();
    releaseAllTextures();
    // Last, since stopGlyphCache deletes its texture only while rendererReady() still holds.
    releaseRendererDevice();
}

bool beginFrame() {
    if (!rendererReady()) return false;
    beginPicture(0xFF0F0F0Fu);
    setFogRange(5.0f, 70.0f);
    setFog(true, gameState == Playing ? skyFogColour(skyNumber) : 0xFF0A0A0Au);
    setWorldMatrix(identityMatrix());
    // A picture wider than 4:3 sees more to the sides at the same upright angle.
    setProjectionMatrix(perspectiveMatrix(sceneFieldOfView(), screenUnitsWide() / (float)pictureHeight, 0.08f, 80.0f));
    setCameraView();
    return true;
}

void endFrame() {
    flushStream();
    takeScreenshots();
    presentPicture();
}
