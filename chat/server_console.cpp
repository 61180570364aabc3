// The dedicated server's console: every line runs as if the host had typed it
// into the chat line, after the console's own commands, which only an
// operator at the console (or its admin socket) has. Standard input is
// polled, so the tick never waits for it.
#include "chat/server_console.h"

#include <arpa/inet.h>
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chat/chat_line.h"
#include "chat/commands.h"
#include "chat/log_file.h"
#include "chat/message_log.h"
#include "common/game_state.h"
#include "common/json_text.h"
#include "common/units.h"
#include "common/network_settings.h"
#include "common/text_file.h"
#include "match/host_bots.h"
#include "match/host_match.h"
#include "net/address_bans.h"
#include "net/ban_list.h"
#include "net/host_state.h"
#include "net/session.h"
#include "net/session_messages.h"
#include "net/session_table.h"
#include "net/transport.h"
#include "sim/human.h"
#include "world/mission_check.h"
#include "world/mission_table.h"

namespace {

constexpr int32_t consoleLineMax = 255;
constexpr int32_t consoleReadsPerTick = 8;
// An exec file may run other files, but not itself forever.
constexpr int32_t execDepthMax = 4;
constexpr int32_t execLinesMax = 1000;
// Ticks at the menu between a match the operator ended and the mission he
// named: the pause the rotation makes, in which the players see the scores.
constexpr int32_t operatorStartTicks = 100;

char consoleLine[consoleLineMax + 1];
int32_t consoleLength = 0;
bool consoleOverlong = false;  // the line being read is cut; its rest is dropped
bool consoleEnded = false;
int32_t execDepth = 0;

struct ConsoleCommand {
    const char* word;
    const char* usage;  // for help
    void (*run)(const char* argument);
};

// ---- the console's commands --------------------------------------------------

// Where the server is: the mission and the time left, or the menu.
void formatWhere(char* out, size_t size) {
    if (gameState == Playing && validMission(currentMission)) {
        int32_t left = remainingTicks > 0 ? remainingTicks * tickMs / 1000 : 0;
        snprintf(out, size, "mission %d (%s) playing, %d s left", (int)currentMission,
                 missionTable[currentMission].shortName, (int)left);
    } else {
        snprintf(out, size, "at the menu");
    }
}

void statusJson() {
    char line[1024];
    int32_t people = 0;
    int32_t bots = 0;
    countAdmitted(&people, &bots);
    bool playing = gameState == Playing && validMission(currentMission);
    char mission[96] = "null";
    if (playing) {
        char name[64];
        jsonString(missionTable[currentMission].shortName, name, (int32_t)sizeof name);
        snprintf(mission, sizeof mission, "%d,\"mission_name\":%s", (int)currentMission, name);
    }
    snprintf(line, sizeof line,
             "{\"kind\":\"server\",\"state\":\"%s\",\"mission\":%s,\"time_left\":%d,\"players\":%d,"
             "\"bots\":%d,\"max_players\":%d,\"closing\":%s}",
             playing ? "playing" : "menu", mission, playing && remainingTicks > 0 ? remainingTicks * tickMs / 1000 : 0,
             (int)people, (int)bots, (int)maxPlayers.load(), hostClosing ? "true" : "false");
    consolePrint(line);
    for (int32_t c = 0; c < sessionCount; c++) {
        if (formatStatusJson(c, line, (int32_t)sizeof line)) consolePrint(line);
    }
}

void statusCommand(const char* argument) {
    if (strcmp(argument, "json") == 0) return statusJson();
    if (argument[0]) {
        consolePrint("status needs nothing or json");
        consoleRefused();
        return;
    }
    char where[96];
    formatWhere(where, sizeof where);
    consolePrintf("%s%s", hostClosing ? "closing after the match: " : "", where);
    consolePrint("num name                 team score kills deaths ping address         identity state");
    int32_t shown = 0;
    for (int32_t c = 0; c < sessionCount; c++) {
        char line[160];
        if (!formatStatusLine(c, line, (int32_t)sizeof line)) continue;
        consolePrint(line);
        shown++;
    }
    if (shown == 0) consolePrint("no players");
}

// The operator's end of the running match: told to everybody, and back to
// the menu, where the caller says what comes next.
void operatorEndsMatch(const char* text) {
    announce(text, colourMagenta);
    broadcastMissionEnd();
    returnToMissionSelect();
}

// "start N": N must be a mission number and the host at its mission menu.
void startCommand(const char* argument) {
    char* end = nullptr;
    long mission = strtol(argument, &end, 10);
    if (!argument[0] || end == argument || *end != '\0' || !validMission((int)mission)) {
        consolePrintf("start needs a mission number 0..%d", missionCount - 1);
        consoleRefused();
        return;
    }
    // Missing or damaged files would end the server: say so and stay.
    char reason[200];
    if (!missionStartable((int32_t)mission, reason, (int32_t)sizeof reason)) {
        consolePrintf("mission %d cannot start: %s", (int)mission, reason);
        consoleRefused();
        return;
    }
    if (gameState == Waiting) {
        // A start file runs before the server listens: the mission starts
        // as soon as it does.
        deferredStartMission = (int32_t)mission;
        consolePrintf("mission %d starts once the server listens", (int)mission);
        return;
    }
    if (gameState == Playing) {
        // The running match ends for everybody, and the next one begins after
        // the usual pause at the menu.
        char text[96];
        snprintf(text, sizeof text, "the operator ends the match: %s is next", missionTable[mission].shortName);
        operatorEndsMatch(text);
        pendingAction = PendingStartMission;
        pendingCountdown = operatorStartTicks;
        nextMission = (int32_t)mission;
        return;
    }
    if (gameState != MissionSelect) {
        consolePrint("start works at the mission menu or in a match only");
        consoleRefused();
        return;
    }
    currentMission = (int32_t)mission;
    startMatch();
}

// "endmatch": the running match ends now, without a winner, as the end of
// its time would end it; the rotation goes on from there.
void endMatchCommand(const char* argument) {
    if (argument[0]) {
        consolePrint("endmatch takes nothing");
        consoleRefused();
        return;
    }
    if (gameState != Playing) {
        consolePrint("no match runs");
        consoleRefused();
        return;
    }
    operatorEndsMatch("the operator ends the match");
    pendingAction = PendingNone;
}

// "quit after-match": the running match is played to its end, nobody new
// joins, and then the server ends.
void quitCommand(const char* argument) {
    if (strcmp(argument, "after-match") == 0) {
        beginClosing();
        return;
    }
    if (argument[0]) {
        consolePrint("quit needs nothing or after-match");
        consoleRefused();
        return;
    }
    running = 0;
}


// "banlist": every ban; "banlist reload": both files read again, as an
// operator may have edited them by hand.
void banListCommand(const char* argument) {
    if (strcmp(argument, "reload") == 0) {
        char why[200];
        if (!loadAddressBans(why, (int32_t)sizeof why)) {
            consolePrintf("banlist: %s; the bans stay as they were", why);
            consoleRefused();
            return;
        }
        loadBanList();
        consolePrintf("banlist: %d address bans, %d identity bans", (int)addressBanCount, (int)banCount);
        return;
    }
    if (argument[0]) {
        consolePrint("banlist needs nothing or reload");
        consoleRefused();
        return;
    }
    if (addressBanCount <= 0) consolePrint("address ban: none");
    for (int32_t i = 0; i < addressBanCount && i < addressBansMax; i++) {
        char shown[64];
        formatAddressBan(addressBans[i], shown, (int32_t)sizeof shown);
        if (strcmp(addressBans[i].reason, "operator") == 0)
            consolePrintf("address ban: %s", shown);
        else
            consolePrintf("address ban: %s (%s)", shown, addressBans[i].reason);
    }
    if (banCount <= 0) consolePrint("identity bans: none");
    for (int32_t i = 0; i < banCount && i < banListSize; i++)
        consolePrintf("identity ban: %02X-%02X-%02X", banList[i][0], banList[i][1], banList[i][2]);
}

void runChatCommand(const char* line);

// An argument with a dot or a colon is an address or a prefix, anything
// else a player's number.
bool looksLikeAddress(const char* argument) { return strpbrk(argument, ".:") != nullptr; }

// "ban ADDRESS[/PREFIX]" bans addresses nobody plays from yet; "ban NUM" is
// the chat command's.
void banCommand(const char* argument) {
    if (!looksLikeAddress(argument)) {
        char line[64];
        snprintf(line, sizeof line, "ban %.40s", argument);
        runChatCommand(line);
        return;
    }
    AddressBan ban;
    if (!parseAddressBan(argument, &ban)) {
        consolePrint("ban needs a player number, an address or a prefix (10.0.0.0/8, 2001:db8::/32)");
        consoleRefused();
        return;
    }
    if (!addAddressBan(ban)) {
        consolePrintf("ban: the list holds %d bans already", (int)addressBansMax);
        consoleRefused();
        return;
    }
    char shown[64];
    formatAddressBan(ban, shown, (int32_t)sizeof shown);
    char text[96];
    snprintf(text, sizeof text, "banned %s", shown);
    logLine(text, colourYellow);
}

// "XX-XX-XX", two hexadecimal digits each.
bool parseIdentity(const char* text, uint8_t id[3]) {
    if (strlen(text) != 8 || text[2] != '-' || text[5] != '-') return false;
    for (int32_t k = 0; k < 3; k++) {
        char pair[3] = {text[3 * k], text[3 * k + 1], 0};
        char* end = nullptr;
        if (!isxdigit((unsigned char)pair[0]) || !isxdigit((unsigned char)pair[1])) return false;
        id[k] = (uint8_t)strtoul(pair, &end, 16);
    }
    return true;
}

// A bare "unban" lifts the address ban as the chat command does; with an
// argument it lifts that address or that identity only.
void unbanCommand(const char* argument) {
    if (!argument[0]) {
        setChatText("unban");
        runCommand();
        return;
    }
    AddressBan ban;
    uint8_t id[3];
    char text[96];
    if (looksLikeAddress(argument) && parseAddressBan(argument, &ban)) {
        if (!removeAddressBan(ban)) {
            consolePrintf("%s is not banned", argument);
            consoleRefused();
            return;
        }
        snprintf(text, sizeof text, "unbanned %s", argument);
        logLine(text, colourYellow);
    } else if (parseIdentity(argument, id)) {
        if (!removeBan(id)) {
            consolePrintf("%02X-%02X-%02X is not banned", id[0], id[1], id[2]);
            consoleRefused();
            return;
        }
        saveBanList();
        snprintf(text, sizeof text, "unbanned %02X-%02X-%02X", id[0], id[1], id[2]);
        logLine(text, colourYellow);
    } else {
        consolePrint("unban needs an address (1.2.3.4), a prefix (10.0.0.0/8) or an identity (XX-XX-XX)");
        consoleRefused();
    }
}

// "auto on" and "auto off" say what they mean whatever the state; a bare
// "auto" flips it as the chat command does.
void autoCommand(const char* argument) {
    if (!argument[0]) {
        setChatText("auto");
        runCommand();
        return;
    }
    if (strcmp(argument, "on") != 0 && strcmp(argument, "off") != 0) {
        consolePrint("auto needs on or off");
        consoleRefused();
        return;
    }
    autoRotate = strcmp(argument, "on") == 0 ? 1 : 0;
    logWhite(autoRotate ? "auto on" : "auto off");
}

void execCommand(const char* argument) {
    if (!argument[0]) {
        consolePrint("exec needs a file");
        consoleRefused();
        return;
    }
    if (!runConsoleFile(argument)) consoleRefused();
}

void helpCommand(const char*);

// "addbot", "kickbot [NUM]" and "bots N" are host commands of the chat line too.
void botCommand(const char* word, const char* argument) {
    char line[64];
    snprintf(line, sizeof line, argument[0] ? "%s %.40s" : "%s", word, argument);
    runChatCommand(line);
}
void addBotConsoleCommand(const char* argument) { botCommand("addbot", argument); }
void kickBotConsoleCommand(const char* argument) { botCommand("kickbot", argument); }
void botsConsoleCommand(const char* argument) { botCommand("bots", argument); }

// Matched in this order before the chat commands; the first word that fits decides.
const ConsoleCommand consoleCommands[] = {
    {"status", "status [json]", statusCommand},
    {"start", "start <NUM>", startCommand},
    {"map", "map <NUM>", startCommand},
    {"endmatch", "endmatch", endMatchCommand},
    {"quit", "quit [after-match]", quitCommand},
    {"banlist", "banlist [reload]", banListCommand},
    {"ban", "ban <NUM>|<ADDRESS>", banCommand},
    {"unban", "unban [<ADDRESS>|<ID>]", unbanCommand},
    {"auto", "auto [on|off]", autoCommand},
    {"exec", "exec <FILE>", execCommand},
    {"addbot", "addbot [<1-5>] [<TEAM>]", addBotConsoleCommand},
    {"kickbot", "kickbot [<NUM>]", kickBotConsoleCommand},
    {"bots", "bots <N>", botsConsoleCommand},
    {"help", "help", helpCommand},
};

void helpCommand(const char*) {
    setChatText("help");
    runCommand();
    consolePrint("<console commands>");
    // Three to a line, in columns, as the chat help has them.
    const int32_t count = (int32_t)(sizeof consoleCommands / sizeof consoleCommands[0]);
    for (int32_t first = 0; first < count; first += 3) {
        char line[128] = "";
        for (int32_t k = first; k < first + 3 && k < count; k++) {
            size_t used = strlen(line);
            bool last = k + 1 == first + 3 || k + 1 == count;
            snprintf(line + used, sizeof line - used, last ? "%s" : "%-24s", consoleCommands[k].usage);
        }
        consolePrint(line);
    }
}

void runChatCommand(const char* line) {
    setChatText(line);
    chatOpen = 0;
    bool known = runCommand();
    // The console has no line to keep open ("say" alone).
    chatOpen = 0;
    emptyChatLine();
    if (!known) {
        char word[64];
        size_t n = strcspn(line, " ");
        if (n >= sizeof word) n = sizeof word - 1;
        memcpy(word, line, n);
        word[n] = 0;
        consolePrintf("unknown command: %s", word);
        consoleUnknown();
    }
}

void consoleByte(char c) {
    if (c == '\n') {
        consoleLine[consoleLength] = '\0';
        if (consoleOverlong) fprintf(stderr, "console: line longer than %d characters cut\n", consoleLineMax);
        runConsoleLine(consoleLine);
        consoleLength = 0;
        consoleOverlong = false;
        return;
    }
    if (c == '\r') return;
    if (consoleLength < consoleLineMax)
        consoleLine[consoleLength++] = c;
    else
        consoleOverlong = true;
}

}  // namespace

