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
#include "sim/cameras.h"
#include "sim/human.h"
#include "world/collision.h"
#include "world/mission_table.h"
#include "world/weapon_table.h"

namespace {

constexpr uint32_t shadowColour = 0x78000000u;

uint32_t argb(int a, int r, int g, int b) {
    return ((uint32_t)a << 24) | ((uint32_t)r << 16) | ((uint32_t)g << 8) | (uint32_t)b;
}

void drawLogEntry(const LogEntry& e, float x, float y) {
    int length = utf8GlyphCount(e.text);
    if (e.length <= 0 || length == 0) return;
    float w = logGlyphWidth(x, length);
    drawText(e.text, x + 1, y + 1, w, 18, 0x8C000000u);
    drawText(e.text, x, y, w, 18, e.colour);
}

void drawChatRow(float x, float y) {
    if (!chatOpen) return;
    char line[chatTextMax + 2];
    snprintf(line, sizeof line, ">%.*s", chatTextMax, chatText);
    float w = logGlyphWidth(x, utf8GlyphCount(line));
    drawText(line, x + 1, y + 1, w, 18, 0x8C000000u);
    drawText(line, x, y, w, 18, 0xFFC8DCFFu);
}

void drawBrightness() {
    int a = (configImage[CfgBrightness] * 5) % 256;
    if (configImage[CfgBrightness] != 0) drawRect(0, 0, 640, 480, 255, 255, 255, a);
}

const char* sessionName(int32_t controller) {
    if (controller < 0 || controller >= sessionCount) return "";
    static char name[sizeof(SessionEntry::name)];
    memcpy(name, sessionTable[controller].name, sizeof name);
    name[sizeof name - 1] = 0;
    return name;
}

void drawMissionSelect() {
    beginScreenSpace();
    drawPicture(0, -20, 640, 480, 25, 31);
    bool host = netRole == RoleHost;
    if (host) {
        for (int i = 0; i < 6; i++) {
            int mission = stateCounter + i;
            if (!validMission(mission)) continue;
            const char* name = missionTable[mission].shortName;
            drawText(name, 281, 251 + 30.0f * i, 20, 25, 0x82000000u);
            uint32_t colour = mission == currentMission ? argb(255, 255, 140, 140) : argb(255, 140, 140, 255);
            drawText(name, 280, 250 + 30.0f * i, 20, 25, colour);
        }
        bool pressed = keyDown(VK_LBUTTON);
        if (stateCounter != 0) {
            float d = pressed && currentMission == -2 ? 0.0f : 2.0f;
            drawText("<  UP  >", 281, 221, 25, 25, 0x82000000u);
            drawText("<  UP  >", 281 - d, 221 - d, 25, 25, argb(255, currentMission == -2 ? 100 : 255, 255, 255));
        }
        if (stateCounter < lastMenuScroll()) {
            float d = pressed && currentMission == -3 ? 0.0f : 2.0f;
            drawText("< DOWN >", 281, 431, 25, 25, 0x82000000u);
            drawText("< DOWN >", 281 - d, 431 - d, 25, 25, argb(255, currentMission == -3 ? 100 : 255, 255, 255));
        }
        drawRecentMessages(5, 100, 6);
    } else {
        drawMessageLog(5, 100);
    }
    if (keyDown(VK_F12)) drawScoreboard(47, 100);
    drawTextRight("1.8", 637, 66, 20, 20, 0x82000000u);
    drawTextRight("1.8", 635, 64, 20, 20, colourWhite);
    drawText("VAVIZIrora", 447, 22, 18, 28, 0x9680003Cu);
    drawText("VAVIZIrora", 445, 20, 18, 28, 0xFFFF0078u);
    float x = (float)cursorX, y = (float)cursorY;
    drawLine(0, y, 640, y, 0xC8FF0000u);
    drawLine(x, 0, x, 480, 0xC8FF0000u);
    drawRect(x - 1, 0, x + 2, 480, 255, 0, 0, 60);
    drawRect(0, y - 1, 640, y + 2, 255, 0, 0, 60);
    drawPicture(20, 10, 440, 90, 255, 31);
    if (savedScroll < 255) {
        drawRect(0, 0, 640, 480, 0, 0, 0, 255 - savedScroll);
        savedScroll += 4;
    }
    drawBrightness();
}

void drawGlyphRow(float x, float y, const uint8_t* bytes, int count) {
    for (int i = 0; i < count; i++) drawGlyph(bytes[i], x + 32.0f * i, y, 32, 32, 0x96FFFFFFu);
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
        drawGlyphRow(15, 375, r0, 8);
        drawGlyphRow(15, 407, r1, 8);
        drawGlyphRow(15, 425, r2, 9);
        drawGlyphRow(15, 457, r3, 9);
        drawGlyphRow(385, 382, r4, 8);
        drawGlyphRow(385, 414, r5, 8);
        drawGlyphRow(385, 446, r6, 8);
        int slot = handSlot(h);
        char ammo[32];
        snprintf(ammo, sizeof ammo, "\xBB%d \xBA%d", h.magazine[slot], h.reserve[slot]);
        drawAtlasText(ammo, 23, 385, 24, 24, colourWhite);
        drawText("STATE", 23, 435, 18, 24, health);
        drawTextCentred(healthWord(h.health, h.state == Dead || h.state == Dying), 120, 270, 435, 18, 24, health);
        drawText(weaponNames[row], 394, 386, 16, 20, colourWhite);
    } else if (hudMode == 1) {
        uint32_t edge = (health & 0x00FFFFFFu) | 0xA0000000u;
        drawLine(0, 0, 639, 0, edge);
        drawLine(0, 479, 639, 479, edge);
        drawLine(0, 0, 0, 479, edge);
        drawLine(639, 0, 639, 479, edge);
        drawRect(8, 448, 228, 474, 10, 10, 10, 60);
        drawText(weaponNames[row], 10, 450, 18, 22, colourWhite);
    }
}

