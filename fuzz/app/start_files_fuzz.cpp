// The small files the program reads at start-up or in play, on arbitrary
// bytes, by the first byte:
//   0  config.dat, then the player name and key table read from it
//   1  cmd.txt, each of its lines then run as a command of the host's chat line
//   2  score.txt, with totals added to it and the rewritten file read again
//   3  banlist.txt, then saved and read back unchanged
//   4  data/rwt.dat, the dialog's saved countdown
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "app/config_file.h"
#include "app/score_file.h"
#include "chat/chat_line.h"
#include "chat/commands.h"
#include "chat/message_log.h"
#include "common/config_image.h"
#include "common/game_state.h"
#include "lobby/network_dialog.h"
#include "net/ban_list.h"
#include "net/transport.h"

namespace {

char workDir[] = "/tmp/korvane_fuzz_files_XXXXXX";
const char* const fileNames[] = {"config.dat", "cmd.txt",     "score.txt",     "score.txt.tmp",
                                 "banlist.txt", "banlist.txt.tmp", "again.txt",  "again.txt.tmp",
                                 "data/rwt.dat", "replay.dat"};

void removeWorkDir() {
    if (chdir(workDir) != 0) return;
    for (const char* n : fileNames) unlink(n);
    rmdir("data");
    if (chdir("/") != 0) return;
    rmdir(workDir);
}

void writeFile(const char* path, const uint8_t* data, size_t size) {
    FILE* f = fopen(path, "wb");
    if (!f) abort();
    if (size > 0 && fwrite(data, 1, size, f) != size) abort();
    fclose(f);
}

void readConfigFile(const uint8_t* data, size_t size) {
    writeFile("config.dat", data, size);
    if (!readConfig("config.dat")) __builtin_trap();
    if (strnlen(configPlayerName(), configSize) >= configSize) __builtin_trap();
    for (int32_t field = CfgLookUp; field <= CfgFire; field++) {
        uint8_t key = boundKey(field);
        if (key != 0 && configImage[field] >= keyTableSize) __builtin_trap();
    }
}

void runCommandFile(const uint8_t* data, size_t size) {
    writeFile("cmd.txt", data, size);
    readCommandFileFrom("cmd.txt");
    netRole = 0;
    gameState = MissionSelect;
    for (int32_t i = 0; i < commandLineCount; i++) {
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
    memcpy(kept, banList, sizeof kept);
    for (int32_t i = 0; i < count; i++)
        if (!isBanned(kept[i])) __builtin_trap();
    if (!saveBanListTo("again.txt")) __builtin_trap();
    loadBanListFrom("again.txt");
    if (banCount != count || memcmp(kept, banList, (size_t)count * 3) != 0) __builtin_trap();
}

void readCountdown(const uint8_t* data, size_t size) {
    writeFile("data/rwt.dat", data, size);
    loadFetchCountdown();
    if (fetchCountdown < 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!mkdtemp(workDir) || chdir(workDir) != 0 || mkdir("data", 0755) != 0) abort();
    atexit(removeWorkDir);
    logEcho = 0;
    headlessRun = 1;
    resetNetwork();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    switch (data[0] % 5) {
    case 0: readConfigFile(data + 1, size - 1); break;
    case 1: runCommandFile(data + 1, size - 1); break;
    case 2: readScoreFile(data + 1, size - 1); break;
    case 3: readBanList(data + 1, size - 1); break;
    default: readCountdown(data + 1, size - 1); break;
    }
    return 0;
}
