#include "lobby/network_dialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/byte_packer.h"
#include "common/config_image.h"
#include "common/data_path.h"
#include "common/game_state.h"
#include "common/network_settings.h"
#include "common/settings_table.h"
#include "common/utf8_text.h"
#include "lobby/lobby_client.h"
#include "lobby/server_probe.h"

NetworkDialog networkDialog;
ServerEntry serverList[serverListSize];
int32_t listCount = 0;
std::atomic<int32_t> fetchCountdown{0};
std::mutex dialogLock;

namespace {

const char versionText[] = "1.8";
const char countdownFile[] = "./data/rwt.dat";
constexpr int32_t longestSavedWait = 600;  // seconds; a damaged file must not lock the button

// Cuts src to size - 1 characters and terminates dst, so size must be at least 1.
void setText(char* dst, int32_t size, const char* src) { snprintf(dst, (size_t)size, "%s", src); }

// The decimal value of the first maxChars characters, as the edits are read:
// leading blanks, a sign, digits; anything else ends the number.
int32_t decimalValue(const char* text, int32_t maxChars) {
    int32_t i = 0;
    while (i < maxChars && (text[i] == ' ' || text[i] == '\t')) i++;
    bool negative = false;
    // The sign uses up one of the maxChars characters: with a limit of 4, "-1500" reads as -150.
    if (i < maxChars && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int32_t value = 0;
    // No overflow check is made here; the callers pass limits of 4 or 2, which keep the value
    // under 10000. Text without digits gives 0.
    for (; i < maxChars && text[i] >= '0' && text[i] <= '9'; i++) value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

// The OEM code page of a Japanese system is 932; here the locale says so.
bool japaneseSystem() {
    // This is the order in which the locale system ranks these variables. The first one that is
    // not empty decides, even when a later one starts with "ja".
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* name : names) {
        const char* value = getenv(name);
        if (value && value[0]) return strncmp(value, "ja", 2) == 0;
    }
    return false;
}

}  // namespace

// Reading stops after six digits, enough to reject a number that is too long while value stays
// below 1000000. " 1092 " passes and yields "1092"; "10 92" fails because text remains after the
// blanks. Leading zeros are kept in digits.
bool dialogPortValid(const char* text, char* digits) {
    int32_t i = 0;
    while (text[i] == ' ' || text[i] == '\t') i++;
    int32_t first = i, value = 0;
    while (text[i] >= '0' && text[i] <= '9' && i - first < 6) value = value * 10 + (text[i++] - '0');
    int32_t count = i - first;
    while (text[i] == ' ' || text[i] == '\t') i++;
    if (text[i] != 0 || count == 0 || count > 5 || value < 1 || value > 65535) return false;
    if (digits) snprintf(digits, 6, "%.*s", (int)count, text + first);
    return true;
}

const char* dialogPortProblem(const char* text) { return dialogPortValid(text) ? "" : "PORT 1-65535"; }

namespace {

void formatServerNameFor(const char* name, char* dst, int32_t size) {
    char player[21];
    size_t length = strnlen(name, 20);
    memcpy(player, name, length);
    player[length] = 0;
    snprintf(dst, (size_t)size, "%s's korvane online test%s server%s", player, versionText,
             japaneseSystem() ? " [JP]" : "");
}

// The name the dialog showed when it opened: a NAME left as it was is not
// saved (it may be this run's --name).
char nameAtOpen[21];

}  // namespace

namespace {

// What the last game left for the dialog to show and retry.
struct LastGame {
    int32_t ended;  // 1 once offerRetry was called
    char farewell[dialogTextSize];
    char address[128];
    char port[8];
    int32_t practice;
};
LastGame lastGame;

}  // namespace

void offerRetry(const char* notice, const char* why) {
    lastGame.ended = 1;
    if (notice[0] && why[0])
        snprintf(lastGame.farewell, sizeof lastGame.farewell, "%.120s - %.120s", notice, why);
    else
        snprintf(lastGame.farewell, sizeof lastGame.farewell, "%.120s", notice[0] ? notice : why);
    snprintf(lastGame.address, sizeof lastGame.address, "%s", serverAddress);
    snprintf(lastGame.port, sizeof lastGame.port, "%s", serverPortText);
    lastGame.practice = practiceGame;
}

void formatDefaultServerName(char* dst, int32_t size) { formatServerNameFor(configPlayerName(), dst, size); }

void dialogPlayerName(const char* typed, char out[21]) {
    while (*typed == ' ' || *typed == '\t') typed++;
    char trimmed[dialogTextSize];
    snprintf(trimmed, sizeof trimmed, "%s", typed);
    size_t n = strlen(trimmed);
    while (n > 0 && (trimmed[n - 1] == ' ' || trimmed[n - 1] == '\t')) trimmed[--n] = 0;
    copyUtf8Prefix(out, 21, trimmed);
}

void loadFetchCountdown() {
    int32_t value = 10;
    FILE* f = openDataFile(countdownFile, "rb");
    if (f) {
        uint8_t bytes[4];
        if (fread(bytes, 1, 4, f) == 4) value = (int32_t)getU32(bytes);
        fclose(f);
    }
    if (value < 0) value = 0;
    if (value > longestSavedWait) value = longestSavedWait;
    fetchCountdown = value;
}

void saveFetchCountdown() {
    FILE* f = openDataFile(countdownFile, "wb");
    if (!f) return;
    uint8_t bytes[4];
    putU32(bytes, (uint32_t)fetchCountdown.load());
    fwrite(bytes, 1, 4, f);
    fclose(f);
}

void openNetworkDialog() {
    {
        std::lock_guard<std::mutex> hold(dialogLock);
        NetworkDialog& d = networkDialog;
        memset(&d, 0, sizeof d);
        setText(d.port, dialogTextSize, "1092");
        snprintf(nameAtOpen, sizeof nameAtOpen, "%.20s", configPlayerName());
        setText(d.playerName, dialogTextSize, nameAtOpen);
        formatDefaultServerName(d.serverName, dialogTextSize);
        // A game is announced to the world only when asked for.
        d.publicTicked = 0;
        setText(d.maxPlayersText, dialogTextSize, "10");
        setText(d.timeLimitText, dialogTextSize, "150");
        setText(d.botsText, dialogTextSize, "0");
        setText(d.practiceBotsText, dialogTextSize, "5");
        setText(d.practiceSkillText, dialogTextSize, "3");
        d.practiceMission = -1;
        setText(d.fetchLabel, sizeof d.fetchLabel, "GET SERVER LIST");
        d.fetchEnabled = 1;
        d.selected = -1;
        d.listServers = -1;
        if (lastGame.ended) {
            setText(d.message, dialogTextSize, lastGame.farewell);
            setText(d.address, dialogTextSize, lastGame.practice ? "" : lastGame.address);
            if (!lastGame.practice) setText(d.port, dialogTextSize, lastGame.port);
            d.practiceTicked = lastGame.practice;
            snprintf(d.practiceBotsText, dialogTextSize, "%d", (int)practiceBots);
            snprintf(d.practiceSkillText, dialogTextSize, "%d", (int)practiceSkill);
            d.practiceMission = practiceMission;
            d.retryOffered = 1;
        }
    }
    netRole = RoleNone;
    loadFetchCountdown();
    if (fetchCountdown > 0) {
        {
            std::lock_guard<std::mutex> hold(dialogLock);
            networkDialog.fetchEnabled = 0;
        }
        startLobbyThread(countdownLoop, false);
    }
    loadListFile();
}

void pressStart() {
    std::lock_guard<std::mutex> hold(dialogLock);
    NetworkDialog& d = networkDialog;
    // A port the transport cannot use is refused here, where it can still be
    // typed again, rather than cut to a different port that nobody asked for.
    // A practice game finds a port of its own.
    char digits[6] = "1092";
    if (!d.practiceTicked && !dialogPortValid(d.port, digits)) return;
    snprintf(serverAddress, sizeof serverAddress, "%.127s", d.address);
    snprintf(serverPortText, sizeof serverPortText, "%s", digits);
    // A new NAME is this run's and the saved one; an empty one keeps the old.
    char name[21];
    dialogPlayerName(d.playerName, name);
    if (name[0] && strcmp(name, nameAtOpen) != 0) {
        // The server's default title follows the name unless it was edited.
        char oldDefault[dialogTextSize];
        formatServerNameFor(nameAtOpen, oldDefault, dialogTextSize);
        if (strcmp(d.serverName, oldDefault) == 0) formatServerNameFor(name, d.serverName, dialogTextSize);
        setSettingText(setting(SetPlayerName), configImage, name);
        d.nameChanged = 1;
    }
    practiceGame = 0;
    if (d.practiceTicked) {
        // A host of our own on loopback: address and port are found when it starts.
        netRole = RoleClient;
        practiceGame = 1;
        int32_t bots = decimalValue(d.practiceBotsText, 2);
        practiceBots = bots < 1 ? 1 : bots > 11 ? 11 : bots;
        int32_t skill = decimalValue(d.practiceSkillText, 1);
        practiceSkill = skill < 1 ? 1 : skill > 5 ? 5 : skill;
        practiceMission = d.practiceMission >= 0 ? d.practiceMission : -1;
        announceOn = 0;
    } else if (d.serverTicked) {
        netRole = RoleHost;
        int32_t players = decimalValue(d.maxPlayersText, 4);
        maxPlayers = players < 2 ? 2 : players > 12 ? 12 : players;
        int32_t seconds = decimalValue(d.timeLimitText, 4);
        if (seconds > 3600) seconds = 3600;
        timeLimitTicks = seconds * 1000 / 30;
        int32_t bots = decimalValue(d.botsText, 2);
        hostBotTarget = bots < 0 ? 0 : bots > 12 ? 12 : bots;
        if (d.publicTicked) {
            snprintf(serverTitle, sizeof serverTitle, "%.59s", d.serverName);
            startAnnouncer();
        } else {
            announceOn = 0;
        }
    } else {
        netRole = RoleClient;
    }
    fetchCountdown = 0;
    d.closed = 1;
}

void pressRetry() {
    {
        std::lock_guard<std::mutex> hold(dialogLock);
        NetworkDialog& d = networkDialog;
        if (!d.retryOffered) return;
        // The last game as it was, whatever was typed since.
        d.serverTicked = 0;
        d.practiceTicked = lastGame.practice;
        if (!lastGame.practice) {
            setText(d.address, dialogTextSize, lastGame.address);
            setText(d.port, dialogTextSize, lastGame.port);
        }
    }
    pressStart();
}

// Unlike closeNetworkDialog, which leaves netRole as it was, this sets it back to RoleNone.
// Neither touches fetchCountdown, whereas START sets it to 0.
void pressExit() {
    netRole = RoleNone;
    std::lock_guard<std::mutex> hold(dialogLock);
    networkDialog.closed = 1;
}

void closeNetworkDialog() {
    std::lock_guard<std::mutex> hold(dialogLock);
    networkDialog.closed = 1;
}

namespace {

void fetchPage(int32_t page) {
    {
        std::lock_guard<std::mutex> hold(dialogLock);
        if (!networkDialog.fetchEnabled) return;
        networkDialog.fetchEnabled = 0;
        networkDialog.listPage = page;
    }
    startLobbyThread([] {
        int32_t wanted;
        {
            std::lock_guard<std::mutex> hold(dialogLock);
            wanted = networkDialog.listPage;
        }
        fetchServerList(wanted);
        // Each listed server is asked how it stands while the button counts down.
        startServerProbes();
        countdownLoop();
    }, false);
}

}  // namespace

void pressGetServerList() { fetchPage(0); }

void pressListPage(int32_t step) {
    int32_t page;
    {
        std::lock_guard<std::mutex> hold(dialogLock);
        page = networkDialog.listPage + (step > 0 ? 1 : -1);
        if (page < 0 || (step > 0 && !listHasNextPage())) return;
    }
    fetchPage(page);
}

namespace {

// The pages the lobby's list fills, as far as the lobby said: -1 when it did
// not. The page shown counts, if servers went since the lobby counted them.
int32_t listPageCount() {
    const NetworkDialog& d = networkDialog;
    if (d.listServers < 0) return -1;
    int32_t pages = (d.listServers + serverListSize - 1) / serverListSize;
    return pages > d.listPage + 1 ? pages : d.listPage + 1;
}

}  // namespace

bool listHasNextPage() {
    if (listCount < serverListSize) return false;
    int32_t pages = listPageCount();
    return pages < 0 || networkDialog.listPage + 1 < pages;
}

void formatListPage(char* out, int32_t size) {
    const NetworkDialog& d = networkDialog;
    int32_t pages = listPageCount();
    out[0] = 0;
    if (d.listPage == 0 && (pages >= 0 ? pages <= 1 : !listHasNextPage())) return;
    if (pages >= 0)
        snprintf(out, (size_t)size, "page %d of %d", (int)(d.listPage + 1), (int)pages);
    else
        snprintf(out, (size_t)size, "page %d", (int)(d.listPage + 1));
}

void selectServer(int32_t index) {
    std::lock_guard<std::mutex> hold(dialogLock);
    // Checked under the lock because a fetch may replace the list while the dialog is open. An
    // index outside it leaves the selection and the fields as they were.
    if (index < 0 || index >= listCount) return;
    networkDialog.selected = index;
    setText(networkDialog.address, dialogTextSize, serverList[index].address);
    setText(networkDialog.port, dialogTextSize, serverList[index].port);
}

