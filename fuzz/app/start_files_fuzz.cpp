// The small files the program reads at start-up or in play, on arbitrary
// bytes, by the first byte:
//   0  config.dat, then the player name and key table read from it
//   1  cmd.txt, each of its lines then run as a command of the host's chat line
//   2  score.txt, with totals added to it and the rewritten file read again
//   3  banlist.txt, then saved and read back unchanged
//   4  data/rwt.dat, the dialog's saved countdown
//   5  data/missions.txt, then a mission installed into it and the list read again
//   6  settings.txt, every setting within its range, then saved and read back unchanged
//   7  a server's configuration file (--config), every option it sets checked
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "app/command_line.h"
#include "app/config_file.h"
#include "app/score_file.h"
#include "chat/chat_line.h"
#include "chat/commands.h"
#include "chat/message_log.h"
#include "common/config_image.h"
#include "common/game_state.h"
#include "common/player_settings.h"
#include "common/settings_table.h"
#include "lobby/network_dialog.h"
#include "net/ban_list.h"
#include "net/transport.h"
#include "world/mission_list.h"
#include "world/mission_table.h"

namespace {

// mkdtemp writes the real name over the X's, so this must be a writable array; afterwards it holds
// the path that the clean-up goes back to.
char workDir[] = "/tmp/korvane_fuzz_files_XXXXXX";
const char* const fileNames[] = {"config.dat", "cmd.txt",     "score.txt",     "score.txt.tmp",
                                 "banlist.txt", "banlist.txt.tmp", "again.txt",  "again.txt.tmp",
                                 "data/rwt.dat", "replay.dat", "data/missions.txt", "data/missions.txt.part",
                                 "server.cfg"};
// Missions whose files exist, so that list lines naming them are taken.
const char* const missionFolders[] = {"data/map1", "data/a", "data/b"};
// Each mission folder gets all three at start-up, one byte long: they need to exist, not to be
// real maps.
const char* const missionFiles[] = {"temp.bd1", "temp.pd1", "temp.txt"};

void removeWorkDir() {
    if (chdir(workDir) != 0) return;
    for (const char* n : fileNames) unlink(n);
    char path[64];
    for (const char* d : missionFolders) {
        for (const char* f : missionFiles) {
            snprintf(path, sizeof path, "%s/%s", d, f);
            unlink(path);
        }
        // rmdir takes only an empty folder, so the folder's files are unlinked before it.
        rmdir(d);
    }
    rmdir("data");
    if (chdir("/") != 0) return;
    rmdir(workDir);
}

// Leaves exactly these bytes in the file, whatever an earlier input wrote there; size 0 leaves an
// empty file, not a missing one. A failed write aborts, since the checks after it would then be
// made on the wrong bytes.
void writeFile(const char* path, const uint8_t* data, size_t size) {
    FILE* f = fopen(path, "wb");
    if (!f) abort();
    if (size > 0 && fwrite(data, 1, size, f) != size) abort();
    fclose(f);
}

// Reading must succeed for a file of any length, the empty one included.
void readConfigFile(const uint8_t* data, size_t size) {
    writeFile("config.dat", data, size);
    if (!readConfig("config.dat")) __builtin_trap();
    if (strnlen(configPlayerName(), configSize) >= configSize) __builtin_trap();
    for (int32_t field = CfgLookUp; field <= CfgFire; field++) {
        uint8_t key = boundKey(field);
        // A stored code at or past keyTableSize must give key 0: any other key would mean the
        // table was read beyond its end.
        if (key != 0 && configImage[field] >= keyTableSize) __builtin_trap();
    }
}

// Whatever settings.txt holds, every line's setting ends within its range,
// and what is written back reads back the same.
void readSettingsFile(const uint8_t* data, size_t size) {
    writeFile("settings.txt", data, size);
    // settingValue is handed configImage, so it starts from the defaults and not from what an
    // earlier input left in it.
    defaultConfig(configImage);
    if (!readPlayerSettings("settings.txt")) __builtin_trap();
    double read[settingCount];
    for (int32_t id = 0; id < settingCount; id++) {
        const Setting& s = setting(id);
        if (inConfigDat(s)) continue;
        read[id] = settingValue(s, configImage);
        // Written as a negated "within" so that NaN fails too: both comparisons are false for it,
        // where "below low or above high" would let it pass.
        if (!(read[id] >= s.low && read[id] <= s.high)) __builtin_trap();
    }
    if (!writePlayerSettings("settings.txt") || !readPlayerSettings("settings.txt")) __builtin_trap();
    // Compared exactly, so the saved text has to carry enough digits to give the same double
    // again. The settings skipped here are those skipped above, whose places in read were never
    // filled.
    for (int32_t id = 0; id < settingCount; id++)
        if (!inConfigDat(setting(id)) && settingValue(setting(id), configImage) != read[id]) __builtin_trap();
}

// Runs each line as if typed into the chat line. The role and the state are set once, before the
// loop, so a command meets whatever the lines before it left behind.
void runCommandFile(const uint8_t* data, size_t size) {
    writeFile("cmd.txt", data, size);
    readCommandFileFrom("cmd.txt");
    netRole = 0;
    gameState = MissionSelect;
    for (int32_t i = 0; i < commandLineCount; i++) {
        // The search goes one byte past the longest line allowed, so a line with no end within
        // commandLineMax characters gives commandLineMax + 1 and traps.
        if (strnlen(commandLines[i], commandLineMax + 1) > commandLineMax) __builtin_trap();
        setChatText(commandLines[i]);
        runCommand();
        emptyChatLine();
    }
    resetConnection(0);
}

void readScoreFile(const uint8_t* data, size_t size) {
    writeFile("score.txt", data, size);
    if (!addToScoreFile("score.txt", 3, 2, 1)) __builtin_trap();
    // The rewritten file is the program's own: the four lines it always writes.
    FILE* f = fopen("score.txt", "r");
    if (!f) __builtin_trap();
    char line[128];
    const char* labels[] = {"Score:", "Kill :", "Death:", "K/D  :"};
    // The labels are padded to six characters each, so one length serves all four. The numbers
    // after them are not checked, and a file that ends early traps as well.
    for (const char* label : labels) {
        if (!fgets(line, sizeof line, f) || strncmp(line, label, 6) != 0) __builtin_trap();
    }
    fclose(f);
}

void readBanList(const uint8_t* data, size_t size) {
    writeFile("banlist.txt", data, size);
    loadBanListFrom("banlist.txt");
    if (banCount < 0 || banCount > banListSize) __builtin_trap();
    uint8_t kept[banListSize][3];
    int32_t count = banCount;
    // Loading again.txt overwrites banList, so the first result is copied out beforehand. The
    // saved list has a name of its own, so that what is read back cannot be the input file.
    memcpy(kept, banList, sizeof kept);
    for (int32_t i = 0; i < count; i++)
        if (!isBanned(kept[i])) __builtin_trap();
    if (!saveBanListTo("again.txt")) __builtin_trap();
    loadBanListFrom("again.txt");
    // Only the entries in use are compared, three bytes each: with 2 bans, the first 6 bytes. Rows
    // past the count may differ.
    if (banCount != count || memcmp(kept, banList, (size_t)count * 3) != 0) __builtin_trap();
}

void readCountdown(const uint8_t* data, size_t size) {
    writeFile("data/rwt.dat", data, size);
    loadFetchCountdown();
    if (fetchCountdown < 0) __builtin_trap();
}

// True for text that ends within its array and holds no control characters. Empty text passes, so
// callers that need a word test the first character themselves.
bool validText(const char* text, size_t size) {
    size_t n = strnlen(text, size);
    if (n >= size) return false;
    // The cast matters where char is signed: byte 0x82 would be -126 there, below 0x20, and be
    // refused as a control character.
    for (size_t i = 0; i < n; i++)
        if ((unsigned char)text[i] < 0x20) return false;
    return true;
}

// What must hold after any load, good or failed: at least one mission, and text that ends. The
// first check in the loop comes first because the string searches after it rely on that end.
void checkMissionTable() {
    if (missionCount < 1 || missionCount > maxMissions) __builtin_trap();
    for (int32_t i = 0; i < missionCount; i++) {
        const Mission& m = missionTable[i];
        if (!validText(m.directory, sizeof m.directory) || !validText(m.shortName, sizeof m.shortName) ||
            !validText(m.title, sizeof m.title) || !m.shortName[0] || !m.title[0])
            __builtin_trap();
        // "./data/" is 7 characters, so index 7 is where the folder's name starts; a slash there
        // would mean an empty name. With ".." refused as well, the path stays below data.
        if (strncmp(m.directory, "./data/", 7) != 0 || strstr(m.directory, "..") || m.directory[7] == '/')
            __builtin_trap();
        if (m.nightTint[0] != '0' && m.nightTint[0] != '1') __builtin_trap();
        // Each mission is compared with those before it, which covers every pair once: no folder
        // may be listed twice.
        for (int32_t k = 0; k < i; k++)
            if (strcmp(missionTable[k].directory, m.directory) == 0) __builtin_trap();
    }
}

void readMissionList(const uint8_t* data, size_t size) {
    writeFile("data/missions.txt", data, size);
    // A result of -1 is accepted here, and the table must still pass the same checks after it.
    if (loadMissionList("data/missions.txt", nullptr) < -1) __builtin_trap();
    checkMissionTable();
    // An install keeps the list a list: the mission is offered afterwards
    // unless the list is full.
    MissionListEntry e{};
    snprintf(e.folder, sizeof e.folder, "a");
    snprintf(e.shortName, sizeof e.shortName, "A_TDM");
    snprintf(e.title, sizeof e.title, "A team death match");
    e.nightTint = '1';
    char reason[300];
    // A refusal is a valid outcome, so the search below is made only after a success.
    bool installed = installInMissionList("data/missions.txt", e, reason, sizeof reason);
    loadMissionList("data/missions.txt", nullptr);
    checkMissionTable();
    if (installed) {
        // Folder and title must match in the same entry: if the input already listed data/a under
        // another title, the new title must have taken its place.
        bool found = false;
        for (int32_t i = 0; i < missionCount; i++)
            found = found || (strcmp(missionTable[i].directory, "./data/a/") == 0 &&
                              strcmp(missionTable[i].title, "A team death match") == 0);
        if (!found) __builtin_trap();
    }
    // The mission table outlives this input, so the built-in one is put back and the next input
    // does not depend on this one.
    useBuiltInMissions();
}

// Goes through the real command line parser, as "korvane --config server.cfg". The arguments are
// arrays because argv needs writable strings, and the list ends in a null pointer as main's does.
void readServerConfig(const uint8_t* data, size_t size) {
    writeFile("server.cfg", data, size);
    char program[] = "korvane", option[] = "--config", file[] = "server.cfg";
    char* argv[] = {program, option, file, nullptr};
    CommandLine line;
    char error[256];
    error[0] = 0;
    int result = parseCommandLine(3, argv, &line, error, (int)sizeof error);
    if (result != 0) {
        // Refused with the file's name and line number.
        if (result != 2 || strncmp(error, "server.cfg:", 11) != 0 || strnlen(error, sizeof error) >= sizeof error)
            __builtin_trap();
        return;
    }
    if (line.execCount < 0 || line.execCount > execFilesMax) __builtin_trap();
    for (int32_t i = 0; i < line.execCount; i++)
        if (!line.execFiles[i][0] || strnlen(line.execFiles[i], sizeof line.execFiles[i]) >= sizeof line.execFiles[i])
            __builtin_trap();
    if (line.rotationCount < 0 || line.rotationCount > rotationMax) __builtin_trap();
    for (int32_t i = 0; i < line.rotationCount; i++)
        if (!validMission(line.rotation[i])) __builtin_trap();
    // -1 passes unchecked as the value for no mission; any other number has to name a valid one.
    if (line.mission != -1 && !validMission(line.mission)) __builtin_trap();
    if (strnlen(line.serverName, sizeof line.serverName) >= sizeof line.serverName ||
        strnlen(line.name, sizeof line.name) >= sizeof line.name)
        __builtin_trap();
}

}  // namespace