void drawCrosshair(const Human& h) {
    if (firstPersonView != 1) return;
    const WeaponSpec& w = weaponTable[weaponInHand(h)];
    if (w.scope == 2) {
        if (!zoomOn) return;
        drawLine(0, 240, 640, 240, 0xFF000000u);
        drawLine(320, 0, 320, 480, 0xFF000000u);
        drawRect(0, 239, 640, 242, 0, 0, 0, 60);
        drawRect(319, 0, 322, 480, 0, 0, 0, 60);
        return;
    }
    if (w.scope == 1 && zoomOn) {
        drawLine(316, 240, 270, 240, 0xFF000000u);
        drawLine(320, 236, 320, 190, 0xFF000000u);
        drawLine(324, 240, 370, 240, 0xFF000000u);
        drawLine(320, 244, 320, 290, 0xFF000000u);
        drawRect(270, 239, 370, 242, 0, 0, 0, 60);
        drawRect(319, 190, 322, 290, 0, 0, 0, 60);
        return;
    }
    if (w.magazineSize <= 0) return;
    int s = crosshairSpread(h.moveSpread, w.spreadMin, h.recoilSpread);
    int style = configImage[CfgCrosshair];
    if (style == 0) {
        drawGlyph(0xBD, 305.0f - s, 225, 32, 32, 0x50FFFFFFu);
        drawGlyph(0xBE, 304.0f + s, 225, 32, 32, 0x50FFFFFFu);
        drawLine(317, 240, 306, 240, 0xFFFF0000u);
        drawLine(320, 237, 320, 226, 0xFFFF0000u);
        drawLine(323, 240, 334, 240, 0xFFFF0000u);
        drawLine(320, 243, 320, 254, 0xFFFF0000u);
    } else if (style == 1) {
        drawLine(316, 244, 325, 244, 0xFFFF0000u);
        drawLine(320, 240, 320, 244, 0x8CFF0000u);
        if (7 * s < 255) {
            int half = s / 2;
            uint32_t c = argb(255 - 7 * s, 255, 0, 0);
            drawLine(316.0f - s, 236.0f - half, 316.0f - s, 244.0f + half, c);
            drawLine(324.0f + s, 236.0f - half, 324.0f + s, 244.0f + half, c);
        }
        drawLine(335, 255, 340, 260, 0xB4FF0000u);
        drawLine(305, 255, 300, 260, 0xB4FF0000u);
    }
}

