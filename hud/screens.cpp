#include "hud/screens.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "chat/chat_line.h"
#include "common/config_image.h"
#include "common/game_state.h"
#include "common/input_state.h"
#include "common/message_log.h"
#include "common/network_settings.h"
#include "common/units.h"
#include "common/utf8_text.h"
#include "hud/hud_rules.h"
#include "hud/menu_layout.h"
#include "net/host_state.h"
#include "net/match_clock_view.h"
#include "net/session_table.h"
#include "net/transport.h"
#include "render/device.h"
#include "render/draw_2d.h"
#include "render/models.h"
#include "render/scene.h"
#include "render/textures.h"
#include "replay/replay.h"
#include "replay/replay_file.h"
#include "replay/replay_picker.h"
#include "sim/cameras.h"
#include "sim/human.h"
#include "sim/humans.h"
#include "sim/watch_camera.h"
#include "world/collision.h"
#include "world/mission_table.h"
#include "world/weapon_table.h"

namespace {

// The whole picture, in its own units.
constexpr float screenWidth = pictureWidth;
constexpr float screenHeight = pictureHeight;
// Its centre, where the crosshair and the scopes' lines meet.
constexpr float centreX = screenWidth / 2;
constexpr float centreY = screenHeight / 2;

// Colours, 0xAARRGGBB.
constexpr uint32_t shadowColour = 0x78000000u;       // under the labels, the clock and the host's lines
constexpr uint32_t logShadowColour = 0x8C000000u;    // under the log and the chat line
constexpr uint32_t chatLineColour = 0xFFC8DCFFu;     // what is being typed
constexpr uint32_t menuShadowColour = 0x82000000u;   // under the menu's words
constexpr uint32_t titleShadowColour = 0x9680003Cu;  // under the title
constexpr uint32_t titleColour = 0xFFFF0078u;
constexpr uint32_t cursorColour = 0xC8FF0000u;       // the menu's cross-hair cursor
constexpr uint32_t panelGlyphColour = 0x96FFFFFFu;   // the status panel's frame
constexpr uint32_t panelEdgeAlpha = 0xA0000000u;     // the reduced HUD's frame, in the health colour
constexpr uint32_t scopeColour = 0xFF000000u;
constexpr uint32_t crossGlyphColour = 0x50FFFFFFu;
constexpr uint32_t crossColour = 0xFFFF0000u;
constexpr uint32_t crossStemColour = 0x8CFF0000u;
constexpr uint32_t crossTickColour = 0xB4FF0000u;
constexpr uint32_t clockColour = 0xC8FFFFFFu;        // the clock and the host's lines
constexpr uint32_t tickRateColour = 0xC8FF00FFu;
constexpr uint32_t scoreHeaderColour = 0xFF64FF64u;
constexpr uint32_t scoreIndexColour = 0x8CFFFFFFu;
constexpr uint32_t playbackColour = 0xFFFFD060u;
// The alpha of a see-through band beside the lines of the scopes.
constexpr int bandAlpha = 60;
// Fully opaque; a fade goes from it to nothing, fadeStep a tick.
constexpr int opaqueAlpha = 255;
constexpr int fadeStep = 4;

// Texture slots of the pictures.
constexpr int menuPictureSlot = 31;
constexpr int scopePictureSlot = 10;

// The message log and the chat line: ten rows of logRowHeight, the chat row
// below them; a shadow one unit down and right.
constexpr float logRowHeight = 18;
constexpr int logRowCount = 10;
constexpr float shadowOffset = 1;

// A picture wider than 4:3 (a wide display's full screen): the screens'
// 640 units stand in its middle, with wideMargin() more on either side. The
// pieces of the HUD that keep to a side are moved out to it; what covers
// the picture (tints, fades, flashes, the scope's black) reaches its edges.
void toLeftSide() { setScreenShift(-wideMargin()); }
void toRightSide() { setScreenShift(wideMargin()); }
void toMiddle() { setScreenShift(0); }
float leftEdge() { return -wideMargin(); }
float rightEdge() { return screenWidth + wideMargin(); }

void coverPicture(int r, int g, int b, int a) { drawRect(leftEdge(), 0, rightEdge(), screenHeight, r, g, b, a); }

uint32_t argb(int a, int r, int g, int b) {
    return ((uint32_t)a << 24) | ((uint32_t)r << 16) | ((uint32_t)g << 8) | (uint32_t)b;
}

void drawLogEntry(const LogEntry& e, float x, float y) {
    int length = utf8GlyphCount(e.text);
    if (e.length <= 0 || length == 0) return;
    float w = logGlyphWidth(x, length);
    drawText(e.text, x + shadowOffset, y + shadowOffset, w, logRowHeight, logShadowColour);
    drawText(e.text, x, y, w, logRowHeight, e.colour);
}

void drawChatRow(float x, float y) {
    if (!chatOpen) return;
    char line[chatTextMax + 2];
    snprintf(line, sizeof line, ">%.*s", chatTextMax, chatText);
    float w = logGlyphWidth(x, utf8GlyphCount(line));
    drawText(line, x + shadowOffset, y + shadowOffset, w, logRowHeight, logShadowColour);
    drawText(line, x, y, w, logRowHeight, chatLineColour);
}

// The brightness setting lays white over the whole picture, 5 of alpha a step.
constexpr int brightnessAlphaStep = 5;

void drawBrightness() {
    int a = (configImage[CfgBrightness] * brightnessAlphaStep) % 256;
    if (configImage[CfgBrightness] != 0) coverPicture(255, 255, 255, a);
}

// The name of the player in a human slot, "" for a figure nobody plays.
const char* watchedName(int32_t slot) {
    return validHumanSlot(slot) ? sessionName(humans[slot].controller) : "";
}

// Where the log stands on each screen, and the score list over it (F12).
constexpr float logLeft = 5;
constexpr float menuLogTop = 100;
constexpr int menuRecentLines = 6;
// In a match the log starts below the row of the clock and the tick rate
// (clockTop .. clockTop + clockHeight, its shadow one lower), so that a long
// line never runs through them.
constexpr float matchLogTop = 28;
constexpr int matchRecentLines = 4;
constexpr float waitingLogCorner = 10;
constexpr float scoreListLeft = 47;
constexpr float scoreListTop = 100;

// The mission menu's pieces beside its rows (menu_layout.h): the picture
// behind it, the logo, the version and the title, each word
// menuCharacterWidth wide; a button not pressed stands buttonLift up and
// left of its shadow. Hover marks the mission under the cursor as -2 (up)
// or -3 (down).
constexpr float menuPictureTop = -20;
constexpr int menuPictureAlpha = 25;
constexpr float logoLeft = 20, logoTop = 10, logoRight = 440, logoBottom = 90;
constexpr float buttonLift = 2;
constexpr float buttonCharacterWidth = 25;
constexpr uint32_t currentMissionColour = 0xFFFF8C8Cu;  // argb(255, 255, 140, 140)
constexpr uint32_t otherMissionColour = 0xFF8C8CFFu;    // argb(255, 140, 140, 255)
constexpr int hoveredButtonRed = 100;
constexpr float versionRight = 635, versionTop = 64, versionSize = 20, versionShadowOffset = 2;
constexpr float titleLeft = 445, titleTop = 20, titleCharacterWidth = 18, titleHeight = 28, titleShadowOffset = 2;
constexpr int cursorBandAlpha = 60;

void drawMenuButton(const char* text, int top, int hoverMark, bool pressed) {
    float d = pressed && currentMission == hoverMark ? 0.0f : buttonLift;
    float x = menuLeft + shadowOffset, y = top + shadowOffset;
    drawText(text, x, y, buttonCharacterWidth, menuButtonHeight, menuShadowColour);
    drawText(text, x - d, y - d, buttonCharacterWidth, menuButtonHeight,
             argb(255, currentMission == hoverMark ? hoveredButtonRed : 255, 255, 255));
}

void drawMissionSelect() {
    beginScreenSpace();
    drawPicture(leftEdge(), menuPictureTop, rightEdge(), screenHeight, menuPictureAlpha, menuPictureSlot);
    bool host = netRole == RoleHost;
    if (host) {
        for (int i = 0; i < menuRows; i++) {
            int mission = stateCounter + i;
            if (!validMission(mission)) continue;
            const char* name = missionTable[mission].shortName;
            drawText(name, menuLeft + shadowOffset, menuRowsTop + shadowOffset + (float)menuRowStep * i,
                     menuCharacterWidth, menuRowHeight, menuShadowColour);
            uint32_t colour = mission == currentMission ? currentMissionColour : otherMissionColour;
            drawText(name, menuLeft, menuRowsTop + (float)menuRowStep * i, menuCharacterWidth, menuRowHeight,
                     colour);
        }
        bool pressed = keyDown(VK_LBUTTON);
        if (stateCounter != 0) drawMenuButton("<  UP  >", menuUpButtonTop, -2, pressed);
        if (stateCounter < lastMenuScroll()) drawMenuButton("< DOWN >", menuDownButtonTop, -3, pressed);
        drawRecentMessages(logLeft, menuLogTop, menuRecentLines);
    } else {
        drawMessageLog(logLeft, menuLogTop);
    }
    if (keyDown(VK_F12)) drawScoreboard(scoreListLeft, scoreListTop);
    drawTextRight("1.8", versionRight + versionShadowOffset, versionTop + versionShadowOffset, versionSize,
                  versionSize, menuShadowColour);
    drawTextRight("1.8", versionRight, versionTop, versionSize, versionSize, colourWhite);
    drawText("VAVIZIrora", titleLeft + titleShadowOffset, titleTop + titleShadowOffset, titleCharacterWidth,
             titleHeight, titleShadowColour);
    drawText("VAVIZIrora", titleLeft, titleTop, titleCharacterWidth, titleHeight, titleColour);
    float x = (float)cursorX, y = (float)cursorY;
    drawLine(leftEdge(), y, rightEdge(), y, cursorColour);
    drawLine(x, 0, x, screenHeight, cursorColour);
    drawRect(x - 1, 0, x + 2, screenHeight, 255, 0, 0, cursorBandAlpha);
    drawRect(leftEdge(), y - 1, rightEdge(), y + 2, 255, 0, 0, cursorBandAlpha);
    drawPicture(logoLeft, logoTop, logoRight, logoBottom, opaqueAlpha, menuPictureSlot);
    if (savedScroll < opaqueAlpha) coverPicture(0, 0, 0, opaqueAlpha - savedScroll);
    drawBrightness();
}

// The full status panel: a frame of atlas glyphs, glyphSize each, with the
// ammunition and the state on the left, the weapon on the right.
constexpr float glyphSize = 32;
constexpr float leftPanelLeft = 15, rightPanelLeft = 385;
constexpr float ammoFrameTop = 375, stateFrameTop = 425, weaponFrameTop = 382;
constexpr float ammoLeft = 23, ammoTop = 385, ammoSize = 24;
constexpr float stateLeft = 23, stateTop = 435, stateCharacterWidth = 18, stateHeight = 24;
constexpr float stateWordLeft = 120, stateWordRight = 270;
constexpr float weaponNameLeft = 394, weaponNameTop = 386, weaponNameWidth = 16, weaponNameHeight = 20;
// The reduced HUD: a frame round the picture in the health colour, and the
// weapon's name in a box at the bottom left.
constexpr float frameRight = screenWidth - 1, frameBottom = screenHeight - 1;
constexpr float weaponBoxLeft = 8, weaponBoxTop = 448, weaponBoxRight = 228, weaponBoxBottom = 474;
constexpr int weaponBoxGrey = 10, weaponBoxAlpha = 60;
constexpr float shortNameLeft = 10, shortNameTop = 450, shortNameWidth = 18, shortNameHeight = 22;

void drawGlyphRow(float x, float y, const uint8_t* bytes, int count) {
    for (int i = 0; i < count; i++) drawGlyph(bytes[i], x + glyphSize * i, y, glyphSize, glyphSize, panelGlyphColour);
}

void drawStatusPanel(const Human& h) {
    int row = weaponInHand(h);
    uint32_t health = healthColour(h.health);
    if (hudMode == 0) {
        static const uint8_t r0[] = {0xB3, 0xB4, 0xB4, 0xB4, 0xB4, 0xB4, 0xB4, 0xB5};
        static const uint8_t r1[] = {0xC3, 0xC4, 0xC4, 0xC4, 0xC4, 0xC4, 0xC4, 0xC5};
        static const uint8_t r2[] = {0xB3, 0xB4, 0xB4, 0xB6, 0xB7, 0xB7, 0xB7, 0xB8, 0xB9};
        static const uint8_t r3[] = {0xC3, 0xC4, 0xC4, 0xC6, 0xC7, 0xC7, 0xC7, 0xC8, 0xC9};
        static const uint8_t r4[] = {0xB0, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB2};
        static const uint8_t r5[] = {0xC0, 0xC1, 0xC1, 0xC1, 0xC1, 0xC1, 0xC1, 0xC2};
        static const uint8_t r6[] = {0xD0, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD1, 0xD2};
        toLeftSide();
        drawGlyphRow(leftPanelLeft, ammoFrameTop, r0, sizeof r0);
        drawGlyphRow(leftPanelLeft, ammoFrameTop + glyphSize, r1, sizeof r1);
        drawGlyphRow(leftPanelLeft, stateFrameTop, r2, sizeof r2);
        drawGlyphRow(leftPanelLeft, stateFrameTop + glyphSize, r3, sizeof r3);
        toRightSide();
        drawGlyphRow(rightPanelLeft, weaponFrameTop, r4, sizeof r4);
        drawGlyphRow(rightPanelLeft, weaponFrameTop + glyphSize, r5, sizeof r5);
        drawGlyphRow(rightPanelLeft, weaponFrameTop + 2 * glyphSize, r6, sizeof r6);
        drawText(weaponNames[row], weaponNameLeft, weaponNameTop, weaponNameWidth, weaponNameHeight, colourWhite);
        toLeftSide();
        int slot = handSlot(h);
        char ammo[32];
        snprintf(ammo, sizeof ammo, "\xBB%d \xBA%d", h.magazine[slot], h.reserve[slot]);
        drawAtlasText(ammo, ammoLeft, ammoTop, ammoSize, ammoSize, colourWhite);
        drawText("STATE", stateLeft, stateTop, stateCharacterWidth, stateHeight, health);
        drawTextCentred(healthWord(h.health, h.state == Dead || h.state == Dying), stateWordLeft, stateWordRight,
                        stateTop, stateCharacterWidth, stateHeight, health);
        toMiddle();
    } else if (hudMode == 1) {
        uint32_t edge = (health & 0x00FFFFFFu) | panelEdgeAlpha;
        float left = leftEdge(), right = frameRight + wideMargin();
        drawLine(left, 0, right, 0, edge);
        drawLine(left, frameBottom, right, frameBottom, edge);
        drawLine(left, 0, left, frameBottom, edge);
        drawLine(right, 0, right, frameBottom, edge);
        toLeftSide();
        drawRect(weaponBoxLeft, weaponBoxTop, weaponBoxRight, weaponBoxBottom, weaponBoxGrey, weaponBoxGrey,
                 weaponBoxGrey, weaponBoxAlpha);
        drawText(weaponNames[row], shortNameLeft, shortNameTop, shortNameWidth, shortNameHeight, colourWhite);
        toMiddle();
    }
}

// The scopes: the sniper's lines cross the whole picture, the rifle's
// reach scopeReach from the centre, leaving scopeGap free; each line has a
// see-through band a unit either side.
constexpr float scopeGap = 4, scopeReach = 50;
// The crosshairs: style 0 is four red strokes from crossGap to crossReach
// and two glyphs that move out by the spread; style 1 a bar crossBar under
// the centre, brackets that open by the spread and fade, and two ticks.
constexpr float crossGap = 3, crossReach = 14;
constexpr float crossGlyphLeft = 15, crossGlyphRight = 16, crossGlyphTop = 15;
constexpr float crossBar = 4, crossBarRight = 5;
constexpr uint8_t crossLeftGlyph = 0xBD, crossRightGlyph = 0xBE;
constexpr float crossTickNear = 15, crossTickFar = 20;
// The brackets fade by bracketFade of alpha for each unit of spread.
constexpr int bracketFade = 7;

void drawCrosshair(const Human& h) {
    if (firstPersonView != 1) return;
    const WeaponSpec& w = weaponTable[weaponInHand(h)];
    if (w.scope == 2) {
        if (!zoomOn) return;
        drawLine(0, centreY, screenWidth, centreY, scopeColour);
        drawLine(centreX, 0, centreX, screenHeight, scopeColour);
        drawRect(0, centreY - 1, screenWidth, centreY + 2, 0, 0, 0, bandAlpha);
        drawRect(centreX - 1, 0, centreX + 2, screenHeight, 0, 0, 0, bandAlpha);
        return;
    }
    if (w.scope == 1 && zoomOn) {
        drawLine(centreX - scopeGap, centreY, centreX - scopeReach, centreY, scopeColour);
        drawLine(centreX, centreY - scopeGap, centreX, centreY - scopeReach, scopeColour);
        drawLine(centreX + scopeGap, centreY, centreX + scopeReach, centreY, scopeColour);
        drawLine(centreX, centreY + scopeGap, centreX, centreY + scopeReach, scopeColour);
        drawRect(centreX - scopeReach, centreY - 1, centreX + scopeReach, centreY + 2, 0, 0, 0, bandAlpha);
        drawRect(centreX - 1, centreY - scopeReach, centreX + 2, centreY + scopeReach, 0, 0, 0, bandAlpha);
        return;
    }
    if (w.magazineSize <= 0) return;
    int s = crosshairSpread(h.moveSpread, w.spreadMin, h.recoilSpread);
    int style = configImage[CfgCrosshair];
    if (style == 0) {
        drawGlyph(crossLeftGlyph, centreX - crossGlyphLeft - s, centreY - crossGlyphTop, glyphSize, glyphSize,
                  crossGlyphColour);
        drawGlyph(crossRightGlyph, centreX - crossGlyphRight + s, centreY - crossGlyphTop, glyphSize, glyphSize,
                  crossGlyphColour);
        drawLine(centreX - crossGap, centreY, centreX - crossReach, centreY, crossColour);
        drawLine(centreX, centreY - crossGap, centreX, centreY - crossReach, crossColour);
        drawLine(centreX + crossGap, centreY, centreX + crossReach, centreY, crossColour);
        drawLine(centreX, centreY + crossGap, centreX, centreY + crossReach, crossColour);
    } else if (style == 1) {
        drawLine(centreX - crossBar, centreY + crossBar, centreX + crossBarRight, centreY + crossBar, crossColour);
        drawLine(centreX, centreY, centreX, centreY + crossBar, crossStemColour);
        if (bracketFade * s < opaqueAlpha) {
            int half = s / 2;
            uint32_t c = argb(opaqueAlpha - bracketFade * s, 255, 0, 0);
            drawLine(centreX - crossBar - s, centreY - crossBar - half, centreX - crossBar - s,
                     centreY + crossBar + half, c);
            drawLine(centreX + crossBar + s, centreY - crossBar - half, centreX + crossBar + s,
                     centreY + crossBar + half, c);
        }
        drawLine(centreX + crossTickNear, centreY + crossTickNear, centreX + crossTickFar, centreY + crossTickFar,
                 crossTickColour);
        drawLine(centreX - crossTickNear, centreY + crossTickNear, centreX - crossTickFar, centreY + crossTickFar,
                 crossTickColour);
    }
}

// The weapons drawn over the full HUD's panel, seen through their own
// 60-degree camera from the origin: the other hand's to the right, still
// and at half size, the one in hand turning once in weaponTurnTicks.
constexpr float weaponViewAngle = 1.0471973f;  // 60 degrees
constexpr float weaponViewAspect = 1.3333334f;
constexpr float weaponViewNear = 0.1f, weaponViewFar = 10.0f;
constexpr Vec3 otherWeaponAt = {1.5f, -1.3f, 2.5f};
constexpr Vec3 handWeaponAt = {1.1f, -1.2f, 2.5f};
constexpr float otherWeaponScale = 0.005f, handWeaponScale = 0.01f;
constexpr int weaponTurnTicks = 180;

void drawWeaponPictures(const Human& h) {
    // A wider picture sees more to the sides at the same upright angle: the
    // weapons move out by as much, so that they keep to the right edge.
    float aspect = screenUnitsWide() / screenHeight;
    float out = tanf(weaponViewAngle / 2) * otherWeaponAt.z * (aspect - weaponViewAspect);
    setViewMatrix(lookAtMatrix(Vec3{-out, 0, 0}, Vec3{-out, 0, 1}, Vec3{0, 1, 0}));
    setProjectionMatrix(perspectiveMatrix(weaponViewAngle, aspect, weaponViewNear, weaponViewFar));
    int other = 1 - handSlot(h);
    int otherRow = validWeapon(h.weapon[other]) ? h.weapon[other] : 0;
    // Each picture is drawn over a cleared depth buffer; with no weapon to
    // draw, its clear would change nothing that shows.
    if (otherRow != 0) {
        clearDepth();
        const WeaponSpec& w = weaponTable[otherRow];
        setTexture(w.weaponTexture);
        setWorldMatrix(worldMatrix(otherWeaponAt.x, otherWeaponAt.y, otherWeaponAt.z, 0, kPi / 2, 0,
                                   w.weaponScale * otherWeaponScale));
        drawModel(w.weaponMesh);
    }
    int row = weaponInHand(h);
    if (row != 0) {
        clearDepth();
        const WeaponSpec& w = weaponTable[row];
        setTexture(w.weaponTexture);
        float yaw = (float)(frameCount % weaponTurnTicks) * 2.0f * kPi / (float)weaponTurnTicks;
        setWorldMatrix(worldMatrix(handWeaponAt.x, handWeaponAt.y, handWeaponAt.z, 0, yaw, 0,
                                   w.weaponScale * handWeaponScale));
        drawModel(w.weaponMesh);
    }
    beginScreenSpace();
}

// A label across the whole width in its team's colour over a shadow: the
// host's of the human it watches, a player's of the one he looks at, whom
// he must see within labelRange; of several, the one with the lowest
// labelAngleWeight x degrees off the view + distance, below labelScoreLimit.
constexpr float labelCharacterWidth = 14, labelHeight = 16;
constexpr float watchedLabelTop = 250;
constexpr float sightedLabelTop = 330;
constexpr float labelRange = 14.0f;
constexpr float labelAngleWeight = 0.5f;
constexpr float labelScoreLimit = 16.0f;

void drawWideLabel(const char* label, float top, uint32_t colour) {
    drawTextCentred(label, shadowOffset, screenWidth + shadowOffset, top + shadowOffset, labelCharacterWidth,
                    labelHeight, shadowColour);
    drawTextCentred(label, 0, screenWidth, top, labelCharacterWidth, labelHeight, colour);
}

void drawTargetLabel() {
    char label[64];
    if (netRole == RoleHost) {
        if (!validHumanSlot(localSlot)) return;
        const Human& h = humans[localSlot];
        if (h.controller == -1) return;
        snprintf(label, sizeof label, "%s %d", sessionName(h.controller), h.health);
        drawWideLabel(label, watchedLabelTop, teamColour(h.team));
        return;
    }
    Vec3 eye = {cameraX, cameraY, cameraZ};
    Vec3 view = turnByPitchYaw(Vec3{0, 0, 1}, cameraPitch, cameraYaw);
    float best = labelScoreLimit;
    int target = -1;
    for (int i = 0; i < humanCount; i++) {
        const Human& o = humans[i];
        if (i == localSlot || i == watchedSlot || !humanAlive(o)) continue;
        Vec3 head = {o.x, o.y + eyeHeight, o.z};
        Vec3 to = sub3(head, eye);
        float distance = length3(to);
        if (distance > labelRange) continue;
        normalize3(to);
        float alpha = angleBetween(view, to) * 180.0f / kPi;
        float score = alpha * labelAngleWeight + distance;
        if (score >= best || segmentBlocked(eye, head)) continue;
        best = score;
        target = i;
    }
    if (target < 0 || humans[target].controller == -1) return;
    const Human& t = humans[target];
    const char* side;
    if (replayMode == ReplayPlayback) {
        side = t.team == 0 ? "RED" : t.team == 1 ? "BLUE" : "UNKNOWN";
    } else {
        bool friendly = validHumanSlot(localSlot) && t.team == humans[localSlot].team;
        side = friendly ? "FRIENDLY" : "ENEMY";
    }
    snprintf(label, sizeof label, "%s:%s", sessionName(t.controller), side);
    drawWideLabel(label, sightedLabelTop, teamColour(t.team));
}

// A player out of the match is told whom he watches, or that his camera
// flies free, and which keys change it; a playback says it on its own line.
constexpr float watchLineTop = 352;

void drawWatchLine() {
    if (netRole != RoleClient || replayMode == ReplayPlayback || !humanIsGone(localSlot)) return;
    char line[96];
    uint32_t colour = colourWhite;
    if (validHumanSlot(watchedSlot)) {
        const Human& w = humans[watchedSlot];
        snprintf(line, sizeof line, "WATCHING %s  fire: next  jump: free camera", watchedName(watchedSlot));
        colour = teamColour(w.team);
    } else {
        snprintf(line, sizeof line, "FREE CAMERA  jump: watch a team-mate");
    }
    drawWideLabel(line, watchLineTop, colour);
}

// The clock at the top centre; the tick rate at the top right.
constexpr float clockTop = 5, clockCharacterWidth = 14, clockHeight = 18;
constexpr float topRightEdge = 635;

// "TIME" and the whole seconds left, at the top of the picture.
void drawMatchClock(int32_t ticks) {
    char line[32];
    snprintf(line, sizeof line, "TIME %d", ticks * tickMs / 1000);
    drawTextCentred(line, shadowOffset, screenWidth + shadowOffset, clockTop + shadowOffset, clockCharacterWidth,
                    clockHeight, shadowColour);
    drawTextCentred(line, 0, screenWidth, clockTop, clockCharacterWidth, clockHeight, clockColour);
}

// The host's lines under F9, right-aligned at topRightEdge: the players
// with each slot's queue, then the suspicion of slots 0-5 and 6-11, then
// their pace balance.
constexpr int hostLineSlots = 12;
constexpr int hostLineSlotsPerRow = 6;
constexpr float hostLineTops[4] = {30, 60, 90, 120};
constexpr float hostLineCharacterWidth = 12, hostLineHeight = 16;

void drawHostLines() {
    char line[160];
    drawMatchClock(remainingTicks);
    if (!keyDown(VK_F9)) return;
    toRightSide();
    int n = snprintf(line, sizeof line, "[%d]", connectedPlayers.load());
    for (int c = 0; c < hostLineSlots; c++) n += snprintf(line + n, sizeof line - n, " %d", outgoingCount(c));
    for (int r = 0; r < 4; r++) {
        if (r > 0) {
            int first = r == 2 ? hostLineSlotsPerRow : 0;
            n = 0;
            for (int c = first; c < first + hostLineSlotsPerRow; c++) {
                float v = r == 3 ? hostConnections[c].paceBalance : hostConnections[c].suspicion;
                n += snprintf(line + n, sizeof line - n, c == first ? "%.1f" : " %.1f", v);
            }
        }
        drawTextRight(line, topRightEdge + shadowOffset, hostLineTops[r] + shadowOffset, hostLineCharacterWidth,
                      hostLineHeight, shadowColour);
        drawTextRight(line, topRightEdge, hostLineTops[r], hostLineCharacterWidth, hostLineHeight, clockColour);
    }
    toMiddle();
}

// What lies over the scene in a match: the night's tint, the black bands
// of a camera against a wall (each side's band reaches past the centre, by
// guardOverlapX or guardOverlapY), the reload banner, the red flash of a hit.
constexpr int nightBlue = 20, nightAlpha = 60;
constexpr float guardOverlapX = 15, guardOverlapY = 10;
constexpr float bannerTop = 300, bannerSize = 32, bannerShadowOffset = 3;
constexpr int hitFlashAlpha = 200;

void drawPlaying() {
    static Human nobody;
    const Human& h = validHumanSlot(localSlot) ? humans[localSlot] : nobody;
    bool guarded = netRole == RoleClient && h.state != Empty && h.state != Dead;
    uint8_t sides = guarded ? wallGuardSides(cameraX, cameraY, cameraZ, cameraYaw, cameraPitch) : 0;
    // The opaque guard bands of two opposite sides overlap and cover the whole
    // picture: the scene, the tint and the scope under them would not show.
    bool covered = (sides & (GuardUp | GuardDown)) == (GuardUp | GuardDown) ||
                   (sides & (GuardLeft | GuardRight)) == (GuardLeft | GuardRight);
    if (covered) {
        beginScreenSpace();
    } else {
        drawScene();
        if (validMission(currentMission) && missionTable[currentMission].nightTint[0] == '1')
            coverPicture(0, 0, nightBlue, nightAlpha);
        if (zoomOn == 1 && firstPersonView == 1) {
            // The scope's round picture keeps its shape; black beside it.
            drawPicture(0, 0, screenWidth, screenHeight, opaqueAlpha, scopePictureSlot);
            if (wideMargin() > 0) {
                drawRect(leftEdge(), 0, 0, screenHeight, 0, 0, 0, opaqueAlpha);
                drawRect(screenWidth, 0, rightEdge(), screenHeight, 0, 0, 0, opaqueAlpha);
            }
        }
    }
    if (guarded) {
        float left = leftEdge(), right = rightEdge();
        if (sides & GuardUp) drawRect(left, 0, right, centreY + guardOverlapY, 0, 0, 0, opaqueAlpha);
        if (sides & GuardDown) drawRect(left, centreY - guardOverlapY, right, screenHeight, 0, 0, 0, opaqueAlpha);
        if (sides & GuardLeft) drawRect(left, 0, centreX + guardOverlapX, screenHeight, 0, 0, 0, opaqueAlpha);
        if (sides & GuardRight) drawRect(centreX - guardOverlapX, 0, right, screenHeight, 0, 0, 0, opaqueAlpha);
    }
    // One who watches sees the watched player's panel, banner and crosshair.
    const Human& shown = validHumanSlot(watchedSlot) ? humans[watchedSlot] : h;
    // One who has no human in the match has no panel of his own.
    if (shown.state != Empty) drawStatusPanel(shown);
    const char* banner = shown.state == Reloading ? "RELOADING" : shown.state == Changing ? "CHANGING" : nullptr;
    if (banner) {
        drawTextCentred(banner, 0, screenWidth + 2 * bannerShadowOffset, bannerTop + bannerShadowOffset, bannerSize,
                        bannerSize, shadowColour);
        drawTextCentred(banner, 0, screenWidth, bannerTop, bannerSize, bannerSize, colourWhite);
    }
    char rate[32];
    snprintf(rate, sizeof rate, "%.1f%%", tickRateRatio * 100.0f);
    toRightSide();
    drawTextRight(rate, topRightEdge, clockTop, clockCharacterWidth, clockHeight, tickRateColour);
    toMiddle();
    drawCrosshair(shown);
    if (hudMode == 0) drawWeaponPictures(shown);
    if (hitFlashOn) coverPicture(255, 0, 0, hitFlashAlpha);
    drawTargetLabel();
    drawWatchLine();
    if (stateCounter < opaqueAlpha) coverPicture(0, 0, 0, opaqueAlpha - stateCounter);
    toLeftSide();
    if (netRole == RoleHost) {
        drawMessageLog(logLeft, matchLogTop);
        toMiddle();
        drawHostLines();
    } else {
        if (keyDown(VK_F1))
            drawMessageLog(logLeft, matchLogTop);
        else
            drawRecentMessages(logLeft, matchLogTop, matchRecentLines);
        toMiddle();
        // The players' clock, as the host told it; none until it has.
        if (shownRemainingTicks >= 0) drawMatchClock(shownRemainingTicks);
    }
    if (keyDown(VK_F12)) drawScoreboard(scoreListLeft, scoreListTop);
    drawBrightness();
}

// The score list: a dark box, a header, a row of scoreRowStep for each
// player slot, and the slot number of each active entry at the right.
constexpr float scoreBoxWidth = 546, scoreBoxHeight = 280;
constexpr int scoreBoxAlpha = 160;
constexpr float scoreRowStep = 20;
constexpr float scoreCharacterWidth = 14, scoreRowHeight = 18;
constexpr float scoreIndexLeft = 522, scoreIndexWidth = 12;

// The playback line: a band at the bottom with where the playback is.
constexpr float playbackBandTop = 452;
constexpr int playbackBandAlpha = 120;
constexpr float playbackTextTop = 457, playbackCharacterWidth = 12, playbackHeight = 16;

}  // namespace

