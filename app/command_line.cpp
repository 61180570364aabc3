#include "app/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/tick_timing.h"
#include "common/config_image.h"
#include "common/game_state.h"
#include "common/network_settings.h"
#include "common/utf8_text.h"
#include "world/mission_table.h"

const char* const usageText =
    "usage: korvane [a|b|r] [options]\n"
    "  a, b                   debug pacing of the network threads\n"
    "  r                      play back replay.dat as a spectator\n"
    "  --host                 be the host (no network dialog)\n"
    "  --join ADDRESS         join the host at ADDRESS (no network dialog)\n"
    "  --port N               port to listen on or join (default 1092)\n"
    "  --max-players N        host: players admitted, 2..12 (default 10)\n"
    "  --time-limit SECONDS   host: match length, at most 3600 (default 150)\n"
    "  --public               host: announce on the public lobby\n"
    "  --server-name TEXT     host: name shown on the lobby\n"
    "  --lobby HOST[:PORT]    lobby web server to use\n"
    "  --name TEXT            player name for this run\n"
    "  --headless             no window, no picture, no sound; log lines on stdout\n"
    "  --dedicated            same as --host --headless\n"
    "  --mission N            headless host: start mission N once two players are in\n"
    "                         (0 is the first line of data/missions.txt)\n"
    "  --bot                  client: a bot plays the human\n"
    "  --bot-skill N          the bot's skill, 1..5 (default 3)\n"
    "  --simple-bot           client: the simple automatic player drives the human\n"
    "  --scale N              window scale 1..8\n"
    "  --screenshot TICK:PATH write a PNG of the picture at TICK, then quit\n"
    "  --tick-report          at the end, the work of the match ticks on stderr\n"
    "  --version              the version\n"
    "  --help                 this text\n";

static bool parseInt(const char* text, long lo, long hi, long* out) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
}

static void copyText(char* dst, size_t size, const char* src) {
    strncpy(dst, src, size - 1);
    dst[size - 1] = '\0';
}

