// korvane_mapc: compiles a mission source into temp.bd1, temp.pd1 and temp.txt.
//   korvane_mapc <source.map> <mission directory> [--textures <dir>]
//   korvane_mapc --check <source.map> [--textures <dir>]
//   korvane_mapc --install <source.map> <data directory> [--textures <dir>]
// --install writes <data directory>/<source name>/ and adds or updates the
// mission's line in <data directory>/missions.txt, so the game offers it.
// Nothing is written unless the whole source is valid.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/mapc/map_compiler.h"
#include "world/mission_list.h"

// Compiles one mission source and then stops, writes the mission into a directory, or installs it
// under a data directory. main fills the shared source through compileMapSource; writeMission and
// missionEntryOf read it from there, so neither may run before that call has succeeded. An install
// works out the list entry first, then writes the files, then updates the list, and last reads the
// list back to find the mission's number.
static MissionSource source;

// Cuts the path at each slash in turn and makes what stands before it, so "a/b/c" makes "a", "a/b"
// and then the whole. Starting at path + 1 keeps the leading slash of an absolute path from
// yielding an empty name.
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

// The file is read in one piece and written under a .part name that becomes the real one only
// after a complete write, so a failed copy leaves an earlier file at the destination as it was.
static bool copyFile(const char* from, const char* to) {
    static unsigned char bytes[1 << 20];
    FILE* in = fopen(from, "rb");
    if (!in) return false;
    size_t n = fread(bytes, 1, sizeof bytes, in);
    // The end-of-file flag is set only when fread runs out of file before filling the buffer. A
    // read error, or a file of 1048576 bytes or more, leaves it clear, and the copy is refused
    // rather than cut short.
    bool whole = feof(in) != 0;
    fclose(in);
    if (!whole) return false;
    char part[1200];
    snprintf(part, sizeof part, "%s.part", to);
    FILE* out = fopen(part, "wb");
    if (!out) return false;
    bool ok = fwrite(bytes, 1, n, out) == n;
    // fclose comes first in the expression so that the file is closed even after a short write;
    // its result counts because buffered bytes may only be written out here.
    ok = fclose(out) == 0 && ok;
    if (ok) ok = rename(part, to) == 0;
    if (!ok) remove(part);
    return ok;
}

static bool writeMission(const char* outDir, const char* textureDir) {
    if (!makeDirectories(outDir)) {
        fprintf(stderr, "cannot make the directory %s: %s\n", outDir, strerror(errno));
        return false;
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
                return false;
            }
        }
    // Any textures asked for are copied by now, and each && below skips the remaining writers once
    // one has failed.
    snprintf(path, sizeof path, "%s/temp.bd1", outDir);
    bool ok = writeBlockFile(path, source.level);
    snprintf(path, sizeof path, "%s/temp.pd1", outDir);
    ok = ok && writePointFile(path, source.level);
    snprintf(path, sizeof path, "%s/temp.txt", outDir);
    ok = ok && writeBriefingFile(path, source.title, source.subtitle[0] ? source.subtitle : source.title,
                                 source.level.sky, source.text);
    return ok;
}

// The mission's line of the list: the directory is the source's file name
// without ".map", the short name comes from "name" (else the directory in
// capitals), the title from "title". False, with the reason said, when the
// line could not be read back as it was meant.
static bool missionEntryOf(const char* sourcePath, MissionListEntry& e) {
    memset(&e, 0, sizeof e);
    const char* base = strrchr(sourcePath, '/');
    base = base ? base + 1 : sourcePath;
    size_t n = strlen(base);
    // "maps/yard.map" has the base "yard.map", and n drops from 8 to 4 to leave "yard". A file
    // called just ".map" keeps its n of 4 and is refused below for its leading dot.
    if (n > 4 && strcmp(base + n - 4, ".map") == 0) n -= 4;
    bool plain = n > 0 && base[0] != '.';
    for (size_t i = 0; i < n; i++) {
        char c = base[i];
        if (!isalnum((unsigned char)c) && c != '_' && c != '-' && c != '.') plain = false;
    }
    if (!plain || n > (size_t)missionFolderBytes) {
        fprintf(stderr, "%s: the mission's directory is named after the source file; use at most %d letters, "
                        "digits, '_', '-' or '.'\n", sourcePath, (int)missionFolderBytes);
        return false;
    }
    memcpy(e.folder, base, n);
    e.folder[n] = 0;
    if (strlen(source.title) > (size_t)missionTitleBytes || strpbrk(source.title, "\t#")) {
        fprintf(stderr, "%s:%d: the mission list holds a title of at most %d characters without a tab or #\n",
                sourcePath, source.titleLine, (int)missionTitleBytes);
        return false;
    }
    snprintf(e.title, sizeof e.title, "%s", source.title);
    if (source.shortName[0]) {
        snprintf(e.shortName, sizeof e.shortName, "%s", source.shortName);
    } else {
        // i runs up to n so that the terminator is copied too; if the name is too long for
        // shortName, the copy is cut and the memset above supplies the final zero.
        for (size_t i = 0; i <= n && i < sizeof e.shortName - 1; i++) e.shortName[i] = (char)toupper((unsigned char)e.folder[i]);
    }
    e.nightTint = source.nightTint == '1' ? '1' : '0';
    char line[missionListLineBytes], reason[200];
    formatMissionListLine(e, line, sizeof line);
    line[strcspn(line, "\n")] = 0;
    MissionListEntry back;
    // The entry is formatted and parsed again before any file is written, so a line that the
    // list's own parser rejects stops the install while the disk is still untouched.
    if (parseMissionListLine(line, &back, reason, sizeof reason) != 1) {
        fprintf(stderr, "%s: the mission list would not take its line: %s\n", sourcePath, reason);
        return false;
    }
    return true;
}