bool hitFlashOn = false;

void advanceScreenFades() {
    if (gameState == Playing && stateCounter < opaqueAlpha) stateCounter += fadeStep;
    if (gameState == MissionSelect && savedScroll < opaqueAlpha) savedScroll += fadeStep;
}

void latchHitFlash() {
    hitFlashOn = false;
    if (gameState != Playing || !validHumanSlot(localSlot)) return;
    Human& h = humans[localSlot];
    if (h.hitDirection == noHitDirection || h.health <= 0) return;
    hitFlashOn = true;
    h.hitDirection = noHitDirection;
}

void drawMessageLog(float x, float y) {
    LogRow rows[logRowCount];
    layoutMessageLog(logWritePos, y, rows);
    for (const LogRow& r : rows) drawLogEntry(logLines[r.entry], x, r.y);
    drawChatRow(x, y + logRowCount * logRowHeight);
}

void drawRecentMessages(float x, float y, int n) {
    LogRow rows[logRowCount];
    float chatY = 0;
    int count = layoutRecentMessages(logWritePos, y, n, rows, &chatY);
    for (int k = 0; k < count; k++) drawLogEntry(logLines[rows[k].entry], x, rows[k].y);
    drawChatRow(x, chatY);
}

void drawScoreboard(float x, float y) {
    drawRect(x, y, x + scoreBoxWidth, y + scoreBoxHeight, 0, 0, 0, scoreBoxAlpha);
    drawText("  S   K   D PING NAME", x, y, scoreCharacterWidth, scoreRowHeight, scoreHeaderColour);
    int count = maxPlayers.load() < sessionCount ? maxPlayers.load() : sessionCount;
    for (int i = 0; i < count; i++) {
        const SessionEntry& e = sessionTable[i];
        char line[64];
        snprintf(line, sizeof line, "%3d %3d %3d %4d %s", e.score, e.kills, e.deaths, e.ping, sessionName(i));
        float rowY = y + (i + 1) * scoreRowStep;
        drawText(line, x, rowY, scoreCharacterWidth, scoreRowHeight, e.listColour);
        if (e.active) {
            char index[8];
            snprintf(index, sizeof index, "%d", i);
            drawText(index, x + scoreIndexLeft, rowY, scoreIndexWidth, scoreRowHeight, scoreIndexColour);
        }
    }
}

