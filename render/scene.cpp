#include "render/scene.h"

#include <cmath>
#include <cstdio>

#include "common/config_image.h"
#include "common/game_state.h"
#include "common/player_settings.h"
#include "common/units.h"
#include "fx/effects.h"
#include "fx/wall_marks.h"
#include "render/device.h"
#include "render/models.h"
#include "render/scene_rules.h"
#include "render/textures.h"
#include "sim/bullets.h"
#include "sim/cameras.h"
#include "sim/characters.h"
#include "sim/grenades.h"
#include "sim/human.h"
#include "sim/mission_start.h"
#include "sim/watch_camera.h"
#include "world/articles.h"
#include "world/block_geometry.h"
#include "world/briefing.h"
#include "world/ground_weapon_table.h"
#include "world/weapon_table.h"

int32_t plainDrawOrder = 0;

namespace {

// One buffer holds the ten slots' faces back to back, as the world lays them out.
MeshBuffers levelBuffer;
int32_t levelSlotFirst[textureSlotCount];
int32_t levelSlotVertices[textureSlotCount];

const float halfTurn = kPi;

void placeModel(int slot, float x, float y, float z, float pitch, float yaw, float roll, float scale) {
    // Whatever lies wholly outside the view costs the rasteriser its vertices only: not sent at all.
    if (slot < 0 || slot >= modelSlotCount || !sphereMayBeSeen(x, y, z, fabsf(scale) * modelRadius[slot])) return;
    setWorldMatrix(worldMatrix(x, y, z, pitch, yaw, roll, scale));
    drawModel(slot);
}

// Body, legs and arms, in the skin.
void drawHumanBody(int slot, int skinTexture) {
    const Human& h = humans[slot];
    const CharacterSpec& c = characterTable[validCharacter(h.character) ? h.character : 0];
    setTexture(skinTexture);
    bool ownFirstPerson = slot == localSlot && firstPersonView == 1 && h.state != Dead;
    if (!ownFirstPerson) {
        placeModel(c.upperModel, h.x, h.y - 0.02f, h.z, h.deathTilt, h.yaw + halfTurn, 0, 0.9f);
        placeModel(legPoseModel(h.animFrame), h.x, h.y, h.z, h.deathTilt, h.bodyYaw + halfTurn, 0, 0.9f);
    }
    const WeaponSpec& w = weaponTable[weaponInHand(h)];
    Vec3 shoulder = turnByPitchYaw(Vec3{0, shoulderHeight, 0}, h.deathTilt, h.yaw);
    float armPitch = h.armAngle + h.deathTilt + h.pitch;
    placeModel(w.holdPose, h.x + shoulder.x, h.y + shoulder.y, h.z + shoulder.z, armPitch, h.yaw + halfTurn, 0, 0.9f);
}

// The weapon in the hands, if any.
void drawHumanWeapon(int slot) {
    const Human& h = humans[slot];
    int row = weaponInHand(h);
    if (row == 0) return;
    const WeaponSpec& w = weaponTable[row];
    float armPitch = h.armAngle + h.deathTilt + h.pitch;
    Vec3 offset = {w.handOffset[0] * 0.01f, w.handOffset[1] * 0.01f, w.handOffset[2] * 0.01f};
    offset = turnByPitchYaw(offset, h.armAngle + h.pitch, 0.0f);
    offset.y += shoulderHeight;
    offset = turnByPitchYaw(offset, h.deathTilt, h.yaw);
    setTexture(w.weaponTexture);
    placeModel(w.weaponMesh, h.x + offset.x, h.y + offset.y, h.z + offset.z, armPitch, h.yaw + halfTurn, 0,
               w.weaponScale * 0.01f);
}

void drawHuman(int slot, int skinTexture) {
    drawHumanBody(slot, skinTexture);
    drawHumanWeapon(slot);
}

// The humans of this frame: which are drawn, with which skin texture, and
// whether they cover what is behind them.
struct HumanDraw {
    int8_t slot;
    int8_t skinTexture;
    bool opaque;
};
HumanDraw humanDraws[humanCount];
int humanDrawCount;

// A human whose skin has no texture of its own is drawn with the texture the
// drawing before it left set, as if the humans came straight after the sky
// and the level: the previous human's weapon or skin, else the last level
// slot, else the sky. Working that out first lets the humans that cover what is
// behind them be drawn before the level without changing their look.
void planHumans(int boundBefore) {
    humanDrawCount = 0;
    int bound = boundBefore;
    for (int i = 0; i < humanCount; i++) {
        const Human& h = humans[i];
        if (h.state == Empty) continue;
        if (i == localSlot && firstPersonView == 1 && h.state != Dead && showOwnBody == 0) continue;
        // The camera of one who watches sits at the watched player's eyes.
        if (i == watchedSlot) continue;
        const CharacterSpec& c = characterTable[validCharacter(h.character) ? h.character : 0];
        int skin = c.skin;
        int skinTexture = skin >= 0 && skin < skinCount && skinTextureEntry[skin] >= 0 ? skinTextureEntry[skin] : bound;
        int row = weaponInHand(h);
        bool opaque = textureSlotOpaque(skinTexture) && (row == 0 || textureSlotOpaque(weaponTable[row].weaponTexture));
        bound = row != 0 ? weaponTable[row].weaponTexture : skinTexture;
        humanDraws[humanDrawCount++] = HumanDraw{(int8_t)i, (int8_t)skinTexture, opaque};
    }
}

// The humans that cover what is behind them, in slot order and each body
// with its weapon, as the plain order draws them: where two of them meet at
// exactly the same depth the later one keeps the pixel either way.
void drawOpaqueHumans() {
    for (int k = 0; k < humanDrawCount; k++)
        if (humanDraws[k].opaque) drawHuman(humanDraws[k].slot, humanDraws[k].skinTexture);
}

bool levelOpaque() {
    if (!levelBuffer.opaqueColours) return false;
    for (int k = 0; k < textureSlotCount; k++)
        if (levelSlotVertices[k] != 0 && !textureSlotOpaque(k)) return false;
    return true;
}

void drawWallMarks() {
    for (const WallMark& m : wallMarks) {
        if (m.life == 0) continue;
        setWorldMatrix(translationMatrix(m.x, m.y, m.z));
        setTexture(m.texture);
        Vec3 a = scale3(m.axis1, m.size), b = scale3(m.axis2, m.size);
        uint32_t colour = ((uint32_t)m.alpha << 24) | 0xFFFFFFu;
        StreamVertex v[4] = {
            {a.x, a.y, a.z, colour, 0, 0},
            {b.x, b.y, b.z, colour, 0, 1},
            {-a.x, -a.y, -a.z, colour, 1, 1},
            {-b.x, -b.y, -b.z, colour, 1, 0},
        };
        StreamVertex fan[6] = {v[0], v[1], v[2], v[0], v[2], v[3]};
        streamVertices(PrimTriangles, fan, 6);
    }
}

// The depth of the scene once everything that covers what is behind it
// has been drawn, coverWidth x coverHeight pixels (the size the scene is
// drawn at); valid while depthKnown. Later drawing only brings the depth
// nearer, so what lies behind it here stays hidden for the rest of the scene.
uint32_t coverDepth[maxPictureWidth * maxPictureHeight];
int coverWidth = pictureWidth, coverHeight = pictureHeight;
bool depthKnown = false;

void drawSkyModel() {
    setFog(false, 0);
    setTexture(skyTextureSlot);
    placeModel(26, cameraX, cameraY, cameraZ, 0, 0, 0, 20.0f);
    setFog(true, skyFogColour(skyNumber));
}

// The sky after everything that covers: on the far plane, so it fills only
// what is still uncovered, and only over the rows and columns where the
// depth says something is uncovered, in bands of rows with their own span.
// The sky shows exactly where nothing covers, as when drawn first.
constexpr int skyBandRows = 8;
void drawSkyWhereUncovered() {
    setAtFarPlane(true);
    int spanX1 = 0, spanX2 = 0, spanY1 = 0;  // the rectangle being gathered (x2 == 0: none)
    const int bands = (coverHeight + skyBandRows - 1) / skyBandRows;
    for (int band = 0; band <= bands; band++) {
        int x1 = coverWidth, x2 = 0;
        if (band < bands) {
            int bandEnd = (band + 1) * skyBandRows < coverHeight ? (band + 1) * skyBandRows : coverHeight;
            for (int y = band * skyBandRows; y < bandEnd; y++) {
                const uint32_t* row = coverDepth + (size_t)y * coverWidth;
                int first = 0;
                while (first < x1 && row[first] != farPlaneDepth) first++;
                if (first < x1) x1 = first;
                int last = coverWidth - 1;
                while (last >= x2 && row[last] != farPlaneDepth) last--;
                if (last + 1 > x2) x2 = last + 1;
            }
            // Whole blocks of 8 pixels: bands of about the same span join up.
            if (x2 > x1) {
                x1 &= ~7;
                x2 = (x2 + 7) & ~7;
                if (x2 > coverWidth) x2 = coverWidth;
            }
        }
        bool same = x2 > x1 && spanX2 != 0 && x1 == spanX1 && x2 == spanX2;
        if (same) continue;
        if (spanX2 != 0) {
            int spanY2 = band * skyBandRows < coverHeight ? band * skyBandRows : coverHeight;
            setPictureScissor(true, spanX1, spanY1, spanX2, spanY2);
            drawSkyModel();
        }
        spanX1 = x1;
        spanX2 = x2 > x1 ? x2 : 0;
        spanY1 = band * skyBandRows;
    }
    setPictureScissor(false);
    setAtFarPlane(false);
}

// Clamps the rectangle x1..x2, y1..y2 to the picture and gives the depth a
// pixel's cover must reach for something at `nearest` to show there, with a
// margin that keeps the rounding of the two depths out of it. False when
// there is nothing to say: no depth yet, a rectangle off the picture
// (clipping leaves it out anyway), a depth too near to tell.
bool coverTestFor(float& x1, float& y1, float& x2, float& y2, uint32_t nearest, uint32_t* limit) {
    if (!depthKnown) return false;
    if (x1 < 0) x1 = 0;
    if (y1 < 0) y1 = 0;
    if (x2 > coverWidth - 1) x2 = (float)(coverWidth - 1);
    if (y2 > coverHeight - 1) y2 = (float)(coverHeight - 1);
    if (x1 > x2 || y1 > y2) return false;
    const uint32_t margin = 1u << 16;
    if (nearest < margin) return false;
    *limit = nearest - margin;
    return true;
}

// True when the rectangle of the picture lies wholly behind what covers it
// there: every pixel's cover is nearer than `nearest` (by coverTestFor's margin).
bool hiddenBehindCover(float x1, float y1, float x2, float y2, uint32_t nearest) {
    uint32_t limit;
    if (!coverTestFor(x1, y1, x2, y2, nearest, &limit)) return false;
    for (int y = (int)y1; y <= (int)y2; y++) {
        const uint32_t* row = coverDepth + (size_t)y * coverWidth;
        for (int x = (int)x1; x <= (int)x2; x++)
            if (row[x] >= limit) return false;
    }
    return true;
}

// The smallest rectangle holding every pixel of x1..x2, y1..y2 (whole
// pixels, clamped to the picture) that what covers does not hide from a
// depth of `nearest`; x2 and y2 of `part` are exclusive. False when
// coverTestFor has nothing to say or nothing shows.
bool uncoveredPart(float x1, float y1, float x2, float y2, uint32_t nearest, int part[4]) {
    uint32_t limit;
    if (!coverTestFor(x1, y1, x2, y2, nearest, &limit)) return false;
    int px1 = coverWidth, py1 = coverHeight, px2 = -1, py2 = -1;
    for (int y = (int)y1; y <= (int)y2; y++) {
        const uint32_t* row = coverDepth + (size_t)y * coverWidth;
        int first = (int)x1, last = (int)x2;
        while (first <= last && row[first] < limit) first++;
        if (first > last) continue;
        while (row[last] < limit) last--;
        if (first < px1) px1 = first;
        if (last > px2) px2 = last;
        if (py1 == coverHeight) py1 = y;
        py2 = y;
    }
    if (px2 < 0) return false;
    part[0] = px1;
    part[1] = py1;
    part[2] = px2 + 1;
    part[3] = py2 + 1;
    return true;
}

// A sprite is cut when what can show of it is less than this share of it.
constexpr float cutShare = 0.75f;

void drawEffects() {
    sortEffects();
    Mat4 billboard = multiplyMatrix(rotationXMatrix(cameraPitch + halfTurn), rotationYMatrix(cameraYaw + halfTurn));
    int lastTexture = -1;
    for (int k = 0; k < effectCount; k++) {
        int i = effectOrder[k];
        if (i < 0 || i >= effectCount) break;
        const Effect& e = effects[i];
        if (e.life == 0) continue;
        // Corners are turned on the CPU so that all effects share one world
        // transform and go out in one batch per texture.
        Mat4 m = multiplyMatrix(multiplyMatrix(rotationZMatrix(e.angle + halfTurn), billboard),
                                translationMatrix(e.x, e.y, e.z));
        float s = e.size;
        uint8_t grey = (uint8_t)(255 - e.darkness);
        uint32_t colour = ((uint32_t)e.alpha << 24) | ((uint32_t)grey << 16) | ((uint32_t)grey << 8) | grey;
        const float corner[4][4] = {{s, s, 1, 0}, {s, -s, 1, 1}, {-s, -s, 0, 1}, {-s, s, 0, 0}};
        StreamVertex v[4];
        float x1 = 1e9f, y1 = 1e9f, x2 = -1e9f, y2 = -1e9f;
        uint32_t nearest = farPlaneDepth;
        bool placed = true;
        for (int c = 0; c < 4; c++) {
            float out[4];
            transformPoint(m, Vec3{corner[c][0], corner[c][1], 0}, out);
            v[c] = StreamVertex{out[0], out[1], out[2], colour, corner[c][2], corner[c][3]};
            float px, py;
            uint32_t d;
            if (!pictureSpot(out[0], out[1], out[2], &px, &py, &d)) {
                placed = false;
                continue;
            }
            x1 = fminf(x1, px);
            y1 = fminf(y1, py);
            x2 = fmaxf(x2, px);
            y2 = fmaxf(y2, py);
            if (d < nearest) nearest = d;
        }
        // A sprite wholly behind the walls and humans would blend nothing.
        if (!plainDrawOrder && placed && hiddenBehindCover(floorf(x1) - 1, floorf(y1) - 1, x2 + 1, y2 + 1, nearest))
            continue;
        if (e.texture != lastTexture) {
            setTexture(e.texture);
            lastTexture = e.texture;
        }
        // A sprite partly behind cover is drawn alone, cut to the part of it
        // that can show: the pixels left out would fail the depth test, and
        // the rasteriser no longer shades them.
        int part[4];
        bool cut = false;
        if (!plainDrawOrder && placed) {
            float rx1 = fmaxf(floorf(x1) - 1, 0), ry1 = fmaxf(floorf(y1) - 1, 0);
            float rx2 = fminf(x2 + 1, (float)(coverWidth - 1)), ry2 = fminf(y2 + 1, (float)(coverHeight - 1));
            float whole = (rx2 - rx1 + 1) * (ry2 - ry1 + 1);
            cut = uncoveredPart(rx1, ry1, rx2, ry2, nearest, part) &&
                  (float)((part[2] - part[0]) * (part[3] - part[1])) < cutShare * whole;
        }
        if (cut) setPictureScissor(true, part[0], part[1], part[2], part[3]);
        StreamVertex fan[6] = {v[0], v[1], v[2], v[0], v[2], v[3]};
        streamVertices(PrimTriangles, fan, 6);
        if (cut) setPictureScissor(false);
    }
}

void drawLevel() {
    setWorldMatrix(scaleMatrix(worldScale));
    for (int k = 0; k < textureSlotCount; k++) {
        if (levelSlotVertices[k] == 0) continue;
        setTexture(k);
        drawColouredTriangles(levelBuffer, levelSlotFirst[k], levelSlotVertices[k]);
    }
}

// The opaque level after the humans that cover: from its last triangle to
// its first with ties kept, which leaves every pixel as drawing it first,
// forwards, and the humans after it would: of two faces at the same depth
// the later one keeps the pixel, and a human keeps it against the level.
void drawLevelBehindHumans() {
    setWorldMatrix(scaleMatrix(worldScale));
    setDepthTiesKept(true);
    for (int k = textureSlotCount - 1; k >= 0; k--) {
        if (levelSlotVertices[k] == 0) continue;
        setTexture(k);
        drawColouredTrianglesBackwards(levelBuffer, levelSlotFirst[k], levelSlotVertices[k]);
    }
    setDepthTiesKept(false);
}

}  // namespace