void drawWeaponPictures(const Human& h) {
    setViewMatrix(lookAtMatrix(Vec3{0, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 1, 0}));
    setProjectionMatrix(perspectiveMatrix(1.0471973f, 1.3333334f, 0.1f, 10.0f));
    int other = 1 - handSlot(h);
    int otherRow = validWeapon(h.weapon[other]) ? h.weapon[other] : 0;
    // Each picture is drawn over a cleared depth buffer; with no weapon to
    // draw, its clear would change nothing that shows.
    if (otherRow != 0) {
        clearDepth();
        const WeaponSpec& w = weaponTable[otherRow];
        setTexture(w.weaponTexture);
        setWorldMatrix(worldMatrix(1.5f, -1.3f, 2.5f, 0, kPi / 2, 0, w.weaponScale * 0.005f));
        drawModel(w.weaponMesh);
    }
    int row = weaponInHand(h);
    if (row != 0) {
        clearDepth();
        const WeaponSpec& w = weaponTable[row];
        setTexture(w.weaponTexture);
        float yaw = (float)(frameCount % 180) * 2.0f * kPi / 180.0f;
        setWorldMatrix(worldMatrix(1.1f, -1.2f, 2.5f, 0, yaw, 0, w.weaponScale * 0.01f));
        drawModel(w.weaponMesh);
    }
    beginScreenSpace();
}

void drawTargetLabel() {
    char label[64];
    if (netRole == RoleHost) {
        if (!validHumanSlot(localSlot)) return;
        const Human& h = humans[localSlot];
        if (h.controller == -1) return;
        snprintf(label, sizeof label, "%s %d", sessionName(h.controller), h.health);
        drawTextCentred(label, 1, 641, 251, 14, 16, shadowColour);
        drawTextCentred(label, 0, 640, 250, 14, 16, teamColour(h.team));
        return;
    }
    Vec3 eye = {cameraX, cameraY, cameraZ};
    Vec3 view = turnByPitchYaw(Vec3{0, 0, 1}, cameraPitch, cameraYaw);
    float best = 16.0f;
    int target = -1;
    for (int i = 0; i < humanCount; i++) {
        const Human& o = humans[i];
        if (i == localSlot || !humanAlive(o)) continue;
        Vec3 head = {o.x, o.y + eyeHeight, o.z};
        Vec3 to = sub3(head, eye);
        float distance = length3(to);
        if (distance > 14.0f) continue;
        normalize3(to);
        float alpha = angleBetween(view, to) * 180.0f / kPi;
        float score = alpha * 0.5f + distance;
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
    drawTextCentred(label, 1, 641, 331, 14, 16, shadowColour);
    drawTextCentred(label, 0, 640, 330, 14, 16, teamColour(t.team));
}

// "TIME" and the whole seconds left, at the top of the picture.
void drawMatchClock(int32_t ticks) {
    char line[32];
    snprintf(line, sizeof line, "TIME %d", ticks * 30 / 1000);
    drawTextCentred(line, 1, 641, 6, 14, 18, shadowColour);
    drawTextCentred(line, 0, 640, 5, 14, 18, 0xC8FFFFFFu);
}

void drawHostLines() {
    char line[160];
    drawMatchClock(remainingTicks);
    if (!keyDown(VK_F9)) return;
    int n = snprintf(line, sizeof line, "[%d]", connectedPlayers.load());
    for (int c = 0; c < 12; c++) n += snprintf(line + n, sizeof line - n, " %d", outgoingCount(c));
    float ys[4] = {30, 60, 90, 120};
    for (int r = 0; r < 4; r++) {
        if (r > 0) {
            int first = r == 2 ? 6 : 0;
            n = 0;
            for (int c = first; c < first + 6; c++) {
                float v = r == 3 ? hostConnections[c].paceBalance : hostConnections[c].suspicion;
                n += snprintf(line + n, sizeof line - n, c == first ? "%.1f" : " %.1f", v);
            }
        }
        drawTextRight(line, 636, ys[r] + 1, 12, 16, shadowColour);
        drawTextRight(line, 635, ys[r], 12, 16, 0xC8FFFFFFu);
    }
}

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
            drawRect(0, 0, 640, 480, 0, 0, 20, 60);
        if (zoomOn == 1 && firstPersonView == 1) drawPicture(0, 0, 640, 480, 255, 10);
    }
    if (guarded) {
        if (sides & GuardUp) drawRect(0, 0, 640, 250, 0, 0, 0, 255);
        if (sides & GuardDown) drawRect(0, 230, 640, 480, 0, 0, 0, 255);
        if (sides & GuardLeft) drawRect(0, 0, 335, 480, 0, 0, 0, 255);
        if (sides & GuardRight) drawRect(305, 0, 640, 480, 0, 0, 0, 255);
    }
    drawStatusPanel(h);
    const char* banner = h.state == Reloading ? "RELOADING" : h.state == Changing ? "CHANGING" : nullptr;
    if (banner) {
        drawTextCentred(banner, 0, 646, 303, 32, 32, shadowColour);
        drawTextCentred(banner, 0, 640, 300, 32, 32, colourWhite);
    }
    char rate[32];
    snprintf(rate, sizeof rate, "%.1f%%", tickRateRatio * 100.0f);
    drawTextRight(rate, 635, 5, 14, 18, 0xC8FF00FFu);
    drawCrosshair(h);
    if (hudMode == 0) drawWeaponPictures(h);
    if (validHumanSlot(localSlot) && humans[localSlot].hitDirection != -180 && humans[localSlot].health > 0) {
        drawRect(0, 0, 640, 480, 255, 0, 0, 200);
        humans[localSlot].hitDirection = -180;
    }
    drawTargetLabel();
    if (stateCounter < 255) {
        drawRect(0, 0, 640, 480, 0, 0, 0, 255 - stateCounter);
        stateCounter += 4;
    }
    if (netRole == RoleHost) {
        drawMessageLog(5, 5);
        drawHostLines();
    } else {
        if (keyDown(VK_F1))
            drawMessageLog(5, 5);
        else
            drawRecentMessages(5, 5, 4);
        // The players' clock, as the host told it; none until it has.
        if (shownRemainingTicks >= 0) drawMatchClock(shownRemainingTicks);
    }
    if (keyDown(VK_F12)) drawScoreboard(47, 100);
    drawBrightness();
}

}  // namespace

