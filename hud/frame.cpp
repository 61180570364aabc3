/*
 * Draws the current screen only if beginFrame succeeds; otherwise endFrame is skipped too.
 */
#include "hud/frame.h"

#include "hud/screens.h"
#include "render/renderer.h"

void drawFrame() {
    if (!beginFrame()) return;
    drawScreen();
    endFrame();
}