void releaseLevelBuffer() {
    releaseMeshBuffers(levelBuffer);
    for (int k = 0; k < textureSlotCount; k++) levelSlotFirst[k] = levelSlotVertices[k] = 0;
}

void releaseLevelResources() {
    releaseLevelBuffer();
    for (int s = 0; s < textureSlotCount; s++) releaseTextureSlot(s);
}

void loadLevelTextures(const char* directory) {
    char path[256];
    for (int s = 0; s < textureSlotCount; s++) {
        snprintf(path, sizeof path, "%s%s", directory, levelTextureNames[s]);
        loadTextureSlot(s, path, 4);
    }
}

void uploadLevelVertices() {
    releaseLevelBuffer();
    int32_t total = 0;
    for (int k = 0; k < textureSlotCount; k++) {
        int32_t first = slotFirstVertex[k], count = slotFaceCount[k] * verticesPerFace;
        if (first < 0 || count < 0 || first > maxFaces * verticesPerFace || count > maxFaces * verticesPerFace - first)
            continue;
        levelSlotFirst[k] = first;
        levelSlotVertices[k] = count;
        if (first + count > total) total = first + count;
    }
    static uint32_t backwards[maxFaces * verticesPerFace];
    if (total > 0) createColouredBuffers(levelBuffer, levelVertices, total, backwards);
}

