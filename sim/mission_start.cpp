// Mission start: empties every world table, loads the mission's files and
// places what the point file says.
#include "sim/mission_start.h"


#include <cstdio>

#include "common/game_state.h"
#include "common/input_state.h"
#include "common/player_settings.h"
#include "common/random.h"
#include "sim/cameras.h"
#include "sim/fx_tables.h"
#include "sim/human.h"
#include "sim/watch_camera.h"
#include "world/articles.h"
#include "world/block_geometry.h"
#include "world/briefing.h"
#include "world/ground_weapon_table.h"
#include "world/mission_resources.h"
#include "world/mission_table.h"
#include "world/points.h"
#include "world/seat_table.h"
#include "world/weapon_table.h"

// Rebuilt by loadSkins for each mission loaded; a skin that got no texture entry holds -1.
int32_t skinTextureEntry[skinCount];

// Takes the character and team from the point that param1 refers to, and the place from p itself.
// The position is scattered by up to 0.01 units and the heading by up to 0.8 degrees.
static void placeHuman(const Point& p, int index) {
    // A reference to a label that no point carries cannot name a character.
    if (!(pointResolved[index] & 1)) return;
    // The resolved index is stored in a signed byte: points 128 and 129 read
    // back negative, so take it as unsigned and check it.
    int referenced = (uint8_t)p.param1;
    if (referenced >= pointCount) return;
    const Point& q = points[referenced];
    // Separate statements fix the order of the draws. As arguments of one call they would be
    // evaluated in an unspecified order, and x, z and angle could swap their random numbers.
    int a = gameRand() % 161;
    int c = gameRand() % 201;
    int b = gameRand() % 201;
    int slot = spawnHuman(p.x + (float)(b - 100) * 0.0001f, p.y + 0.01f,
                          p.z + (float)(c - 100) * 0.0001f, p.angle + (float)(a - 80) * 0.00017453289f,
                          q.param1, q.param2, -1, -1);
    // Without a slot there is no entry of humans to change below.
    if (slot < 0) return;
    Human& h = humans[slot];
    // The spawn asked for both default weapons, so the second is taken away again together with
    // its rounds.
    if (p.kind == PointHumanOneWeapon) {
        h.weapon[1] = 0;
        h.magazine[1] = 0;
        h.reserve[1] = 0;
    }
    if (p.label == 0) addSeat(slot);
}

static void placeWeapon(const Point& p) {
    int slot = placeGroundWeapon(p.x, p.y, p.z, p.angle, p.param1, 0, 0, 0, 0, 0);
    if (slot < 0) return;
    // Read as an unsigned byte, so -56 means 200 rounds. They fill the magazine first: with a
    // magazine size of 30, 45 rounds split into 30 and 15, while 12 leave no spare.
    int total = (uint8_t)p.param2;
    int size = weaponTable[p.param1].magazineSize;
    GroundWeapon& g = groundWeapons[slot];
    if (total < size) {
        g.magazine = (uint8_t)total;
        g.spare = 0;
    } else {
        g.magazine = (uint8_t)size;
        g.spare = (uint8_t)(total - size);
    }
}

// Points are taken in table order, and as a new human gets the first Empty slot, that order
// decides the slot numbers. Kinds not listed place nothing, though a human's point can still refer
// to them.
void placeMissionPoints() {
    for (int i = 0; i < pointCount; i++) {
        const Point& p = points[i];
        switch (p.kind) {
        case PointHuman:
        case PointHumanOneWeapon: placeHuman(p, i); break;
        case PointWeapon: placeWeapon(p); break;
        case PointArticle: placeArticle(p.x, p.y, p.z, p.angle, p.param1, p.param2); break;
        default: break;
        }
    }
}

