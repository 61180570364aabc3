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
#include "chat/message_log.h"
#include "common/game_state.h"
#include "common/network_settings.h"
#include "common/text_file.h"
#include "match/host_bots.h"
#include "match/host_match.h"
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

void statusCommand(const char*) {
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

// "start N": N must be a mission number and the host at its mission menu.
void startCommand(const char* argument) {
    char* end = nullptr;
    long mission = strtol(argument, &end, 10);
    if (!argument[0] || end == argument || *end != '\0' || !validMission((int)mission)) {
        consolePrintf("start needs a mission number 0..%d", missionCount - 1);
        return;
    }
    if (gameState != MissionSelect) {
        consolePrint("start works at the mission menu only");
        return;
    }
    // Missing or damaged files would end the server: say so and stay.
    char reason[200];
    if (!missionStartable((int32_t)mission, reason, (int32_t)sizeof reason)) {
        consolePrintf("mission %d cannot start: %s", (int)mission, reason);
        return;
    }
    currentMission = (int32_t)mission;
    startMatch();
}

void quitCommand(const char*) { running = 0; }

void formatAddress(uint32_t address, char* out, size_t size) {
    in_addr a;
    a.s_addr = address;
    if (!inet_ntop(AF_INET, &a, out, (socklen_t)size)) snprintf(out, size, "?");
}

void banListCommand(const char*) {
    char address[INET_ADDRSTRLEN] = "none";
    if (bannedAddress != 0) formatAddress(bannedAddress, address, sizeof address);
    consolePrintf("address ban: %s", address);
    if (banCount <= 0) consolePrint("identity bans: none");
    for (int32_t i = 0; i < banCount && i < banListSize; i++)
        consolePrintf("identity ban: %02X-%02X-%02X", banList[i][0], banList[i][1], banList[i][2]);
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
    in_addr address;
    uint8_t id[3];
    char text[96];
    if (inet_pton(AF_INET, argument, &address) == 1) {
        if (bannedAddress == 0 || address.s_addr != bannedAddress) {
            consolePrintf("%s is not banned", argument);
            return;
        }
        bannedAddress = 0;
        snprintf(text, sizeof text, "unbanned %s", argument);
        logLine(text, colourYellow);
    } else if (parseIdentity(argument, id)) {
        if (!removeBan(id)) {
            consolePrintf("%02X-%02X-%02X is not banned", id[0], id[1], id[2]);
            return;
        }
        snprintf(text, sizeof text, "unbanned %02X-%02X-%02X", id[0], id[1], id[2]);
        logLine(text, colourYellow);
    } else {
        consolePrint("unban needs an address (1.2.3.4) or an identity (XX-XX-XX)");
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
        return;
    }
    autoRotate = strcmp(argument, "on") == 0 ? 1 : 0;
    logWhite(autoRotate ? "auto on" : "auto off");
}

void execCommand(const char* argument) {
    if (!argument[0]) {
        consolePrint("exec needs a file");
        return;
    }
    runConsoleFile(argument);
}

void helpCommand(const char*);

void runChatCommand(const char* line);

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
    {"status", "status", statusCommand},
    {"start", "start <NUM>", startCommand},
    {"quit", "quit", quitCommand},
    {"banlist", "banlist", banListCommand},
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

bool formatStatusLine(int32_t c, char* out, int32_t size) {
    if (c < 0 || c >= sessionCount || !sessionTable[c].active) return false;
    const SessionEntry& e = sessionTable[c];
    const HostConnection& hc = hostConnections[c];
    bool playing = gameState == Playing && hc.inMatch;
    int32_t h = entryHuman(c);
    const char* team = "-";
    if (gameState == Playing && h >= 0) team = humans[h].team == 0 ? "RED" : "BLUE";
    char address[INET_ADDRSTRLEN] = "-";
    uint32_t peer = peerAddress(c);
    if (peer != 0) formatAddress(peer, address, sizeof address);
    char ping[16] = "-";
    if (e.ping >= 0) snprintf(ping, sizeof ping, "%d", e.ping);
    snprintf(out, (size_t)size, "%3d %-20.20s %-4s %5d %5d %6d %4s %-15s %02X-%02X-%02X %s%s", c, e.name, team,
             e.score, e.kills, e.deaths, ping, address, hc.envIdOf[0], hc.envIdOf[1], hc.envIdOf[2],
             playing ? "in match" : "watching", entryIsBot(c) ? " bot" : "");
    // A bot's skill after the word.
    int32_t skill = hostBotSkillOfEntry(c);
    size_t used = strlen(out);
    if (skill > 0 && used + 3 < (size_t)size) snprintf(out + used, (size_t)size - used, " %d", (int)skill);
    return true;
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
        return false;
    }
    execDepth++;
    int32_t at = 0;
    for (int32_t n = 0; n < execLinesMax && running && at < length; n++) {
        const char* start = text + at;
        const char* end = (const char*)memchr(start, '\n', (size_t)(length - at));
        int32_t lineLength = end ? (int32_t)(end - start) : length - at;
        at += lineLength + 1;
        // The rest of an overlong line is no command of its own.
        char line[consoleLineMax + 1];
        int32_t kept = lineLength < consoleLineMax ? lineLength : consoleLineMax;
        memcpy(line, start, (size_t)kept);
        line[kept] = 0;
        line[strcspn(line, "\r")] = 0;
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
