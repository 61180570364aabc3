// The command interpreter of the chat line: chat, team chat and the host's
// administration (kick, bans, spectator view, recording, rotation).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chat/chat_line.h"
#include "chat/console_answer.h"
#include "chat/commands.h"
#include "chat/message_log.h"
#include "common/config_image.h"
#include "common/game_state.h"
#include "common/network_settings.h"
#include "common/message_log.h"
#include "match/host_bots.h"
#include "match/server_counters.h"
#include "net/address_bans.h"
#include "net/ban_list.h"
#include "net/host_state.h"
#include "net/protocol.h"
#include "net/session.h"
#include "net/session_messages.h"
#include "net/session_table.h"
#include "net/transport.h"
#include "replay/replay.h"
#include "sim/human.h"

namespace {

enum CommandRole : int32_t { EitherRole, HostRole, ClientRole };

struct ChatCommand {
    const char* word;
    CommandRole role;
    void (*run)(const char* argument);
};

// ---- helpers -------------------------------------------------------------

// An entry number the host may act on: below maxPlayers (and the table).
bool playerNumberValid(int32_t n) { return n >= 0 && n < maxPlayers && n < sessionCount; }

// The player a command names. A word that is no number names player 0, but a
// command given no argument at all names nobody: a bare "view" goes back to
// the random view, and a bare "kick" must not throw out player 0.
int32_t playerNumber(const char* argument) {
    if (!argument[0]) return -1;
    return commandNumber(argument);
}

void playerNumberError() {
    logLine("player number error", colourMagenta);
    consoleRefused();
}

// An entry a kick or a ban can act on: a valid number with a player in it.
// A free entry has nobody to throw out, and its slot's address and identity
// belong to nobody (or to a connection that has not joined yet).
bool playerPresent(int32_t n) { return playerNumberValid(n) && sessionTable[n].active; }

// A client's own name; before the host's Welcome there is no own entry yet,
// so the configured name stands in.
const char* ownName() {
    if (sessionIndex >= 0 && sessionIndex < sessionCount) return sessionTable[sessionIndex].name;
    return configPlayerName();
}

void sendText(const char* text, uint8_t kind) {
    uint8_t out[maxTextLength];
    int32_t n = encodeChat(out, text);
    sendMessage(out, n, kind, 0);
}

// Announces "<name><what>" in yellow and lets the connection go once its
// last messages are out, so the player still reads why.
void removePlayer(int32_t n, const char* what, const char* kind) {
    char text[64];
    snprintf(text, sizeof text, "%s%s", sessionTable[n].name, what);
    LogEvent event{.kind = kind, .slot = -1, .name = nullptr, .otherSlot = n, .otherName = sessionTable[n].name,
                   .reason = "operator"};
    beginLogEvent(&event);
    announce(text, colourYellow);
    endLogEvent();
    hostConnections[n].closeAfterFlush = 1;
    if (kind[0] == 'k')
        countKick("operator");
    else
        countBan("operator");
}

// A bot is the host's own program on this machine: banning its address or
// identity would shut out every bot and, by identity, the host's own. It is
// kicked instead.
bool kickedAsBot(int32_t n) {
    if (!entryIsBot(n)) return false;
    removePlayer(n, " kicked", "kick");
    return true;
}

// ---- the commands ----------------------------------------------------------

void versionCommand(const char*) { logWhite(protocolVersion); }

void helpCommand(const char*) {
    logWhite("<command list>");
    logWhite("version      help         auto");
    logWhite("kick <NUM>   ban <NUM>    unban");
    logWhite("view <NUM>   envid <NUM>  say <MSG>");
    logWhite("tsay <MSG>   wish red     wish blue");
    logWhite("retry        idban <NUM>  rec");
}

void sayCommand(const char* argument) {
    if (!argument[0]) {
        // "say" with nothing to say switches the line to team chat.
        setChatText("tsay ");
        chatOpen = 1;
        return;
    }
    char text[maxTextLength];
    if (netRole == RoleHost) {
        snprintf(text, sizeof text, "<server>:%s", argument);
        logWhite(text);
        uint8_t out[maxTextLength];
        int32_t n = encodeChat(out, text);
        broadcastMessage(out, n, Chat, -1);
    } else {
        snprintf(text, sizeof text, "%s:%s", ownName(), argument);
        logWhite(text);
        sendText(text, Chat);
    }
}

void teamSayCommand(const char* argument) {
    if (!argument[0]) return;
    char text[maxTextLength];
    snprintf(text, sizeof text, "(%s:%s)", ownName(), argument);
    logWhite(text);
    sendText(text, TeamChat);
}

void autoCommand(const char*) {
    autoRotate = autoRotate ? 0 : 1;
    logWhite(autoRotate ? "auto on" : "auto off");
}

void kickCommand(const char* argument) {
    int32_t n = playerNumber(argument);
    if (!playerPresent(n)) return playerNumberError();
    removePlayer(n, " kicked", "kick");
}

void banCommand(const char* argument) {
    int32_t n = playerNumber(argument);
    if (!playerPresent(n)) return playerNumberError();
    if (kickedAsBot(n)) return;
    NetAddress address = peerNetAddress(n);
    if (netAddressKnown(address)) {
        if (!addAddressBan(singleAddressBan(address, "operator"))) {
            logLine("address ban list full", colourMagenta);
            consoleRefused();
            return;
        }
    }
    removePlayer(n, " banned", "ban");
}

// "addbot [SKILL] [red|blue]": one more bot in the seats the host fills,
// of that skill, for that team; "kickbot": one fewer, player NUM if that is
// a bot, else the newest; "bots N": people plus bots kept at N.
void addBotCommand(const char* argument) {
    int32_t skill = 0, team = 0;
    char words[2][8] = {"", ""};
    char extra[2] = "";
    int n = sscanf(argument, "%7s %7s %1s", words[0], words[1], extra);
    for (int i = 0; i < n && i < 2; i++) {
        const char* w = words[i];
        if (w[0] >= '1' && w[0] <= '5' && w[1] == '\0' && skill == 0)
            skill = w[0] - '0';
        else if (!strcmp(w, "red") && team == 0)
            team = 1;
        else if (!strcmp(w, "blue") && team == 0)
            team = 2;
        else
            n = 3;
    }
    if (n >= 3) {
        logLine("addbot [SKILL 1..5] [red|blue]", colourMagenta);
        return;
    }
    char said[128];
    if (!addHostBot(skill, team, said, (int32_t)sizeof said)) {
        logLine(said, colourMagenta);
        consoleRefused();
        return;
    }
    logWhite(said);
    const char* failing = failingBotStart();
    if (failing[0]) {
        char text[160];
        snprintf(text, sizeof text, "last failed start: %s", failing);
        logWhite(text);
    }
}

void botsCommand(const char* argument) {
    char* end = nullptr;
    long n = strtol(argument, &end, 10);
    if (!argument[0] || end == argument || *end != '\0' || n < 0 || n > 12) {
        logLine("bots needs a number 0..12", colourMagenta);
        return;
    }
    char said[128];
    setHostBotCount((int32_t)n, said, (int32_t)sizeof said);
    logWhite(said);
}

void kickBotCommand(const char* argument) {
    int32_t n = playerNumber(argument);
    if (argument[0] && (!playerNumberValid(n) || !entryIsBot(n))) {
        logLine("no such bot", colourMagenta);
        consoleRefused();
        return;
    }
    if (!kickHostBot(argument[0] ? n : -1)) {
        logLine("no bot to kick", colourMagenta);
        consoleRefused();
    }
}

// The newest address ban is lifted, as the one ban there was used to be.
void unbanCommand(const char*) {
    AddressBan lifted;
    removeNewestAddressBan(&lifted);
    logLine("unbanned", colourYellow);
}

void idBanCommand(const char* argument) {
    int32_t n = playerNumber(argument);
    if (!playerPresent(n)) return playerNumberError();
    if (kickedAsBot(n)) return;
    addBan(hostConnections[n].envIdOf);
    saveBanList();
    removePlayer(n, " envid-banned", "ban");
}

void retryCommand(const char*) {
    // A playback has no host to connect to; connecting would end it.
    if (seenNetState == NetUp || replayMode == ReplayPlayback) return;
    stopNetwork();
    startNetwork(netRole);
    gameState = Waiting;
    logLine("connecting...", colourOrange);
    resetSession();
}

void wishRedCommand(const char*) {
    sendRecord(0, TeamWishMessage{.team = 1});
    logWhite("...RED");
}

void wishBlueCommand(const char*) {
    sendRecord(0, TeamWishMessage{.team = 2});
    logWhite("...BLUE");
}

void envIdCommand(const char* argument) {
    int32_t n = playerNumber(argument);
    if (!playerNumberValid(n)) return playerNumberError();
    if (netRole == RoleClient) {
        sendRecord(0, EnvIdQueryMessage{.sessionIndex = n});
        return;
    }
    if (!sessionTable[n].active) {
        logLine("no such player", colourMagenta);
        consoleRefused();
        return;
    }
    const uint8_t* id = hostConnections[n].envIdOf;
    char text[64];
    snprintf(text, sizeof text, "%s %02X-%02X-%02X", sessionTable[n].name, id[0], id[1], id[2]);
    logLine(text, colourPink);
}

void viewCommand(const char* argument) {
    int32_t n = playerNumber(argument);
    if (!playerNumberValid(n)) {
        spectateRandom = 1;
        return playerNumberError();
    }
    spectateRandom = 0;
    // An entry without a seat in this match shows the empty slot 12 rather
    // than a slot outside the table.
    int32_t slot = sessionTable[n].humanSlot;
    localSlot = validHumanSlot(slot) ? slot : noHumanSlot;
}

void recCommand(const char*) {
    if (replayMode == ReplayOff) {
        bool started = startRecording();
        logWhite(started ? "record start" : "record error");
        if (!started) consoleRefused();
    } else if (replayMode == ReplayRecording) {
        stopRecording();
        logWhite("record end");
    }
}

void debugQueryCommand(const char*) {
    sendRecord(0, DebugQueryMessage{});
}

void botCommand(const char*) {
    autoPlay = autoPlay ? 0 : 1;
    logWhite(autoPlay ? "debug bot mode on" : "debug bot mode off");
}

// Matched in this order; the first word that fits decides.
const ChatCommand commandTable[] = {
    {"version", EitherRole, versionCommand},
    {"help", EitherRole, helpCommand},
    {"say", EitherRole, sayCommand},
    {"tsay", ClientRole, teamSayCommand},
    {"auto", HostRole, autoCommand},
    {"kick", HostRole, kickCommand},
    {"ban", HostRole, banCommand},
    {"unban", HostRole, unbanCommand},
    {"addbot", HostRole, addBotCommand},
    {"kickbot", HostRole, kickBotCommand},
    {"bots", HostRole, botsCommand},
    {"idban", HostRole, idBanCommand},
    {"retry", ClientRole, retryCommand},
    {"wish red", ClientRole, wishRedCommand},
    {"wish blue", ClientRole, wishBlueCommand},
    {"envid", EitherRole, envIdCommand},
    {"view", HostRole, viewCommand},
    {"rec", HostRole, recCommand},
    {"getdebug", ClientRole, debugQueryCommand},
    {"bot", ClientRole, botCommand},
};

bool roleMatches(CommandRole role) {
    if (role == HostRole) return netRole == RoleHost;
    if (role == ClientRole) return netRole == RoleClient;
    return true;
}

}  // namespace

int32_t commandNumber(const char* argument) {
    errno = 0;
    char* end = nullptr;
    long long value = strtoll(argument, &end, 10);
    if (end == argument) return 0;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return (int32_t)value;
}

bool runCommand() {
    // The argument is copied out: a command may rewrite the chat line.
    char line[chatTextMax + 1];
    memcpy(line, chatText, sizeof line);
    line[chatTextMax] = '\0';
    for (const ChatCommand& command : commandTable) {
        size_t n = strlen(command.word);
        if (strncmp(line, command.word, n) != 0) continue;
        if (line[n] != '\0' && line[n] != ' ') continue;
        const char* argument = line[n] == ' ' ? line + n + 1 : line + n;
        if (roleMatches(command.role)) command.run(argument);
        return true;
    }
    return false;
}