namespace {

const char* teamOf(int32_t c) {
    int32_t h = entryHuman(c);
    if (gameState == Playing && h >= 0) return humans[h].team == 0 ? "RED" : "BLUE";
    return "-";
}

}  // namespace

bool formatStatusLine(int32_t c, char* out, int32_t size) {
    if (c < 0 || c >= sessionCount || !sessionTable[c].active) return false;
    const SessionEntry& e = sessionTable[c];
    const HostConnection& hc = hostConnections[c];
    bool playing = gameState == Playing && hc.inMatch;
    char address[INET6_ADDRSTRLEN] = "-";
    NetAddress peer = peerNetAddress(c);
    if (netAddressKnown(peer)) formatNetAddress(peer, address, (int32_t)sizeof address);
    char ping[16] = "-";
    if (e.ping >= 0) snprintf(ping, sizeof ping, "%d", e.ping);
    // A name with blanks or quotes is quoted, so that the columns after it
    // stay where a reader splitting on blanks expects them.
    char name[2 * sizeof e.name + 3];
    if (strpbrk(e.name, " \t\"\\")) {
        int32_t n = 0;
        name[n++] = '"';
        for (const char* p = e.name; *p; p++) {
            if (*p == '"' || *p == '\\') name[n++] = '\\';
            name[n++] = *p;
        }
        name[n++] = '"';
        name[n] = '\0';
    } else {
        snprintf(name, sizeof name, "%s", e.name);
    }
    snprintf(out, (size_t)size, "%3d %-20s %-4s %5d %5d %6d %4s %-15s %02X-%02X-%02X %s%s", c, name, teamOf(c),
             e.score, e.kills, e.deaths, ping, address, hc.envIdOf[0], hc.envIdOf[1], hc.envIdOf[2],
             playing ? "in match" : "watching", entryIsBot(c) ? " bot" : "");
    // A bot's skill after the word.
    int32_t skill = hostBotSkillOfEntry(c);
    size_t used = strlen(out);
    if (skill > 0 && used + 3 < (size_t)size) snprintf(out + used, (size_t)size - used, " %d", (int)skill);
    return true;
}