namespace {

// Where a playback is, how long the recording lasts, at what speed and
// whom the viewer follows; once it ended, what he can do then.
void drawPlaybackLine() {
    if (!playbackRun) return;
    const ReplayState& r = replayState;
    char line[128];
    if (playbackEnded()) {
        snprintf(line, sizeof line, "REPLAY END  Enter: play again  F4: replays");
    } else {
        uint32_t at = playbackPositionMs() / 1000, length = r.lengthMs / 1000;
        if (at > length) at = length;
        char speed[16];
        if (r.speedQuarters >= 4)
            snprintf(speed, sizeof speed, "%dx", (int)(r.speedQuarters / 4));
        else
            snprintf(speed, sizeof speed, "1/%dx", (int)(4 / (r.speedQuarters > 0 ? r.speedQuarters : 1)));
        char follow[48];
        if (validHumanSlot(watchedSlot))
            snprintf(follow, sizeof follow, "FOLLOWING %s", watchedName(watchedSlot));
        else
            snprintf(follow, sizeof follow, "FREE CAMERA");
        snprintf(line, sizeof line, "REPLAY %u:%02u / %u:%02u  %s%s  %s", at / 60, at % 60, length / 60,
                 length % 60, speed, r.paused ? "  PAUSED" : "", follow);
    }
    // A long line is drawn narrower, so that it still fits across.
    float width = playbackCharacterWidth;
    int glyphs = utf8GlyphCount(line);
    if (glyphs > 0 && width * (float)glyphs > screenWidth - 2 * logLeft) width = (screenWidth - 2 * logLeft) / (float)glyphs;
    drawRect(leftEdge(), playbackBandTop, rightEdge(), screenHeight, 0, 0, 0, playbackBandAlpha);
    drawTextCentred(line, shadowOffset, screenWidth + shadowOffset, playbackTextTop + shadowOffset, width,
                    playbackHeight, shadowColour);
    drawTextCentred(line, 0, screenWidth, playbackTextTop, width, playbackHeight, playbackColour);
}

// The list of kept replays over the picture: a dark box, its title, and
// the rows around the chosen one, which is drawn in the playback's colour.
constexpr float pickerLeft = 40, pickerTop = 50, pickerRight = 600, pickerBottom = 440;
constexpr int pickerAlpha = 210;
constexpr float pickerRowTop = 80, pickerRowStep = 17, pickerCharacterWidth = 10, pickerRowHeight = 16;
constexpr int pickerVisibleRows = 21;

void drawReplayPicker() {
    const ReplayPicker& p = replayPicker;
    if (!playbackRun || !p.open) return;
    drawRect(pickerLeft, pickerTop, pickerRight, pickerBottom, 0, 0, 0, pickerAlpha);
    drawText("KEPT REPLAYS  Up/Down, Enter: play, Esc: close", pickerLeft + 10, pickerTop + 8, pickerCharacterWidth,
             pickerRowHeight, scoreHeaderColour);
    if (p.count == 0) {
        drawText("none in replays/", pickerLeft + 10, pickerRowTop, pickerCharacterWidth, pickerRowHeight, colourWhite);
        return;
    }
    int first = p.chosen - pickerVisibleRows / 2;
    if (first > p.count - pickerVisibleRows) first = p.count - pickerVisibleRows;
    if (first < 0) first = 0;
    for (int k = 0; k < pickerVisibleRows && first + k < p.count; k++) {
        int row = first + k;
        drawText(p.names[row], pickerLeft + 10, pickerRowTop + pickerRowStep * (float)k, pickerCharacterWidth,
                 pickerRowHeight, row == p.chosen ? playbackColour : colourWhite);
    }
}

}  // namespace

namespace {
void drawNothing() {}
constexpr ScreenHooks drawingNothing = {.drawOverScreens = drawNothing};
}  // namespace

const ScreenHooks noScreenHooks = drawingNothing;
ScreenHooks screenHooks = drawingNothing;

void drawScreen() {
    if (gameState == Waiting) {
        beginScreenSpace();
        drawMessageLog(waitingLogCorner, waitingLogCorner);
    } else if (gameState == MissionSelect) {
        drawMissionSelect();
    } else if (gameState == Playing) {
        drawPlaying();
    }
    drawPlaybackLine();
    drawReplayPicker();
    screenHooks.drawOverScreens();
}