int parseCommandLine(int argc, char** argv, CommandLine* out, char* error, int errorSize) {
    memset(out, 0, sizeof *out);
    out->mission = -1;
    out->scale = 1;
    out->screenshotTick = -1;
    out->botSkill = 3;
    bool hostGiven = false, joinGiven = false;
    long maxPlayersValue = 10, timeLimitValue = 150, portValue = 1092;
    const char* joinAddress = "";
    const char* lobby = nullptr;
    int i = 1;
    // Only the first character of the first word counts, as in "ra" or "ar".
    if (argc > 1 && argv[1][0] != '-') {
        char c = argv[1][0];
        if (c == 'a') out->debugMode = 1;
        if (c == 'b') out->debugMode = 2;
        if (c == 'r') out->playback = 1;
        i = 2;
    }
    auto fail = [&](const char* what, const char* arg) {
        snprintf(error, (size_t)errorSize, "%s: %.200s", what, arg ? arg : "");
        return 2;
    };
    for (; i < argc; i++) {
        const char* a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        auto needValue = [&]() { return next != nullptr; };
        if (!strcmp(a, "--host")) {
            hostGiven = true;
        } else if (!strcmp(a, "--join")) {
            if (!needValue() || !*next || strlen(next) > 127) return fail("--join needs an address", a);
            joinAddress = next;
            joinGiven = true;
            i++;
        } else if (!strcmp(a, "--port")) {
            if (!parseInt(next, 1, 65535, &portValue)) return fail("--port needs 1..65535", next);
            i++;
        } else if (!strcmp(a, "--max-players")) {
            if (!parseInt(next, -1000000, 1000000, &maxPlayersValue)) return fail("--max-players needs a number", next);
            i++;
        } else if (!strcmp(a, "--time-limit")) {
            if (!parseInt(next, 0, 1000000000, &timeLimitValue)) return fail("--time-limit needs seconds", next);
            i++;
        } else if (!strcmp(a, "--public")) {
            out->publicServer = 1;
        } else if (!strcmp(a, "--server-name")) {
            if (!needValue()) return fail("--server-name needs a text", a);
            copyText(out->serverName, sizeof out->serverName, next);
            i++;
        } else if (!strcmp(a, "--lobby")) {
            if (!needValue() || !*next || strlen(next) > 127) return fail("--lobby needs HOST[:PORT]", a);
            lobby = next;
            i++;
        } else if (!strcmp(a, "--name")) {
            if (!needValue()) return fail("--name needs a text", a);
            copyText(out->name, sizeof out->name, next);
            i++;
        } else if (!strcmp(a, "--headless")) {
            out->headless = 1;
        } else if (!strcmp(a, "--dedicated")) {
            hostGiven = true;
            out->headless = 1;
        } else if (!strcmp(a, "--mission")) {
            long m;
            if (!parseInt(next, 0, missionCount - 1, &m)) {
                char range[48];
                snprintf(range, sizeof range, "--mission needs 0..%d", (int)missionCount - 1);
                return fail(range, next);
            }
            out->mission = (int32_t)m;
            i++;
        } else if (!strcmp(a, "--bot")) {
            out->bot = 1;
        } else if (!strcmp(a, "--bot-skill")) {
            long s;
            if (!parseInt(next, 1, 5, &s)) return fail("--bot-skill needs 1..5", next);
            out->botSkill = (int32_t)s;
            i++;
        } else if (!strcmp(a, "--simple-bot")) {
            out->simpleBot = 1;
        } else if (!strcmp(a, "--scale")) {
            long s;
            if (!parseInt(next, 1, 8, &s)) return fail("--scale needs 1..8", next);
            out->scale = (int32_t)s;
            i++;
        } else if (!strcmp(a, "--screenshot")) {
            const char* colon = next ? strchr(next, ':') : nullptr;
            if (!colon || colon == next || !colon[1] || strlen(colon + 1) >= sizeof out->screenshotPath)
                return fail("--screenshot needs TICK:PATH", next);
            char tickText[16];
            size_t n = (size_t)(colon - next);
            if (n >= sizeof tickText) return fail("--screenshot needs TICK:PATH", next);
            memcpy(tickText, next, n);
            tickText[n] = '\0';
            long t;
            if (!parseInt(tickText, 0, 100000000, &t)) return fail("--screenshot needs TICK:PATH", next);
            out->screenshotTick = (int32_t)t;
            copyText(out->screenshotPath, sizeof out->screenshotPath, colon + 1);
            i++;
        } else if (!strcmp(a, "--tick-report")) {
            out->tickReport = 1;
        } else if (!strcmp(a, "--help")) {
            out->help = 1;
        } else if (!strcmp(a, "--version")) {
            out->version = 1;
        } else {
            return fail("unknown option", a);
        }
    }
    if (hostGiven && joinGiven) return fail("--host and --join exclude each other", "");
    if (out->headless && !hostGiven && !joinGiven && !out->playback)
        return fail("--headless needs --host, --join or playback", "");
    if (out->mission >= 0 && !hostGiven) return fail("--mission is for a host", "");
    out->skipDialog = (hostGiven || joinGiven) ? 1 : 0;
    out->role = hostGiven ? RoleHost : RoleClient;
    if (out->skipDialog) {
        copyText(serverAddress, sizeof serverAddress, joinAddress);
        snprintf(serverPortText, sizeof serverPortText, "%ld", portValue);
        maxPlayers = (int32_t)(maxPlayersValue < 2 ? 2 : (maxPlayersValue > 12 ? 12 : maxPlayersValue));
        long seconds = timeLimitValue > 3600 ? 3600 : timeLimitValue;
        timeLimitTicks = (int32_t)(seconds * 1000 / 30);
    }
    if (lobby) copyText(lobbyHost, sizeof lobbyHost, lobby);
    return 0;
}

void applyCommandLine(const CommandLine& line) {
    debugMode = line.debugMode;
    replayMode = line.playback ? 2 : 0;
    headlessRun = line.headless;
    tickReportOn = line.tickReport;
    if (line.name[0]) {
        memset(&configImage[CfgPlayerName], 0, configSize - CfgPlayerName);
        copyUtf8Prefix((char*)&configImage[CfgPlayerName], 21, line.name);
    }
    if (line.skipDialog) {
        netRole = line.role;
        if (line.role == RoleHost && line.publicServer) {
            announceOn = 1;
            // The default title is the dialog's; '&' separates fields on the lobby.
            if (line.serverName[0])
                snprintf(serverTitle, sizeof serverTitle, "%.59s", line.serverName);
            else
                snprintf(serverTitle, sizeof serverTitle, "%.20s's korvane online test1.8 server",
                         (const char*)&configImage[CfgPlayerName]);
            for (char* p = serverTitle; *p; p++)
                if (*p == '&') *p = ' ';
        }
        if (line.role == RoleHost) autoStartMission = line.mission;
    }
}