// Hands out the texture entries in order of human slot. Humans with the same skin share one entry,
// and once the entries run out further skins stay at -1. The humans must already be placed; their
// character rows are in range because spawnHuman creates nothing for others.
static void loadSkins() {
    missionResources.releaseSkinTextures();
    for (int s = 0; s < skinCount; s++) skinTextureEntry[s] = -1;
    int nextEntry = skinEntryFirst;
    for (int i = 0; i < humanCount; i++) {
        if (humans[i].state == Empty) continue;
        int skin = characterTable[humans[i].character].skin;
        if (skin < 0 || skin >= skinCount || skinTextureEntry[skin] >= 0) continue;
        if (nextEntry >= skinEntryFirst + skinEntryCount) continue;
        missionResources.loadSkinTexture(nextEntry, skinFiles[skin]);
        skinTextureEntry[skin] = nextEntry++;
    }
}

// Replay playback watches from above the mean position of the placed humans.
static void placeReplayCamera() {
    float sx = 0, sy = 0, sz = 0;
    int n = 0;
    for (int i = 0; i < humanCount; i++) {
        if (humans[i].state == Empty) continue;
        sx += humans[i].x;
        sy += humans[i].y;
        sz += humans[i].z;
        n++;
    }
    if (n > 0) {
        cameraX = sx / (float)n;
        cameraY = sy / (float)n + 1.8f;
        cameraZ = sz / (float)n;
    } else {
        // With no humans to average, x and z keep their values, which are 0 after startMission.
        cameraY = 1.8f;
    }
    cameraYaw = (float)(gameRand() % 360) * 0.017453289f;
    cameraPitch = -0.17453289f;  // 10 degrees down
}

// What one mission leaves behind for the next: effects, people, weapons on
// the ground, articles and the level's textures.
static void clearMissionWorld() {
    clearFxTables();
    clearHumans();
    clearGroundWeapons();
    clearArticles();
    missionResources.releaseLevelResources();
}

// The camera is reset before loading, because replay playback sets its own view at the end of
// startMissionAt and a later reset would undo it.
void startMission() {
    gameState = Playing;
    stateCounter = 0;
    mouseScale = mouseDegreesPerCount;
    zoomOn = 0;
    firstPersonView = 1;
    resetWatching();
    cameraX = cameraY = cameraZ = 0;
    cameraYaw = cameraPitch = 0;
    cursorX = 320;
    cursorY = 240;
    missionResources.centreCursor();
    if (!validMission(currentMission)) {
        // Nothing to load: the world is emptied all the same.
        clearMissionWorld();
        // No file is loaded on this path to replace the old blocks and points, so they are emptied
        // here.
        clearBlockGeometry();
        pointCount = 0;
        resetSeats();
        return;
    }
    startMissionAt(missionTable[currentMission].directory, missionTable[currentMission].baseName);
}

// The order matters: the old world goes before the new one loads, points are loaded before they
// are placed, seats are reset before placeHuman adds to them, and the humans stand before
// loadSkins and the replay camera go through them.
void startMissionAt(const char* directory, const char* baseName) {
    clearMissionWorld();
    loadBlockFile(directory, "temp.bd1");
    char name[64];
    snprintf(name, sizeof name, "%s.pd1", baseName);
    loadPointFile(directory, name);

    missionResources.releaseSkyTexture();
    // With any other number the mission runs without a sky texture, as the old one is already
    // released.
    if (skyNumber >= 1 && skyNumber <= 9) missionResources.loadSkyTexture(skyNumber);

    resetSeats();
    placeMissionPoints();
    loadSkins();
    if (replayMode == ReplayPlayback) placeReplayCamera();
}

int16_t computeMapChecksumAt(const char* directory, const char* baseName) {
    char path[512];
    snprintf(path, sizeof path, "%s%s.pd1", directory, baseName);
    // blockChecksum is read here, not computed, so the blocks of the same mission must be loaded
    // first. The sum keeps its low 16 bits as a signed number: 40000 comes back as -25536.
    return (int16_t)(uint16_t)(fileChecksum(path) + blockChecksum);
}

int16_t computeMapChecksum() {
    if (!validMission(currentMission)) return 0;
    return computeMapChecksumAt(missionTable[currentMission].directory, missionTable[currentMission].baseName);
}
