// korvane_datagen: writes the game's data tree (textures, models, sounds, the
// glyph atlas, the mission list) and the level textures that the map compiler
// copies into missions.
//   korvane_datagen <data directory> <level texture directory> [font]
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/datagen/glyph_atlas.h"
#include "tools/datagen/models.h"
#include "tools/datagen/sounds.h"
#include "tools/datagen/textures.h"
#include "world/mission_list.h"

static bool makeDirectory(const char* base, const char* sub) {
    char path[512];
    snprintf(path, sizeof path, "%s%s%s", base, sub[0] ? "/" : "", sub);
    for (char* p = path + 1; *p; p++) {  // every parent on the way, like mkdir -p
        if (*p != '/') continue;
        *p = 0;
        if (mkdir(path, 0755) != 0 && errno != EEXIST) break;
        *p = '/';
    }
    if (mkdir(path, 0755) != 0 && errno != EEXIST) {
        fprintf(stderr, "datagen: cannot make the directory %s: %s\n", path, strerror(errno));
        return false;
    }
    return true;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: korvane_datagen <data directory> <level texture directory> [font]\n");
        return 2;
    }
    const char* dataDir = argv[1];
    const char* levelDir = argv[2];
    const char* font = argc > 3 ? argv[3] : "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
    static const char* subdirs[] = {"", "model", "model/weapon", "article", "sky", "sound"};
    for (const char* s : subdirs)
        if (!makeDirectory(dataDir, s)) return 1;
    if (!makeDirectory(levelDir, "")) return 1;
    int failed = writeAllTextures(dataDir, levelDir);
    failed += writeAllModels(dataDir);
    failed += writeAllSounds(dataDir);
    failed += !writeGlyphAtlas(dataDir, font);
    char listPath[1024];
    snprintf(listPath, sizeof listPath, "%s/missions.txt", dataDir);
    if (!writeBuiltInMissionList(listPath)) {
        fprintf(stderr, "datagen: cannot write %s\n", listPath);
        failed++;
    }
    if (failed) {
        fprintf(stderr, "datagen: %d files could not be written\n", failed);
        return 1;
    }
    return 0;
}
