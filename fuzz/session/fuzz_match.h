#pragma once
// A running match on a small level made in memory: a floor, a crate, a few
// weapons lying about and one seated human per network player, so that every
// message kind meets real humans, items and articles.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/main_loop.h"
#include "chat/message_log.h"
#include "common/game_state.h"
#include "common/network_settings.h"
#include "common/random.h"
#include "fx/effects.h"
#include "fx/wall_marks.h"
#include "net/host_state.h"
#include "match/host_match.h"
#include "match/network_step.h"
#include "net/session.h"
#include "net/session_internal.h"
#include "net/session_table.h"
#include "sim/bullets.h"
#include "sim/cameras.h"
#include "sim/fx_tables.h"
#include "sim/grenades.h"
#include "sim/ground_weapons.h"
#include "sim/human.h"
#include "sim/humans.h"
#include "world/articles.h"
#include "world/block_geometry.h"
#include "world/ground_weapon_table.h"

namespace fuzzmatch {

// The session reads and writes its files (banlist.txt, score.txt) and a
// mission start reads ./data: all of it happens in a directory of its own
// whose data/ is the run directory's.
inline char workDir[] = "/tmp/korvane_fuzz_session_XXXXXX";

inline void removeWorkDir() {
    char path[256];
    const char* names[] = {"data", "banlist.txt", "score.txt", "score.txt.tmp"};
    for (const char* n : names) {
        snprintf(path, sizeof path, "%s/%s", workDir, n);
        unlink(path);
    }
    rmdir(workDir);
}

inline void makeWorkDir() {
    if (!mkdtemp(workDir)) abort();
    char link[256];
    snprintf(link, sizeof link, "%s/data", workDir);
    if (symlink(KORVANE_RUN_DIR "/data", link) != 0) abort();
    if (chdir(workDir) != 0) abort();
    atexit(removeWorkDir);
}

inline void addBox(float x0, float y0, float z0, float x1, float y1, float z1) {
    Block& b = blocks[blockCount++];
    b = Block{};
    const float xs[4] = {x0, x1, x1, x0};
    const float zs[4] = {z0, z0, z1, z1};
    for (int i = 0; i < 4; i++) {
        b.cornerX[i] = b.cornerX[i + 4] = xs[i] * 10.0f;
        b.cornerZ[i] = b.cornerZ[i + 4] = zs[i] * 10.0f;
        b.cornerY[i] = y1 * 10.0f;
        b.cornerY[i + 4] = y0 * 10.0f;
    }
}

// players humans, entry i seated in human i, teams alternating.
inline void startMatchInMemory(int32_t players) {
    clearHumans();
    clearFxTables();
    clearGroundWeapons();
    clearArticles();
    clearBlockGeometry();
    addBox(-30.0f, -2.0f, -30.0f, 30.0f, 0.0f, 30.0f);
    addBox(4.0f, 0.0f, 4.0f, 6.0f, 2.0f, 6.0f);
    buildBlockGeometry();
    for (int32_t i = 0; i < sessionCount; i++) sessionTable[i].humanSlot = noHumanSlot;
    for (int32_t i = 0; i < players; i++) {
        float x = (float)(i % 2 == 0 ? -8 : 8);
        float z = (float)(i - players / 2) * 3.0f;
        int h = spawnHuman(x, 0.0f, z, i % 2 == 0 ? 1.57f : -1.57f, 9 + i, i % 2, -1, -1);
        SessionEntry& e = sessionTable[i];
        snprintf(e.name, sizeof e.name, "player%d", (int)i);
        e.active = 1;
        e.ping = 20;
        e.humanSlot = (int16_t)h;
        if (h >= 0) humans[h].lastAttacker = h;
        hostConnections[i].inMatch = 1;
        hostConnections[i].startX = x;
        hostConnections[i].startZ = z;
    }
    for (int32_t w = 0; w < 4; w++)
        placeGroundWeapon((float)w * 2.0f, 0.5f, -5.0f, 0.0f, 1 + w * 5, 10, 30, 0.0f, 0.0f, 0.0f);
    placeArticle(0.0f, 0.0f, 8.0f, 0.0f, 0, 1);
    placeArticle(2.0f, 0.0f, 8.0f, 0.0f, 3, 1);
    rebuildControllers();
    setTargetsFromHumans();
    remainingTicks = timeLimitTicks;
    gameState = Playing;
}

// The match part of one tick, in the main loop's order.
inline void runMatchTick() {
    if (gameState == Playing) {
        updateEffects();
        runWorldSteps();
    }
    frameCount += 1;
}

// One message of the input: kind, a control byte, a 16-bit length, then the
// payload (cut to what is left of the input).
struct FuzzMessage {
    uint8_t kind;
    uint8_t control;
    const uint8_t* payload;
    int32_t length;
};

inline bool nextMessage(const uint8_t*& data, size_t& size, FuzzMessage& m) {
    if (size < 4) return false;
    m.kind = data[0];
    m.control = data[1];
    size_t length = (size_t)data[2] | ((size_t)data[3] << 8);
    data += 4;
    size -= 4;
    if (length > size) length = size;
    m.payload = data;
    m.length = (int32_t)length;
    data += length;
    size -= length;
    return true;
}

}  // namespace fuzzmatch
