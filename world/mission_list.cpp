#include "world/mission_list.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

// Each line starts with #, so the parser takes the header for blank lines.
constexpr const char* listHeader =
    "# The missions of the host's menu, in menu order, one a line:\n"
    "#   directory under data/ <tab> short name <tab> title [<tab> night tint 0 or 1]\n"
    "# At most 64 missions. korvane_mapc --install adds or updates a line here.\n";

// Reads one line without its line end. A line longer than the buffer is
// read to its end and marked too long; a NUL byte in it becomes a control
// character the parser refuses, so that it cannot hide the rest of the line.
// False at the end of the file.
bool readLine(FILE* f, char* line, int32_t size, bool* tooLong) {
    *tooLong = false;
    size_t n = 0;
    int c;
    bool any = false;
    // c is an int so that a byte 0xFF is not taken for EOF. A last line without a line feed still
    // sets any and is returned; the call after it gives false.
    while ((c = fgetc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        // One byte stays free for the terminator: a buffer of 512 keeps 511 bytes, and the 512th
        // marks the line too long while reading goes on to its end.
        if (n + 1 < (size_t)size) line[n++] = c == 0 ? '\x01' : (char)c;
        else *tooLong = true;
    }
    line[n] = 0;
    if (n > 0 && line[n - 1] == '\r') line[--n] = 0;
    return any;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Copies text[0..n) without the spaces at either end into out; false when
// it does not fit in size - 1 bytes.
bool copyTrimmed(const char* text, size_t n, char* out, size_t size) {
    while (n > 0 && text[0] == ' ') text++, n--;
    while (n > 0 && text[n - 1] == ' ') n--;
    // A text of exactly size - 1 bytes still fits beside its terminator. On failure out is left
    // unwritten.
    if (n >= size) return false;
    memcpy(out, text, n);
    out[n] = 0;
    return true;
}

// Callers that only want the verdict pass a null reason, as eachOldLine does. A text too long for
// the buffer is cut.
void setReason(char* reason, int32_t size, const char* text) {
    if (reason && size > 0) snprintf(reason, (size_t)size, "%s", text);
}

// A name of the menu (the short name, the title) without the spaces at
// either end; false, with the reason, when it is empty or does not fit.
bool copyName(const char* text, size_t n, char* out, size_t size, const char* what, char* reason,
              int32_t reasonSize) {
    char why[64];
    if (!copyTrimmed(text, n, out, size)) snprintf(why, sizeof why, "%s is longer than %d bytes", what, (int)size - 1);
    else if (!out[0]) snprintf(why, sizeof why, "%s is empty", what);
    else return true;
    setReason(reason, reasonSize, why);
    return false;
}

// The folder of the list file ("./data/" for "./data/missions.txt").
void listFolder(const char* path, char* out, size_t size) {
    const char* slash = strrchr(path, '/');
    // The slash itself is kept: in "./data/missions.txt" it is at index 6, so 7 bytes are copied.
    // A path without a slash gives an empty folder, and names are then relative to the working
    // directory.
    size_t n = slash ? (size_t)(slash - path) + 1 : 0;
    if (n >= size) n = size - 1;
    memcpy(out, path, n);
    out[n] = 0;
}

bool fileExists(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    fclose(f);
    return true;
}

}  // namespace

void fileTrouble(const char* path, char* trouble, size_t size, long* bytes) {
    trouble[0] = 0;
    struct stat s;
    if (stat(path, &s) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            snprintf(trouble, size, "is missing");
        else
            snprintf(trouble, size, "cannot be read: %s", strerror(errno));
        return;
    }
    if (!S_ISREG(s.st_mode)) {
        snprintf(trouble, size, "cannot be read: it is not a regular file");
        return;
    }
    FILE* f = fopen(path, "rb");
    if (!f) {
        snprintf(trouble, size, "cannot be read: %s", strerror(errno));
        return;
    }
    fclose(f);
    if (bytes) *bytes = (long)s.st_size;
}

namespace {

// Why the file at path cannot serve, "" when it can.
void fileProblem(const char* path, char* why, size_t size) {
    char trouble[160];
    fileTrouble(path, trouble, sizeof trouble, nullptr);
    if (trouble[0])
        snprintf(why, size, "%.300s %s", path, trouble);
    else
        why[0] = 0;
}

// The mission's three files, looked for beside the list; false, with what
// is wrong with the first one that cannot serve.
bool missionFilesPresent(const char* listDir, const char* folder, char* why, size_t size) {
    static const char* const names[] = {"temp.bd1", "temp.pd1", "temp.txt"};
    char path[600];
    for (const char* name : names) {
        snprintf(path, sizeof path, "%s%s/%s", listDir, folder, name);
        fileProblem(path, why, size);
        if (why[0]) return false;
    }
    return true;
}

// The whole text of a list for rewriting it; a list is small, the limit
// only guards against a wrong file.
constexpr size_t maxListText = 256 * 1024;
// Shared by readOldList and eachOldLine; a new read overwrites it, so a list must be fully walked
// before another is read. The extra byte holds the terminator.
char oldText[maxListText + 1];

// Reads the file into oldText: its length, 0 when there is none, -1 when it
// is too long to be a list or cannot be read.
long readOldList(const char* path) {
    FILE* f = fopen(path, "rb");
    // Only a list that is not there starts afresh; one that cannot be read
    // is never replaced.
    if (!f) return errno == ENOENT ? 0 : -1;
    size_t n = fread(oldText, 1, maxListText + 1, f);
    bool bad = ferror(f) != 0 || n > maxListText;
    fclose(f);
    if (bad) return -1;
    oldText[n] = 0;
    return (long)n;
}

// Calls each(line, entry-or-null) for every line of oldText; entry is set
// for a good mission line. The line is given without its line end.
template <typename Each>
void eachOldLine(long length, Each each) {
    char line[missionListLineBytes];
    long at = 0;
    while (at < length) {
        const char* start = oldText + at;
        const char* end = (const char*)memchr(start, '\n', (size_t)(length - at));
        size_t n = end ? (size_t)(end - start) : (size_t)(length - at);
        // The line feed is stepped over with its line. "a\nb" gives lines at 0 and 2, and a text
        // ending in a line feed yields no empty line after it.
        at += (long)n + (end ? 1 : 0);
        size_t kept = n < sizeof line - 1 ? n : sizeof line - 1;
        memcpy(line, start, kept);
        line[kept] = 0;
        for (size_t k = 0; k < kept; k++)
            if (line[k] == 0) line[k] = '\x01';  // as the loader reads it
        // Only the copy loses its carriage return. The callback still gets the raw start and n, so
        // a line written back from them keeps its bytes.
        if (kept > 0 && line[kept - 1] == '\r') line[kept - 1] = 0;
        MissionListEntry e;
        bool good = n < sizeof line - 1 && parseMissionListLine(line, &e, nullptr, 0) == 1;
        // The entry lives on this loop's stack, so a callback must copy what it wants to keep.
        each(start, n, good ? &e : nullptr);
    }
}

// Errors are asked for before closing, since the stream is gone afterwards, and the close itself
// can fail when it flushes the last bytes. The rename happens only if both went well; otherwise
// the part file is removed and the old list stays as it was.
bool finishWrite(FILE* out, const char* part, const char* path) {
    bool ok = ferror(out) == 0;
    ok = fclose(out) == 0 && ok;
    if (ok) ok = rename(part, path) == 0;
    if (!ok) remove(part);
    return ok;
}

}  // namespace

int32_t parseMissionListLine(const char* line, MissionListEntry* entry, char* reason, int32_t reasonSize) {
    size_t length = strcspn(line, "#");
    // Spaces may indent a line; a tab at the start is an empty directory.
    size_t first = 0;
    while (first < length && line[first] == ' ') first++;
    size_t last = length;
    while (last > first && isBlank(line[last - 1])) last--;
    if (first == last) return 0;
    for (size_t i = first; i < last; i++) {
        if ((unsigned char)line[i] < 0x20 && line[i] != '\t') {
            setReason(reason, reasonSize, "a control character in the line");
            return -1;
        }
    }
    // Split at the tabs.
    const char* field[4];
    size_t fieldLength[4];
    int fields = 0;
    size_t at = first;
    while (at <= last) {
        const char* tab = (const char*)memchr(line + at, '\t', last - at);
        size_t end = tab ? (size_t)(tab - line) : last;
        if (fields == 4) {
            setReason(reason, reasonSize, "more than four fields (directory, short name, title, night tint)");
            return -1;
        }
        field[fields] = line + at;
        fieldLength[fields] = end - at;
        fields++;
        at = end + 1;
    }
    if (fields < 3) {
        setReason(reason, reasonSize, "a mission needs a directory, a short name and a title, separated by tabs");
        return -1;
    }
    MissionListEntry e;
    memset(&e, 0, sizeof e);
    char folder[missionListLineBytes];
    copyTrimmed(field[0], fieldLength[0], folder, sizeof folder);
    // A trailing slash is the same directory, and blanks before it are no
    // part of the name ("map1 /" is map1).
    for (size_t n = strlen(folder); n > 1 && (folder[n - 1] == '/' || folder[n - 1] == ' '); n--) folder[n - 1] = 0;
    if (!folder[0]) {
        setReason(reason, reasonSize, "the directory is empty");
        return -1;
    }
    if (folder[0] == '/') {
        setReason(reason, reasonSize, "the directory starts with /: it must lie under data/");
        return -1;
    }
    if (strstr(folder, "..")) {
        setReason(reason, reasonSize, "the directory contains ..: it must lie under data/");
        return -1;
    }
    if (strlen(folder) > (size_t)missionFolderBytes) {
        setReason(reason, reasonSize, "the directory is longer than 32 bytes");
        return -1;
    }
    memcpy(e.folder, folder, strlen(folder) + 1);
    if (!copyName(field[1], fieldLength[1], e.shortName, sizeof e.shortName, "the short name", reason, reasonSize) ||
        !copyName(field[2], fieldLength[2], e.title, sizeof e.title, "the title", reason, reasonSize))
        return -1;
    e.nightTint = '0';
    if (fields == 4) {
        char tint[8];
        if (!copyTrimmed(field[3], fieldLength[3], tint, sizeof tint) || (strcmp(tint, "0") && strcmp(tint, "1"))) {
            setReason(reason, reasonSize, "the night tint is neither 0 nor 1");
            return -1;
        }
        e.nightTint = tint[0];
    }
    if (entry) *entry = e;
    return 1;
}

// The tint is written only when it is 1, because the parser takes a missing fourth field as 0; a
// parsed entry therefore reads back the same.
void formatMissionListLine(const MissionListEntry& entry, char* out, int32_t size) {
    if (entry.nightTint == '1')
        snprintf(out, (size_t)size, "%s\t%s\t%s\t1\n", entry.folder, entry.shortName, entry.title);
    else
        snprintf(out, (size_t)size, "%s\t%s\t%s\n", entry.folder, entry.shortName, entry.title);
}

MissionListEntry builtInMissionEntry(int32_t index) {
    MissionListEntry e;
    memset(&e, 0, sizeof e);
    const Mission& m = builtInMissions[index];
    // "./data/map1/" -> "map1"
    const char* folder = m.directory + strlen("./data/");
    // The precision drops the closing slash: "map1/" has 5 characters and 4 are printed. This
    // relies on built-in directories starting with "./data/" and ending in a slash. The index is
    // not checked.
    snprintf(e.folder, sizeof e.folder, "%.*s", (int)strlen(folder) - 1, folder);
    snprintf(e.shortName, sizeof e.shortName, "%s", m.shortName);
    snprintf(e.title, sizeof e.title, "%s", m.title);
    e.nightTint = m.nightTint[0];
    return e;
}

void reportOnStandardError(const char* text) { fprintf(stderr, "%s\n", text); }

int32_t loadMissionList(const char* path, MissionListReport report) {
    char text[1024];
    FILE* f = fopen(path, "rb");
    if (!f) {
        useBuiltInMissions();
        if (errno == ENOENT) return -1;
        // There but not to be read: never silently the built-in missions.
        snprintf(text, sizeof text, "%s cannot be read: %s", path, strerror(errno));
        if (report) report(text);
        return -2;
    }
    static Mission loaded[maxMissions];
    static int32_t lineOf[maxMissions];
    memset(loaded, 0, sizeof loaded);
    int32_t count = 0, bad = 0, lineNumber = 0;
    char listDir[400];
    listFolder(path, listDir, sizeof listDir);
    char line[missionListLineBytes], reason[256], missing[700];
    bool tooLong;
    auto complain = [&](const char* why) {
        snprintf(text, sizeof text, "%s:%d: %s", path, lineNumber, why);
        if (report) report(text);
        bad++;
    };
    while (readLine(f, line, sizeof line, &tooLong)) {
        lineNumber++;
        if (tooLong) {
            complain("the line is longer than 511 bytes");
            continue;
        }
        MissionListEntry e;
        int32_t kind = parseMissionListLine(line, &e, reason, sizeof reason);
        if (kind == 0) continue;
        if (kind < 0) {
            complain(reason);
            continue;
        }
        int32_t earlier = -1;
        char directory[sizeof(Mission::directory)];
        snprintf(directory, sizeof directory, "./data/%s/", e.folder);
        for (int32_t i = 0; i < count; i++)
            if (!strcmp(loaded[i].directory, directory)) earlier = i;
        if (earlier >= 0) {
            snprintf(reason, sizeof reason, "the directory %s is listed already on line %d", e.folder,
                     lineOf[earlier]);
            complain(reason);
            continue;
        }
        if (count == maxMissions) {
            complain("more than 64 missions; this one is left out");
            continue;
        }
        if (!missionFilesPresent(listDir, e.folder, missing, sizeof missing)) {
            snprintf(reason, sizeof reason, "%.180s; install the mission with korvane_mapc --install", missing);
            complain(reason);
            continue;
        }
        Mission& m = loaded[count];
        snprintf(m.directory, sizeof m.directory, "%s", directory);
        snprintf(m.baseName, sizeof m.baseName, "temp");
        snprintf(m.flag, sizeof m.flag, "0");
        m.nightTint[0] = e.nightTint;
        snprintf(m.shortName, sizeof m.shortName, "%s", e.shortName);
        snprintf(m.title, sizeof m.title, "%s", e.title);
        lineOf[count] = lineNumber;
        count++;
    }
    // A read that failed (a directory in the list's place, say) is no end
    // of the list.
    if (ferror(f)) {
        int error = errno;
        fclose(f);
        snprintf(text, sizeof text, "%s cannot be read: %s", path, strerror(error));
        if (report) report(text);
        useBuiltInMissions();
        return -2;
    }
    fclose(f);
    if (count == 0) {
        snprintf(text, sizeof text, "%s: no mission to play in the list; the built-in missions are used", path);
        if (report) report(text);
        useBuiltInMissions();
        return bad;
    }
    memset(missionTable, 0, sizeof missionTable);
    memcpy(missionTable, loaded, sizeof(Mission) * (size_t)count);
    missionCount = count;
    return bad;
}

bool installInMissionList(const char* path, const MissionListEntry& entry, char* reason, int32_t reasonSize) {
    long length = readOldList(path);
    if (length < 0) {
        snprintf(reason, (size_t)reasonSize, "%s cannot be read as a mission list", path);
        return false;
    }
    // readOldList gives 0 for an empty file as well as for none. Only a list that does not exist
    // starts with the header and the built-in missions; an empty one receives just the new line.
    bool fresh = length == 0 && !fileExists(path);
    int32_t missions = 0;
    bool replacing = false;
    if (!fresh) {
        // This first pass only counts, before anything is written. An entry whose directory is
        // already listed adds no mission, so it can be updated even in a full list.
        eachOldLine(length, [&](const char*, size_t, const MissionListEntry* e) {
            if (!e) return;
            missions++;
            if (!strcmp(e->folder, entry.folder)) replacing = true;
        });
    } else {
        missions = builtInMissionCount;
    }
    if (!replacing && missions >= maxMissions) {
        snprintf(reason, (size_t)reasonSize, "%s holds %d missions already, the most there can be", path,
                 (int)maxMissions);
        return false;
    }
    char part[1100];
    // The part file sits beside the list, so the rename stays within one file system.
    snprintf(part, sizeof part, "%s.part", path);
    FILE* out = fopen(part, "wb");
    if (!out) {
        snprintf(reason, (size_t)reasonSize, "cannot write %s", part);
        return false;
    }
    char line[missionListLineBytes];
    formatMissionListLine(entry, line, sizeof line);
    if (fresh) {
        fputs(listHeader, out);
        for (int32_t i = 0; i < builtInMissionCount; i++) {
            char builtIn[missionListLineBytes];
            MissionListEntry b = builtInMissionEntry(i);
            formatMissionListLine(b, builtIn, sizeof builtIn);
            if (!strcmp(b.folder, entry.folder)) {
                fputs(line, out);
                replacing = true;
            } else {
                fputs(builtIn, out);
            }
        }
    } else {
        bool written = false;
        eachOldLine(length, [&](const char* start, size_t n, const MissionListEntry* e) {
            if (e && !strcmp(e->folder, entry.folder)) {
                // Only the first line of a directory counts; a later duplicate goes.
                if (!written) fputs(line, out);
                written = true;
                return;
            }
            // Other lines, comments and bad ones included, are copied byte for byte. The line feed
            // added here also completes a last line that had none, so an appended mission starts
            // on its own line.
            fwrite(start, 1, n, out);
            fputc('\n', out);
        });
    }
    // Still false here when no line of the directory was found in either branch; the mission then
    // goes to the end of the menu.
    if (!replacing) fputs(line, out);
    if (!finishWrite(out, part, path)) {
        snprintf(reason, (size_t)reasonSize, "cannot write %s", path);
        return false;
    }
    return true;
}

bool writeBuiltInMissionList(const char* path) {
    long length = readOldList(path);
    if (length < 0) length = 0;  // not a list: replaced by the built-in one
    char part[1100];
    snprintf(part, sizeof part, "%s.part", path);
    FILE* out = fopen(part, "wb");
    if (!out) return false;
    fputs(listHeader, out);
    char line[missionListLineBytes];
    for (int32_t i = 0; i < builtInMissionCount; i++) {
        formatMissionListLine(builtInMissionEntry(i), line, sizeof line);
        fputs(line, out);
    }
    // Missions of other directories follow the built-in ones in their old order. They are
    // formatted anew from their entries, so old comments and bad lines are dropped.
    eachOldLine(length, [&](const char*, size_t, const MissionListEntry* e) {
        if (!e) return;
        for (int32_t i = 0; i < builtInMissionCount; i++)
            if (!strcmp(builtInMissionEntry(i).folder, e->folder)) return;
        formatMissionListLine(*e, line, sizeof line);
        fputs(line, out);
    });
    return finishWrite(out, part, path);
}
