// korvane_mapinfo: loads a mission by its index in the mission list (run
// inside the game's run directory) or by its directory, and prints the
// blocks, faces per texture slot, humans, seats, ground weapons, articles,
// sky and map checksum, so that a map can be checked without the game.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/game_state.h"
#include "sim/characters.h"
#include "sim/human.h"
#include "sim/mission_start.h"
#include "world/articles.h"
#include "world/block_geometry.h"
#include "world/briefing.h"
#include "world/ground_weapon_table.h"
#include "world/mission_list.h"
#include "world/mission_table.h"
#include "world/points.h"
#include "world/seat_table.h"
#include "world/weapon_table.h"

static bool isSeat(int slot) {
    for (int i = 0; i < seatCount; i++)
        if (getSeat(i) == slot) return true;
    return false;
}

// Decides how main takes its argument: "12" is a mission index, while "-1", "12a" and an empty
// string are treated as directories.
static bool allDigits(const char* s) {
    if (!*s) return false;
    for (; *s; s++)
        if (*s < '0' || *s > '9') return false;
    return true;
}

static int readSky(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) return -1;
    static uint8_t bytes[65536];
    size_t n = fread(bytes, 1, sizeof bytes, f);
    fclose(f);
    return parseBriefingSky(bytes, n);
}

// An index goes through the mission list and the game's own briefing and start; a directory has
// its sky read here and is started by path. Both leave the mission in the same global tables,
// which the rest prints. The exit status is 2 for wrong usage or an index out of range, and 1 when
// the list load returns -2 or running is zero at the end.
int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s <mission index in data/missions.txt | mission directory>\n", argv[0]);
        return 2;
    }
    headlessRun = 1;
    running = 1;
    char directory[400];
    const char* baseName = "temp";
    int16_t checksum;
    if (allDigits(argv[1])) {
        if (loadMissionList(missionListPath, reportOnStandardError) == -2) return 1;
        int index = atoi(argv[1]);
        // The length limit counts leading zeros: "007" is mission 7, but "0007" is refused.
        if (strlen(argv[1]) > 3 || !validMission(index)) {
            fprintf(stderr, "mission index %s is outside 0..%d\n", argv[1], missionCount - 1);
            return 2;
        }
        // Set before the next two calls, since neither is passed the index.
        currentMission = index;
        loadBriefing();
        startMission();
        snprintf(directory, sizeof directory, "%s", missionTable[index].directory);
        baseName = missionTable[index].baseName;
        checksum = computeMapChecksum();
        printf("mission %d: %s (%s)\n", index, missionTable[index].shortName, missionTable[index].title);
    } else {
        size_t n = strlen(argv[1]);
        // File names are appended directly to the directory, so it must end in a slash: "maps/a"
        // becomes "maps/a/" and its briefing "maps/a/temp.txt".
        snprintf(directory, sizeof directory, "%s%s", argv[1], n > 0 && argv[1][n - 1] == '/' ? "" : "/");
        char briefing[512];
        snprintf(briefing, sizeof briefing, "%s%s.txt", directory, baseName);
        int sky = readSky(briefing);
        if (sky < 0) fprintf(stderr, "error: briefing data open failed (%s)\n", briefing);
        // A briefing without a readable sky is reported but does not stop the run; sky 0 stands in
        // so that the rest can still be printed.
        skyNumber = sky < 0 ? 0 : sky;
        startMissionAt(directory, baseName);
        checksum = computeMapChecksumAt(directory, baseName);
    }
    printf("directory %s\n", directory);
    // The cast through uint16_t keeps the hexadecimal form to four digits: a checksum of -2 prints
    // as 0xFFFE, where sign extension would give 0xFFFFFFFE.
    printf("blocks %d, points %d, sky %d, map checksum %d (0x%04X)\n", blockCount, pointCount, skyNumber,
           checksum, (unsigned)(uint16_t)checksum);
    for (int k = 0; k < textureSlotCount; k++) {
        // A slot is left out only when it has neither faces nor a name; faces on a nameless slot
        // still show, as "(none)".
        if (slotFaceCount[k] == 0 && levelTextureNames[k][0] == 0) continue;
        printf("  slot %d %-30s %4d faces\n", k, levelTextureNames[k][0] ? levelTextureNames[k] : "(none)",
               slotFaceCount[k]);
    }
    int humansPlaced = 0;
    for (int i = 0; i < humanCount; i++) {
        const Human& h = humans[i];
        // Empty slots are skipped but i is still the slot number, so the printed numbers may have
        // gaps and the total may be below humanCount.
        if (h.state == Empty) continue;
        humansPlaced++;
        printf("  human %2d %-4s character %2d health %4d weapons %s/%s at (%.2f, %.2f, %.2f) yaw %.3f%s\n", i,
               h.team == 0 ? "RED" : "BLUE", h.character, h.health, weaponNames[h.weapon[0]],
               weaponNames[h.weapon[1]], h.x, h.y, h.z, h.yaw, isSeat(i) ? " seat" : "");
    }
    printf("humans %d\n", humansPlaced);
    for (int i = 0; i < groundWeaponCount; i++) {
        const GroundWeapon& g = groundWeapons[i];
        if (g.weapon == 0) continue;
        printf("  weapon %2d %s %3d + %3d at (%.2f, %.2f, %.2f)\n", i, weaponNames[g.weapon], g.magazine, g.spare,
               g.x, g.y, g.z);
    }
    for (int i = 0; i < articleCount; i++) {
        const Article& a = articles[i];
        if (a.health == 0) continue;
        printf("  article %2d type %2d health %3d at (%.2f, %.2f, %.2f)\n", i, a.type, a.health, a.x, a.y, a.z);
    }
    // The report is printed in full even when running has been cleared; only the exit status
    // tells.
    return running ? 0 : 1;
}
