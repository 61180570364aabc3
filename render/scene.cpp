#include "render/scene.h"

#include <cmath>
#include <cstdio>

#include "common/config_image.h"
#include "common/game_state.h"
#include "common/units.h"
#include "fx/bullets.h"
#include "fx/effects.h"
#include "fx/grenades.h"
#include "fx/wall_marks.h"
#include "render/device.h"
#include "render/hud_rules.h"
#include "render/models.h"
#include "render/textures.h"
#include "sim/cameras.h"
#include "sim/characters.h"
#include "sim/human.h"
#include "sim/weapon_table.h"
#include "world/articles.h"
#include "world/block_geometry.h"
#include "world/briefing.h"
#include "world/ground_weapon_table.h"
#include "world/mission_start.h"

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
    float distance;  // squared, from the eye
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
        const CharacterSpec& c = characterTable[validCharacter(h.character) ? h.character : 0];
        int skin = c.skin;
        int skinTexture = skin >= 0 && skin < skinCount && skinTextureEntry[skin] >= 0 ? skinTextureEntry[skin] : bound;
        int row = weaponInHand(h);
        bool opaque = textureSlotOpaque(skinTexture) && (row == 0 || textureSlotOpaque(weaponTable[row].weaponTexture));
        bound = row != 0 ? weaponTable[row].weaponTexture : skinTexture;
        float dx = h.x - cameraX, dy = h.y - cameraY, dz = h.z - cameraZ;
        humanDraws[humanDrawCount++] = HumanDraw{(int8_t)i, (int8_t)skinTexture, opaque, dx * dx + dy * dy + dz * dz};
    }
}

// Opaque humans nearest first, so that the ones behind fail the depth test
// before they are shaded.
void drawOpaqueHumans() {
    HumanDraw order[humanCount];
    int n = 0;
    for (int k = 0; k < humanDrawCount; k++) {
        if (!humanDraws[k].opaque) continue;
        int at = n++;
        while (at > 0 && order[at - 1].distance > humanDraws[k].distance) {
            order[at] = order[at - 1];
            at--;
        }
        order[at] = humanDraws[k];
    }
    // Covering what is behind them, they can go in any order: all bodies
    // first, then all weapons, so that the texture changes only between the
    // two and not twice for every human.
    for (int k = 0; k < n; k++) drawHumanBody(order[k].slot, order[k].skinTexture);
    for (int k = 0; k < n; k++) drawHumanWeapon(order[k].slot);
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

void drawEffects() {
    sortEffects();
    Mat4 billboard = multiplyMatrix(rotationXMatrix(cameraPitch + halfTurn), rotationYMatrix(cameraYaw + halfTurn));
    int lastTexture = -1;
    for (int k = 0; k < effectCount; k++) {
        int i = effectOrder[k];
        if (i < 0 || i >= effectCount) break;
        const Effect& e = effects[i];
        if (e.life == 0) continue;
        if (e.texture != lastTexture) {
            setTexture(e.texture);
            lastTexture = e.texture;
        }
        // Corners are turned on the CPU so that all effects share one world
        // transform and go out in one batch per texture.
        Mat4 m = multiplyMatrix(multiplyMatrix(rotationZMatrix(e.angle + halfTurn), billboard),
                                translationMatrix(e.x, e.y, e.z));
        float s = e.size;
        uint8_t grey = (uint8_t)(255 - e.darkness);
        uint32_t colour = ((uint32_t)e.alpha << 24) | ((uint32_t)grey << 16) | ((uint32_t)grey << 8) | grey;
        const float corner[4][4] = {{s, s, 1, 0}, {s, -s, 1, 1}, {-s, -s, 0, 1}, {-s, s, 0, 0}};
        StreamVertex v[4];
        for (int c = 0; c < 4; c++) {
            float out[4];
            transformPoint(m, Vec3{corner[c][0], corner[c][1], 0}, out);
            v[c] = StreamVertex{out[0], out[1], out[2], colour, corner[c][2], corner[c][3]};
        }
        StreamVertex fan[6] = {v[0], v[1], v[2], v[0], v[2], v[3]};
        streamVertices(PrimTriangles, fan, 6);
    }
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
    if (total > 0) createColouredBuffers(levelBuffer, levelVertices, total);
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

    setFog(true, skyFogColour(skyNumber));
    // Humans that cover what is behind them go first when the level is
    // opaque as well: the walls behind them then fail the depth test instead
    // of being shaded and painted over. Behind a translucent level face a
    // human must be drawn later, as it is seen through the face.
    bool humansFirst = levelOpaque();
    if (humansFirst) drawOpaqueHumans();

    setWorldMatrix(scaleMatrix(worldScale));
    for (int k = 0; k < textureSlotCount; k++) {
        if (levelSlotVertices[k] == 0) continue;
        setTexture(k);
        drawColouredTriangles(levelBuffer, levelSlotFirst[k], levelSlotVertices[k]);
    }

    // The sky never hides anything. Drawn on the far plane after the opaque
    // level and humans, it fills only what they left uncovered (the picture
    // is the same as sky first and a depth clear) and the screen is not
    // shaded twice where walls stand.
    if (skyNumber != 0) {
        setFog(false, 0);
        setAtFarPlane(true);
        setTexture(skyTextureSlot);
        placeModel(26, cameraX, cameraY, cameraZ, 0, 0, 0, 20.0f);
        setAtFarPlane(false);
        setFog(true, skyFogColour(skyNumber));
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

    beginScreenSpace();
}