bool formatStatusJson(int32_t c, char* out, int32_t size) {
    if (c < 0 || c >= sessionCount || !sessionTable[c].active) return false;
    const SessionEntry& e = sessionTable[c];
    const HostConnection& hc = hostConnections[c];
    char address[INET6_ADDRSTRLEN] = "";
    NetAddress peer = peerNetAddress(c);
    if (netAddressKnown(peer)) formatNetAddress(peer, address, (int32_t)sizeof address);
    char name[6 * sizeof e.name + 3];
    jsonString(e.name, name, (int32_t)sizeof name);
    char skill[8] = "null";
    if (hostBotSkillOfEntry(c) > 0) snprintf(skill, sizeof skill, "%d", (int)hostBotSkillOfEntry(c));
    snprintf(out, (size_t)size,
             "{\"kind\":\"player\",\"slot\":%d,\"name\":%s,\"team\":\"%s\",\"score\":%d,\"kills\":%d,"
             "\"deaths\":%d,\"ping\":%d,\"address\":\"%s\",\"identity\":\"%02X-%02X-%02X\",\"in_match\":%s,"
             "\"bot\":%s,\"skill\":%s}",
             (int)c, name, teamOf(c), e.score, e.kills, e.deaths, e.ping, address, hc.envIdOf[0], hc.envIdOf[1],
             hc.envIdOf[2], gameState == Playing && hc.inMatch ? "true" : "false", entryIsBot(c) ? "true" : "false",
             skill);
    return true;
}