// libFuzzer calls this once, before the first input. Moving into a fresh directory makes all the
// relative paths used here land there.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!mkdtemp(workDir) || chdir(workDir) != 0 || mkdir("data", 0755) != 0) abort();
    char path[64];
    for (const char* d : missionFolders) {
        if (mkdir(d, 0755) != 0) abort();
        for (const char* f : missionFiles) {
            snprintf(path, sizeof path, "%s/%s", d, f);
            writeFile(path, (const uint8_t*)"x", 1);
        }
    }
    atexit(removeWorkDir);
    logEcho = 0;
    headlessRun = 1;
    resetNetwork();
    return 0;
}

// The first byte picks the reader by its remainder, so 14 goes to case 6, and the rest becomes the
// file. An empty input has no such byte and is skipped; a single byte tests an empty file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    switch (data[0] % 8) {
    case 0: readConfigFile(data + 1, size - 1); break;
    case 1: runCommandFile(data + 1, size - 1); break;
    case 2: readScoreFile(data + 1, size - 1); break;
    case 3: readBanList(data + 1, size - 1); break;
    case 4: readCountdown(data + 1, size - 1); break;
    case 5: readMissionList(data + 1, size - 1); break;
    case 6: readSettingsFile(data + 1, size - 1); break;
    default: readServerConfig(data + 1, size - 1); break;
    }
    return 0;
}