void releaseSkyTexture() { releaseTextureSlot(skyTextureSlot); }

void loadSkyTexture(int sky) {
    char path[64];
    snprintf(path, sizeof path, "./data/sky/sky%d.bmp", sky);
    loadTextureSlot(skyTextureSlot, path, 0);
}

void releaseSkinTextures() {
    for (int s = skinEntryFirst; s < skinEntryFirst + skinEntryCount; s++) releaseTextureSlot(s);
}

void loadSkinTexture(int entry, const char* path) {
    if (entry < skinEntryFirst || entry >= skinEntryFirst + skinEntryCount) return;
    loadTextureSlot(entry, path, 2);
}

void setCameraView() {
    Vec3 forward = turnByPitchYaw(Vec3{0, 0, 1}, cameraPitch, cameraYaw);
    Vec3 up = turnByPitchYaw(Vec3{0, 1, 0}, cameraPitch, cameraYaw);
    Vec3 eye = {cameraX, cameraY, cameraZ};
    setViewMatrix(lookAtMatrix(eye, add3(eye, forward), up));
}

void drawScene() {
    // What the sky and then the level leave set, in the order they come first.
    int boundBefore = lastTextureSlot();
    if (skyNumber != 0) boundBefore = skyTextureSlot;
    for (int k = 0; k < textureSlotCount; k++)
        if (levelSlotVertices[k] != 0) boundBefore = k;
    planHumans(boundBefore);

    beginScenePicture(renderScale);
    setFog(true, skyFogColour(skyNumber));
    depthKnown = false;
    // Humans that cover what is behind them go first when the level is
    // opaque as well: the walls behind them then fail the depth test instead
    // of being shaded and painted over. Behind a translucent level face a
    // human must be drawn later, as it is seen through the face, and the sky
    // must be there before the face is blended over it.
    bool humansFirst = !plainDrawOrder && levelOpaque();
    if (!humansFirst && skyNumber != 0) {
        drawSkyModel();
        clearDepth();
    }
    if (humansFirst) {
        drawOpaqueHumans();
        drawLevelBehindHumans();
        // Everything that covers is drawn: its depth tells where the sky can
        // still show and which effects are hidden. Unless the rasteriser
        // cannot give it in time: then the sky is drawn behind everything
        // over the whole picture, the same picture at more shading.
        depthKnown = readPictureDepthInTime(coverDepth);
        coverWidth = targetWidth();
        coverHeight = targetHeight();
        if (skyNumber != 0 && depthKnown) {
            drawSkyWhereUncovered();
        } else if (skyNumber != 0) {
            setAtFarPlane(true);
            drawSkyModel();
            setAtFarPlane(false);
        }
    } else {
        drawLevel();
    }

    // The rest, in slot order: all of them when the level showed through.
    for (int k = 0; k < humanDrawCount; k++)
        if (!humansFirst || !humanDraws[k].opaque) drawHuman(humanDraws[k].slot, humanDraws[k].skinTexture);

    for (const Grenade& g : grenades) {
        if (g.active == 0) continue;
        setTexture(32);
        placeModel(23, g.x, g.y, g.z, 0, g.drawYaw, halfTurn / 2, 0.8f);
    }

    setTexture(18);
    for (const Bullet& b : bullets) {
        if (b.life == 0) continue;
        if (netRole == RoleClient && b.shooter == localSlot && b.life == 39) continue;
        placeModel(12, b.x, b.y, b.z, b.pitch, b.yaw + halfTurn, 0, 0.1f);
    }

    for (const GroundWeapon& g : groundWeapons) {
        if (g.weapon == 0 || !validWeapon(g.weapon)) continue;
        const WeaponSpec& w = weaponTable[g.weapon];
        setTexture(w.weaponTexture);
        placeModel(w.weaponMesh, g.x, g.y, g.z, 0, g.yaw, halfTurn / 2, w.weaponScale * 0.01f);
    }

    for (const Article& a : articles) {
        if (a.health == 0 || a.type < 0 || a.type >= articleTypeCount) continue;
        const ArticleType& t = articleTypes[a.type];
        setTexture(t.texture);
        placeModel(t.model, a.x, a.y, a.z, a.tumble, a.yaw, 0, 0.5f);
    }

    if (configFlag(CfgBlood)) drawWallMarks();
    setWorldMatrix(identityMatrix());
    drawEffects();

    endScenePicture();
    // The scene is drawn while the HUD over it is given.
    startRasterising();
    beginScreenSpace();
}
