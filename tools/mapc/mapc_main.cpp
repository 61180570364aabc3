// korvane_mapc: compiles a mission source into temp.bd1, temp.pd1 and temp.txt.
//   korvane_mapc <source.map> <mission directory> [--textures <dir>]
//   korvane_mapc --check <source.map> [--textures <dir>]
// Nothing is written unless the whole source is valid.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/mapc/map_compiler.h"

static MissionSource source;

static bool makeDirectories(const char* dir) {
    char path[1024];
    snprintf(path, sizeof path, "%s", dir);
    for (char* p = path + 1; *p; p++) {
        if (*p != '/') continue;
        *p = 0;
        if (mkdir(path, 0755) != 0 && errno != EEXIST) return false;
        *p = '/';
    }
    return mkdir(path, 0755) == 0 || errno == EEXIST;
}

static bool copyFile(const char* from, const char* to) {
    static unsigned char bytes[1 << 20];
    FILE* in = fopen(from, "rb");
    if (!in) return false;
    size_t n = fread(bytes, 1, sizeof bytes, in);
    bool whole = feof(in) != 0;
    fclose(in);
    if (!whole) return false;
    char part[1200];
    snprintf(part, sizeof part, "%s.part", to);
    FILE* out = fopen(part, "wb");
    if (!out) return false;
    bool ok = fwrite(bytes, 1, n, out) == n;
    ok = fclose(out) == 0 && ok;
    if (ok) ok = rename(part, to) == 0;
    if (!ok) remove(part);
    return ok;
}

int main(int argc, char** argv) {
    const char* sourcePath = nullptr;
    const char* outDir = nullptr;
    const char* textureDir = nullptr;
    bool checkOnly = false;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--textures") == 0 && i + 1 < argc) textureDir = argv[++i];
        else if (strcmp(argv[i], "--check") == 0) checkOnly = true;
        else if (!sourcePath) sourcePath = argv[i];
        else if (!outDir) outDir = argv[i];
        else sourcePath = nullptr, i = argc;
    }
    if (!sourcePath || (!checkOnly && !outDir)) {
        fprintf(stderr, "usage: korvane_mapc <source.map> <mission directory> [--textures <dir>]\n"
                        "       korvane_mapc --check <source.map> [--textures <dir>]\n");
        return 2;
    }
    if (!compileMapSource(sourcePath, textureDir, source)) {
        fprintf(stderr, "%s: %d error%s, nothing written\n", sourcePath, source.errorCount,
                source.errorCount == 1 ? "" : "s");
        return 1;
    }
    if (checkOnly) return 0;
    if (!makeDirectories(outDir)) {
        fprintf(stderr, "cannot make the directory %s: %s\n", outDir, strerror(errno));
        return 1;
    }
    char path[1100], from[1100];
    if (textureDir)
        for (int t = 0; t < maxLevelTextures; t++) {
            const char* name = source.level.textureName[t];
            if (!name[0]) continue;
            snprintf(from, sizeof from, "%s/%s", textureDir, name);
            snprintf(path, sizeof path, "%s/%s", outDir, name);
            if (!copyFile(from, path)) {
                fprintf(stderr, "cannot copy %s to %s\n", from, path);
                return 1;
            }
        }
    snprintf(path, sizeof path, "%s/temp.bd1", outDir);
    bool ok = writeBlockFile(path, source.level);
    snprintf(path, sizeof path, "%s/temp.pd1", outDir);
    ok = ok && writePointFile(path, source.level);
    snprintf(path, sizeof path, "%s/temp.txt", outDir);
    ok = ok && writeBriefingFile(path, source.title, source.subtitle[0] ? source.subtitle : source.title,
                                 source.level.sky, source.text);
    return ok ? 0 : 1;
}
