// Do-nothing defaults for the mission resources; the renderer and the
// platform layer define the real ones, which take precedence at link time.
#include "world/mission_resources.h"

#define WEAK __attribute__((weak))

WEAK void releaseLevelResources() {}
WEAK void loadLevelTextures(const char*) {}
WEAK void uploadLevelVertices() {}
WEAK void releaseSkyTexture() {}
WEAK void loadSkyTexture(int) {}
WEAK void releaseSkinTextures() {}
WEAK void loadSkinTexture(int, const char*) {}
WEAK void centreCursor() {}