void beginClosing() {
    if (hostClosing) {
        consolePrint("already closing after the match");
        return;
    }
    hostClosing = 1;
    logWhite("closing: no new joins, the server ends when no match runs");
}

void runConsoleLine(const char* line) {
    while (*line == ' ' || *line == '\t') line++;
    if (!line[0]) return;
    for (const ConsoleCommand& command : consoleCommands) {
        size_t n = strlen(command.word);
        if (strncmp(line, command.word, n) != 0) continue;
        if (line[n] != '\0' && line[n] != ' ') continue;
        command.run(line[n] == ' ' ? line + n + 1 : line + n);
        return;
    }
    runChatCommand(line);
}

bool runConsoleFile(const char* path) {
    if (execDepth >= execDepthMax) {
        consolePrintf("exec: %s: files run each other too deep", path);
        char text[320];
        snprintf(text, sizeof text, "exec: %.280s: files run each other too deep", path);
        logFileLine(text);
        return false;
    }
    // Read whole first: a device or a FIFO named by mistake is refused
    // instead of being read for ever, and each depth has a text of its own.
    static char fileText[execDepthMax][textFileMax + 1];
    char* text = fileText[execDepth];
    char reason[600];
    int32_t length = readTextFile(path, text, reason, (int32_t)sizeof reason);
    if (length < 0) {
        consolePrintf("exec: %s", reason);
        char text[640];
        snprintf(text, sizeof text, "exec: %s", reason);
        logFileLine(text);
        return false;
    }
    execDepth++;
    int32_t at = 0;
    TextLine read;
    for (int32_t n = 0; n < execLinesMax && running && nextTextLine(text, length, &at, &read); n++) {
        // The rest of an overlong line is no command of its own.
        char line[consoleLineMax + 1];
        int32_t kept = read.length < consoleLineMax ? read.length : consoleLineMax;
        memcpy(line, read.start, (size_t)kept);
        line[kept] = 0;
        const char* command = line;
        while (*command == ' ' || *command == '\t') command++;
        if (!command[0] || command[0] == '#') continue;
        runConsoleLine(command);
    }
    execDepth--;
    return true;
}

void pollServerConsole() {
    for (int32_t reads = 0; reads < consoleReadsPerTick && !consoleEnded && running; reads++) {
        pollfd input{0, POLLIN, 0};
        if (poll(&input, 1, 0) <= 0) return;
        if (input.revents & POLLNVAL) {
            consoleEnded = true;
            return;
        }
        char chunk[256];
        ssize_t n = read(0, chunk, sizeof chunk);
        if (n < 0) {
            if (errno != EAGAIN && errno != EINTR) consoleEnded = true;
            return;
        }
        // End of input leaves the server running: it is then run by nobody's
        // console but still serves its players.
        if (n == 0) {
            consoleEnded = true;
            if (consoleLength > 0) consoleByte('\n');
            return;
        }
        for (ssize_t i = 0; i < n && running; i++) consoleByte(chunk[i]);
    }
}