static bool isDirectory(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

static int install(const char* sourcePath, const char* dataDirGiven, const char* textureDir) {
    MissionListEntry entry;
    if (!missionEntryOf(sourcePath, entry)) return 1;
    char dataDir[1000];
    snprintf(dataDir, sizeof dataDir, "%s", dataDirGiven);
    for (size_t n = strlen(dataDir); n > 1 && dataDir[n - 1] == '/'; n--) dataDir[n - 1] = 0;
    if (!isDirectory(dataDir)) {
        fprintf(stderr, "%s is not a directory; give the game's data directory\n", dataDir);
        return 1;
    }
    char outDir[1100], listPath[1100];
    snprintf(outDir, sizeof outDir, "%s/%s", dataDir, entry.folder);
    snprintf(listPath, sizeof listPath, "%s/missions.txt", dataDir);
    // The files go first, so the list gains no line for a mission whose writing failed.
    if (!writeMission(outDir, textureDir)) return 1;
    char reason[300];
    if (!installInMissionList(listPath, entry, reason, sizeof reason)) {
        fprintf(stderr, "%s\n", reason);
        return 1;
    }
    // Read back as the game will, which also shows what else is wrong in the list.
    loadMissionList(listPath, reportOnStandardError);
    char directory[sizeof(Mission::directory)];
    // The table is searched by a directory that does not depend on the data directory given: a
    // folder "yard" is looked up as "./data/yard/".
    snprintf(directory, sizeof directory, "./data/%s/", entry.folder);
    for (int i = 0; i < missionCount; i++)
        if (strcmp(missionTable[i].directory, directory) == 0) {
            printf("mission %d: %s (%s), in %s\n", i, missionTable[i].shortName, missionTable[i].title, listPath);
            return 0;
        }
    fprintf(stderr, "%s: the mission was written but the list does not offer it\n", listPath);
    return 1;
}

int main(int argc, char** argv) {
    const char* sourcePath = nullptr;
    const char* outDir = nullptr;
    const char* textureDir = nullptr;
    bool checkOnly = false, installing = false;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--textures") == 0 && i + 1 < argc) textureDir = argv[++i];
        else if (strcmp(argv[i], "--check") == 0) checkOnly = true;
        else if (strcmp(argv[i], "--install") == 0) installing = true;
        else if (!sourcePath) sourcePath = argv[i];
        else if (!outDir) outDir = argv[i];
        else sourcePath = nullptr, i = argc;
    }
    if (!sourcePath || (!checkOnly && !outDir) || (checkOnly && installing)) {
        fprintf(stderr, "usage: korvane_mapc <source.map> <mission directory> [--textures <dir>]\n"
                        "       korvane_mapc --check <source.map> [--textures <dir>]\n"
                        "       korvane_mapc --install <source.map> <data directory> [--textures <dir>]\n");
        return 2;
    }
    // An installed mission must carry its textures: the build's library unless told.
    if (installing && !textureDir) {
        // Filled in before compiling, so that the compiler is given the same directory that the
        // textures are later copied from.
        textureDir = KORVANE_LEVEL_TEXTURES;
        if (!isDirectory(textureDir)) {
            fprintf(stderr, "no texture library at %s; give --textures <dir>\n", textureDir);
            return 2;
        }
    }
    if (!compileMapSource(sourcePath, textureDir, source)) {
        fprintf(stderr, "%s: %d error%s, nothing written\n", sourcePath, source.errorCount,
                source.errorCount == 1 ? "" : "s");
        return 1;
    }
    if (checkOnly) return 0;
    if (installing) return install(sourcePath, outDir, textureDir);
    return writeMission(outDir, textureDir) ? 0 : 1;
}