void drawMessageLog(float x, float y) {
    LogRow rows[10];
    layoutMessageLog(logWritePos, y, rows);
    for (const LogRow& r : rows) drawLogEntry(logLines[r.entry], x, r.y);
    drawChatRow(x, y + 180);
}

void drawRecentMessages(float x, float y, int n) {
    LogRow rows[10];
    float chatY = 0;
    int count = layoutRecentMessages(logWritePos, y, n, rows, &chatY);
    for (int k = 0; k < count; k++) drawLogEntry(logLines[rows[k].entry], x, rows[k].y);
    drawChatRow(x, chatY);
}

void drawScoreboard(float x, float y) {
    drawRect(x, y, x + 546, y + 280, 0, 0, 0, 160);
    drawText("  S   K   D PING NAME", x, y, 14, 18, 0xFF64FF64u);
    int count = maxPlayers.load() < sessionCount ? maxPlayers.load() : sessionCount;
    for (int i = 0; i < count; i++) {
        const SessionEntry& e = sessionTable[i];
        char line[64];
        snprintf(line, sizeof line, "%3d %3d %3d %4d %s", e.score, e.kills, e.deaths, e.ping, sessionName(i));
        float rowY = y + (i + 1) * 20.0f;
        drawText(line, x, rowY, 14, 18, e.listColour);
        if (e.active) {
            char index[8];
            snprintf(index, sizeof index, "%d", i);
            drawText(index, x + 522, rowY, 12, 18, 0x8CFFFFFFu);
        }
    }
}

namespace {

// Where a playback is, how long the recording lasts and at what speed.
void drawPlaybackLine() {
    if (replayMode != ReplayPlayback) return;
    const ReplayState& r = replayState;
    uint32_t at = playbackPositionMs() / 1000, length = r.lengthMs / 1000;
    if (at > length) at = length;
    char speed[16];
    if (r.speedQuarters >= 4)
        snprintf(speed, sizeof speed, "%dx", (int)(r.speedQuarters / 4));
    else
        snprintf(speed, sizeof speed, "1/%dx", (int)(4 / (r.speedQuarters > 0 ? r.speedQuarters : 1)));
    char line[96];
    snprintf(line, sizeof line, "REPLAY %u:%02u / %u:%02u  %s%s", at / 60, at % 60, length / 60, length % 60,
             speed, r.paused ? "  PAUSED" : "");
    drawRect(0, 452, 640, 480, 0, 0, 0, 120);
    drawTextCentred(line, 1, 641, 458, 12, 16, shadowColour);
    drawTextCentred(line, 0, 640, 457, 12, 16, 0xFFFFD060u);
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
        drawMessageLog(10, 10);
    } else if (gameState == MissionSelect) {
        drawMissionSelect();
    } else if (gameState == Playing) {
        drawPlaying();
    }
    drawPlaybackLine();
    screenHooks.drawOverScreens();
}
