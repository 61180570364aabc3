/*
 * Turns the arguments, and a configuration file if one is named, into a CommandLine and then into
 * the game-wide settings. File lines and command-line words go through the same option table,
 * whose handlers check a value and store it or return a reason for refusal. The file is read
 * first, so a later word on the command line overrides it, and the finished set is then checked
 * for contradictions. The mission list must be loaded before parseCommandLine runs, because
 * mission numbers are checked against missionCount. applyCommandLine comes last and expects a set
 * that parsed without error; address, port and match limits already reach their globals during
 * parsing.
 */
#include "app/command_line.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "app/tick_timing.h"
#include "common/config_image.h"
#include "common/game_state.h"
#include "common/message_log.h"
#include "common/network_settings.h"
#include "common/text_file.h"
#include "common/utf8_text.h"
#include "lobby/lobby_client.h"
#include "replay/replay.h"
#include "replay/replay_file.h"
#include "net/host_state.h"
#include "world/mission_table.h"

// One string joined from adjacent literals. Nothing ties it to the options table or to the limits
// in the handlers, so a new option or a changed range or default has to be edited here as well.
const char* const usageText =
    "usage: korvane [a|b|r] [options]\n"
    "  a, b                   debug pacing of the network threads\n"
    "  r                      play back replay.dat as a spectator\n"
    "  --host                 be the host (no network dialog)\n"
    "  --join ADDRESS         join the host at ADDRESS (no network dialog)\n"
    "  --port N               port to listen on or join (default 1092)\n"
    "  --bind ADDRESS         host: listen on ADDRESS only, IPv4 or IPv6 (:: for both)\n"
    "  --max-players N        host: players admitted, 2..12 (default 10)\n"
    "  --time-limit SECONDS   host: match length, at most 3600 (default 150)\n"
    "  --public               host: announce on the public lobby\n"
    "  --server-name TEXT     host: name shown on the lobby\n"
    "  --lobby HOST[:PORT][/PATH]\n"
    "                         lobby web server to use, and its script's path\n"
    "  --public-port N        host: port announced on the lobby (behind a port mapping)\n"
    "  --name TEXT            player name for this run\n"
    "  --headless             no window, no picture, no sound; log lines on stdout\n"
    "  --dedicated            same as --host --headless\n"
    "  --mission N            headless host: start mission N once two players are in\n"
    "                         (0 is the first line of data/missions.txt)\n"
    "  --bot                  client: a bot plays the human\n"
    "  --bot-skill N          the bot's skill, 1..5 (default 3)\n"
    "  --simple-bot           client: the simple automatic player drives the human\n"
    "  --bots N               host: keep people plus bots at N (bots of --bot-skill);\n"
    "                         without a window and --mission, the rotation starts once they are in\n"
    "  --practice             start a host of our own on loopback with bots and play on it;\n"
    "                         --bots N (1..11, default 5), --bot-skill S and --mission M say how\n"
    "  --practice-host        dedicated host: the one a practice game starts for itself\n"
    "  --team red|blue        client: wish for that team from the first match on\n"
    "  --scale N              window scale 1..8\n"
    "  --screenshot TICK:PATH write a PNG of the picture at TICK, then quit\n"
    "  --tick-report          at the end, the work of the match ticks and the frames drawn\n"
    "                         in matches on stderr\n"
    "  --empty-frames         draw every frame of a match empty (clear and show): a frame\n"
    "                         benchmark's floor\n"
    "  --classic-hits         host: test bullets against where the bodies are now,\n"
    "                         not where each shooter saw them\n"
    "  --log-file PATH        append the message log to PATH with UTC times; SIGHUP reopens it\n"
    "  --admin-socket PATH    host: console commands over a Unix socket (mode 0600)\n"
    "  --admin-idle-timeout S host: close an admin connection silent S seconds (default 60)\n"
    "  --metrics-port N       host: Prometheus metrics on http://127.0.0.1:N/metrics\n"
    "  --metrics-address A    the address the metrics listen on (IPv4 or IPv6)\n"
    "  --log-format text|json the log on stdout and in the log file: text, or a JSON object a line\n"
    "  --data DIR             the data tree (default ./data, else the installed one)\n"
    "  --replay FILE          play back FILE (a recording under replays/, say)\n"
    "  --record-matches       host: record every match (replay.dat, and kept in replays/)\n"
    "  --config FILE          options from FILE, one a line without the dashes;\n"
    "                         also \"exec FILE\", \"rotation N N ...\" and \"start N\" lines\n"
    "  --version              the version\n"
    "  --help                 this text\n";

namespace {

// Accepts a whole decimal number within lo..hi, both ends included. Empty text, trailing
// characters ("12x") and overflow give false, and then *out is left untouched. Leading blanks and
// a sign pass, as strtol allows them.
bool parseInt(const char* text, long lo, long hi, long* out) {
    if (!text || !*text) return false;
    // strtol reports overflow only through errno and does not clear it on success, so a stale
    // value from an earlier call would make a good number look bad.
    errno = 0;
    char* end = nullptr;
    long v = strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Cuts src to size - 1 bytes without telling the caller, and terminates dst. size must be at least
// 1. Handlers that must not lose the end of a value, such as those for paths, compare its length
// with the field first.
void copyText(char* dst, size_t size, const char* src) {
    size_t n = strnlen(src, size - 1);
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// Each option once: its name without the dashes, whether it takes a value,
// whether a configuration file may say it, and what it does. apply returns
// null, or the reason the value is refused.
struct Option {
    const char* name;
    bool takesValue;
    bool inFile;
    const char* (*apply)(CommandLine* out, const char* value);
};

// Shared by the handlers and parsers that build a refusal containing a number or a name. The
// returned pointer stays good until the next such text is formatted, so callers copy it into their
// error buffer at once. Names are cut to 40 characters to fit.
char reasonText[64];

const char* hostOption(CommandLine* out, const char*) {
    out->hostGiven = 1;
    return nullptr;
}

const char* joinOption(CommandLine* out, const char* v) {
    // 127 characters plus the terminator fill the 128 bytes of joinAddress. The address itself is
    // not looked up or parsed here.
    if (!*v || strlen(v) > 127) return "--join needs an address";
    copyText(out->joinAddress, sizeof out->joinAddress, v);
    out->joinGiven = 1;
    return nullptr;
}

const char* portOption(CommandLine* out, const char* v) {
    long n;
    if (!parseInt(v, 1, 65535, &n)) return "--port needs 1..65535";
    out->portValue = (int32_t)n;
    return nullptr;
}

const char* maxPlayersOption(CommandLine* out, const char* v) {
    long n;
    // The wide range is deliberate slack: parseCommandLine later pulls the number into 2..12, so
    // 40 becomes 12 and -3 becomes 2 instead of being refused.
    if (!parseInt(v, -1000000, 1000000, &n)) return "--max-players needs a number";
    out->maxPlayersValue = (int32_t)n;
    return nullptr;
}

const char* timeLimitOption(CommandLine* out, const char* v) {
    long n;
    // The upper bound keeps the value inside int32_t. The match limit of 3600 seconds is applied
    // later in parseCommandLine, by lowering the number rather than refusing it.
    if (!parseInt(v, 0, 1000000000, &n)) return "--time-limit needs seconds";
    out->timeLimitValue = (int32_t)n;
    return nullptr;
}

const char* publicOption(CommandLine* out, const char*) {
    out->publicServer = 1;
    return nullptr;
}

const char* serverNameOption(CommandLine* out, const char* v) {
    // A title longer than 63 bytes is shortened, not refused. An empty one counts as not given,
    // and applyCommandLine then builds the default title.
    copyText(out->serverName, sizeof out->serverName, v);
    return nullptr;
}

const char* lobbyOption(CommandLine* out, const char* v) {
    // Checks the rough shape only: a host must come before the path, and blanks, '?' and '#' are
    // refused. The full check is the setLobbyAddress call at the end of parseCommandLine.
    if (!*v || *v == '/' || strlen(v) > 127 || strpbrk(v, " \t?#")) return "--lobby needs HOST[:PORT][/PATH]";
    copyText(out->lobby, sizeof out->lobby, v);
    return nullptr;
}

const char* publicPortOption(CommandLine* out, const char* v) {
    long n;
    if (!parseInt(v, 1, 65535, &n)) return "--public-port needs 1..65535";
    out->publicPort = (int32_t)n;
    return nullptr;
}

const char* nameOption(CommandLine* out, const char* v) {
    copyText(out->name, sizeof out->name, v);
    return nullptr;
}

const char* headlessOption(CommandLine* out, const char*) {
    out->headless = 1;
    return nullptr;
}

// Sets the same two fields as --host and --headless, but its line number is kept under
// "dedicated". That is why the check of --host against --join passes this name too.
const char* dedicatedOption(CommandLine* out, const char*) {
    out->hostGiven = 1;
    out->headless = 1;
    return nullptr;
}

// Built at run time because the upper bound depends on the mission list: with 12 missions the text
// ends in 0..11.
const char* missionRangeReason() {
    snprintf(reasonText, sizeof reasonText, "--mission needs 0..%d", (int)missionCount - 1);
    return reasonText;
}

const char* missionOption(CommandLine* out, const char* v) {
    long m;
    // With an empty mission list the range is 0..-1, so no number is accepted.
    if (!parseInt(v, 0, missionCount - 1, &m)) return missionRangeReason();
    out->mission = (int32_t)m;
    return nullptr;
}

const char* botOption(CommandLine* out, const char*) {
    out->bot = 1;
    return nullptr;
}

const char* botSkillOption(CommandLine* out, const char* v) {
    long n;
    if (!parseInt(v, 1, 5, &n)) return "--bot-skill needs 1..5";
    out->botSkill = (int32_t)n;
    return nullptr;
}

const char* botsOption(CommandLine* out, const char* v) {
    long n;
    if (!parseInt(v, 0, 12, &n)) return "--bots needs 0..12";
    out->bots = (int32_t)n;
    // Tells "--bots 0" from no --bots at all. Practice needs the difference: it refuses a given 0
    // but fills in 5 when nothing was said.
    out->botsGiven = 1;
    return nullptr;
}

const char* practiceOption(CommandLine* out, const char*) {
    out->practice = 1;
    return nullptr;
}

const char* practiceHostOption(CommandLine* out, const char*) {
    out->practiceHost = 1;
    return nullptr;
}

const char* teamOption(CommandLine* out, const char* v) {
    // The match is exact, so "Red" is refused. The 0 left by parseCommandLine means no wish.
    if (!strcmp(v, "red"))
        out->teamWish = 1;
    else if (!strcmp(v, "blue"))
        out->teamWish = 2;
    else
        return "--team needs red or blue";
    return nullptr;
}

const char* simpleBotOption(CommandLine* out, const char*) {
    out->simpleBot = 1;
    return nullptr;
}

const char* scaleOption(CommandLine* out, const char* v) {
    long n;
    if (!parseInt(v, 1, 8, &n)) return "--scale needs 1..8";
    out->scale = (int32_t)n;
    return nullptr;
}

// Splits at the first colon, so the path may contain further ones: "120:out/a:b.png" gives tick
// 120 and the path "out/a:b.png". Both fields are written only after both halves have passed.
const char* screenshotOption(CommandLine* out, const char* v) {
    const char* colon = strchr(v, ':');
    const char* reason = "--screenshot needs TICK:PATH";
    // Refuses a missing colon, an empty tick, an empty path and a path that would not fit with its
    // terminator, in that order, so colon is not used while null.
    if (!colon || colon == v || !colon[1] || strlen(colon + 1) >= sizeof out->screenshotPath) return reason;
    char tickText[16];
    size_t n = (size_t)(colon - v);
    // At most 15 characters of tick text fit beside the terminator. The bound has to come before
    // the memcpy below.
    if (n >= sizeof tickText) return reason;
    memcpy(tickText, v, n);
    tickText[n] = '\0';
    long t;
    if (!parseInt(tickText, 0, 100000000, &t)) return reason;
    out->screenshotTick = (int32_t)t;
    copyText(out->screenshotPath, sizeof out->screenshotPath, colon + 1);
    return nullptr;
}

const char* tickReportOption(CommandLine* out, const char*) {
    out->tickReport = 1;
    return nullptr;
}

const char* emptyFramesOption(CommandLine* out, const char*) {
    out->emptyFrames = 1;
    return nullptr;
}

const char* classicHitsOption(CommandLine* out, const char*) {
    out->classicHits = 1;
    return nullptr;
}

const char* replayOption(CommandLine* out, const char* v) {
    if (!*v || strlen(v) >= sizeof out->replayPath) return "--replay needs a file";
    copyText(out->replayPath, sizeof out->replayPath, v);
    // Naming a file also turns playback on, so the word "r" is not needed with it. With "r" alone
    // replayPath stays empty and applyCommandLine leaves the playback file name as it is.
    out->playback = 1;
    return nullptr;
}

const char* recordMatchesOption(CommandLine* out, const char*) {
    out->recordMatches = 1;
    return nullptr;
}

const char* helpOption(CommandLine* out, const char*) {
    out->help = 1;
    return nullptr;
}

const char* versionOption(CommandLine* out, const char*) {
    out->version = 1;
    return nullptr;
}

const char* configOption(CommandLine* out, const char* v) {
    if (!*v || strlen(v) >= sizeof out->configPath) return "--config needs a file";
    copyText(out->configPath, sizeof out->configPath, v);
    return nullptr;
}

const char* logFileOption(CommandLine* out, const char* v) {
    if (!*v || strlen(v) >= sizeof out->logFile) return "--log-file needs a path";
    copyText(out->logFile, sizeof out->logFile, v);
    return nullptr;
}

const char* adminSocketOption(CommandLine* out, const char* v) {
    // The field has 108 bytes, so 107 characters and the terminator fit. A longer path is refused
    // because a shortened one would name a different socket.
    if (!*v || strlen(v) >= sizeof out->adminSocket) return "--admin-socket needs a path of at most 107 characters";
    copyText(out->adminSocket, sizeof out->adminSocket, v);
    return nullptr;
}

const char* bindOption(CommandLine* out, const char* v) {
    in6_addr six;
    in_addr four;
    if (strlen(v) >= sizeof out->bind || (inet_pton(AF_INET, v, &four) != 1 && inet_pton(AF_INET6, v, &six) != 1))
        return "--bind needs an IPv4 or IPv6 address";
    copyText(out->bind, sizeof out->bind, v);
    return nullptr;
}

const char* adminIdleOption(CommandLine* out, const char* v) {
    long n;
    if (!parseInt(v, 1, 86400, &n)) return "--admin-idle-timeout needs 1..86400 seconds";
    out->adminIdleSeconds = (int32_t)n;
    return nullptr;
}

const char* metricsPortOption(CommandLine* out, const char* v) {
    long n;
    // 0 is a valid port here, so "not given" has to be -1, which parseCommandLine sets as the
    // default.
    if (!parseInt(v, 0, 65535, &n)) return "--metrics-port needs 0..65535";
    out->metricsPort = (int32_t)n;
    return nullptr;
}

const char* metricsAddressOption(CommandLine* out, const char* v) {
    if (!*v || strlen(v) >= sizeof out->metricsAddress) return "--metrics-address needs an address";
    copyText(out->metricsAddress, sizeof out->metricsAddress, v);
    return nullptr;
}

const char* logFormatOption(CommandLine* out, const char* v) {
    // "text" writes 0 instead of leaving the field alone, so that on the command line it can undo
    // a "json" from the configuration file.
    if (!strcmp(v, "json"))
        out->logJson = 1;
    else if (!strcmp(v, "text"))
        out->logJson = 0;
    else
        return "--log-format needs text or json";
    return nullptr;
}

const char* dataOption(CommandLine* out, const char* v) {
    // Keeps the directory in the parsed set. The tree itself has to be chosen earlier, through
    // dataDirectoryArgument.
    if (!*v || strlen(v) >= sizeof out->dataDir) return "--data needs a directory";
    copyText(out->dataDir, sizeof out->dataDir, v);
    return nullptr;
}

// Adds to a list where most handlers overwrite: each exec line takes the next slot, in the order
// of the file, up to execFilesMax.
const char* execOption(CommandLine* out, const char* v) {
    if (!*v || strlen(v) >= sizeof out->execFiles[0]) return "exec needs a file";
    // Must stay ahead of the copy, which uses execCount as the index and then raises it.
    if (out->execCount >= execFilesMax) return "too many exec files";
    copyText(out->execFiles[out->execCount++], sizeof out->execFiles[0], v);
    return nullptr;
}

// "rotation 0 3 5": mission numbers separated by blanks.
const char* rotationOption(CommandLine* out, const char* v) {
    // Starting from zero makes a second rotation line replace the first instead of extending it.
    // For "0 3 5" the loop ends with rotation holding 0, 3, 5 and rotationCount 3. After a refusal
    // the list may be partly filled, but parsing stops there.
    out->rotationCount = 0;
    const char* p = v;
    while (*p) {
        while (*p == ' ' || *p == '\t') p++;
        // Blanks at the end of the text lead here; without the check an empty word would be
        // refused as a bad number.
        if (!*p) break;
        char word[16];
        size_t n = strcspn(p, " \t");
        // Room for 15 characters and the terminator, checked before the copy.
        if (n >= sizeof word) return "rotation needs mission numbers";
        memcpy(word, p, n);
        word[n] = 0;
        p += n;
        long m;
        if (!parseInt(word, 0, missionCount - 1, &m)) {
            snprintf(reasonText, sizeof reasonText, "rotation needs mission numbers 0..%d", (int)missionCount - 1);
            return reasonText;
        }
        // Checked before the store, since rotationCount is the next index and rotation has
        // rotationMax entries. A mission may appear more than once and each mention takes an
        // entry.
        if (out->rotationCount >= rotationMax) return "rotation has too many missions";
        out->rotation[out->rotationCount++] = (int16_t)m;
    }
    // Reached when the text held nothing but blanks. An empty list would otherwise pass for "every
    // mission in order".
    if (out->rotationCount == 0) return "rotation needs mission numbers";
    return nullptr;
}

// "start N": the mission the server starts with at once, without waiting
// for players.
const char* startOption(CommandLine* out, const char* v) {
    long m;
    if (!parseInt(v, 0, missionCount - 1, &m)) {
        snprintf(reasonText, sizeof reasonText, "start needs a mission number 0..%d", (int)missionCount - 1);
        return reasonText;
    }
    out->startMission = (int32_t)m;
    return nullptr;
}

// The columns are name, takes a value, allowed in a file, handler. saidOnLine runs parallel to
// this table by index. "config" is barred from files, so one configuration file cannot pull in
// another. Rows that belong only in a file are marked in findOption, not by a column.
const Option options[] = {
    {"host", false, true, hostOption},
    {"join", true, true, joinOption},
    {"port", true, true, portOption},
    {"bind", true, true, bindOption},
    {"max-players", true, true, maxPlayersOption},
    {"time-limit", true, true, timeLimitOption},
    {"public", false, true, publicOption},
    {"server-name", true, true, serverNameOption},
    {"lobby", true, true, lobbyOption},
    {"public-port", true, true, publicPortOption},
    {"name", true, true, nameOption},
    {"headless", false, true, headlessOption},
    {"dedicated", false, true, dedicatedOption},
    {"mission", true, true, missionOption},
    {"bot", false, true, botOption},
    {"bot-skill", true, true, botSkillOption},
    {"simple-bot", false, true, simpleBotOption},
    {"bots", true, true, botsOption},
    {"practice", false, true, practiceOption},
    {"practice-host", false, false, practiceHostOption},
    {"team", true, true, teamOption},
    {"scale", true, true, scaleOption},
    {"screenshot", true, false, screenshotOption},
    {"tick-report", false, true, tickReportOption},
    {"empty-frames", false, false, emptyFramesOption},
    {"classic-hits", false, true, classicHitsOption},
    {"replay", true, false, replayOption},
    {"record-matches", false, true, recordMatchesOption},
    {"help", false, false, helpOption},
    {"version", false, false, versionOption},
    {"config", true, false, configOption},
    // Read before the mission list, so only on the command line.
    {"data", true, false, dataOption},
    {"log-file", true, true, logFileOption},
    {"admin-socket", true, true, adminSocketOption},
    {"admin-idle-timeout", true, true, adminIdleOption},
    {"metrics-port", true, true, metricsPortOption},
    {"metrics-address", true, true, metricsAddressOption},
    {"log-format", true, true, logFormatOption},
    // Only in a configuration file.
    {"exec", true, true, execOption},
    {"rotation", true, true, rotationOption},
    {"start", true, true, startOption},
};

// Taken from the table itself, so saidOnLine grows with a new row.
constexpr int32_t optionCount = (int32_t)(sizeof options / sizeof options[0]);
// The line of the configuration file that last said each option, or 0 when
// the command line said it last (or nothing did): a contradiction between
// options names the line it comes from.
int32_t saidOnLine[optionCount];

// Gives 0 for a name that is not in the table, the same as for an option the file did not have the
// last word on. A misspelt name in a contradiction check would therefore just lose its line
// number.
int32_t lineOfOption(const char* name) {
    for (int32_t i = 0; i < optionCount; i++)
        if (strcmp(options[i].name, name) == 0) return saidOnLine[i];
    return 0;
}

// Compares whole names, so abbreviations are not accepted. An option that exists but is used in
// the wrong place gives null like an unknown one, and is reported as unknown.
const Option* findOption(const char* name, bool inFile) {
    for (const Option& o : options) {
        if (strcmp(o.name, name) != 0) continue;
        // These three are recognised by their handler. A new option meant for files alone has to
        // be added to this test, or the command line will accept it.
        bool fileOnly = o.apply == execOption || o.apply == rotationOption || o.apply == startOption;
        if (inFile ? !o.inFile : fileOnly) return nullptr;
        // The result points into options, and callers subtract the start of the table from it to
        // get the index into saidOnLine. Looping by value would break that.
        return &o;
    }
    return nullptr;
}

// One line of a configuration file, comments and blanks already gone.
const char* fileLine(CommandLine* out, char* line, int32_t number) {
    // Cuts the line in place at the first blank: "server-name Night Shift" becomes the name
    // "server-name" and the value "Night Shift", inner blanks kept. The value points into the
    // caller's line buffer, which is reused for the next line, so handlers have to copy it.
    char* value = line + strcspn(line, " \t");
    if (*value) {
        *value++ = 0;
        while (*value == ' ' || *value == '\t') value++;
    }
    const Option* o = findOption(line, true);
    if (!o) {
        snprintf(reasonText, sizeof reasonText, "unknown option %.40s", line);
        return reasonText;
    }
    // A file cannot give an empty value, whereas the command line can pass one as an empty
    // argument.
    if (o->takesValue && !*value) {
        snprintf(reasonText, sizeof reasonText, "%.40s needs a value", o->name);
        return reasonText;
    }
    if (!o->takesValue && *value) {
        snprintf(reasonText, sizeof reasonText, "%.40s takes no value", o->name);
        return reasonText;
    }
    const char* reason = o->apply(out, value);
    // The line is recorded only for an accepted option; a repeated one keeps the number of its
    // last line.
    if (!reason) saidOnLine[o - options] = number;
    return reason;
}

// Applies the file line by line and stops at the first bad one, returning 2 with the reason in
// error. Options from earlier lines are already in out by then, so a caller must not go on with
// it.
int readConfigFile(const char* path, CommandLine* out, char* error, int errorSize) {
    // Read whole: a device or a FIFO given by mistake is refused instead of
    // being waited on or read for ever.
    static char text[textFileMax + 1];
    char reason[600];
    int openError = 0;
    int32_t textLength = readTextFile(path, text, reason, (int32_t)sizeof reason, &openError);
    if (textLength < 0) {
        // A nonzero openError is an errno value and is spelled out by strerror; otherwise
        // readTextFile has left its own text in reason.
        if (openError)
            snprintf(error, (size_t)errorSize, "cannot read %.200s: %s", path, strerror(openError));
        else
            snprintf(error, (size_t)errorSize, "%.250s", reason);
        return 2;
    }
    char line[512];
    int32_t number = 0;
    int32_t at = 0;
    TextLine read;
    while (nextTextLine(text, textLength, &at, &read)) {
        // Counted before blank and comment lines are skipped, so the numbers in messages match
        // those an editor shows.
        number++;
        const char* start = read.start;
        size_t length = (size_t)read.length;
        // Lines of up to 510 bytes pass. The test precedes the copy into the fixed buffer.
        if (length >= sizeof line - 1) {
            snprintf(error, (size_t)errorSize, "%.200s:%d: line too long", path, number);
            return 2;
        }
        // The string functions below would stop at a NUL and silently ignore the rest of the line,
        // so it is refused with its line number.
        if (memchr(start, '\0', length)) {
            snprintf(error, (size_t)errorSize, "%.200s:%d: a NUL byte in the line", path, number);
            return 2;
        }
        memcpy(line, start, length);
        line[length] = 0;
        // '#' starts a comment at the start of a line or after a blank.
        for (size_t i = 0; i < length; i++) {
            // A '#' inside a word stays: "server-name Team#1" keeps its name whole, while "port
            // 1200 # home" is cut to "port 1200 " and loses the trailing blank in the next loop.
            if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
                line[i] = 0;
                length = i;
                break;
            }
        }
        while (length > 0 && (line[length - 1] == ' ' || line[length - 1] == '\t')) line[--length] = 0;
        char* command = line;
        while (*command == ' ' || *command == '\t') command++;
        // Nothing is left of a blank or comment line, and fileLine would report it as an unknown
        // option.
        if (!*command) continue;
        if (const char* why = fileLine(out, command, number)) {
            snprintf(error, (size_t)errorSize, "%.200s:%d: %s", path, number, why);
            return 2;
        }
    }
    return 0;
}

}  // namespace

// Needs no mission list, so it can run before parseCommandLine. A --data as the last word has no
// value and gives null here; parseCommandLine then reports the missing value.
const char* dataDirectoryArgument(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; i++)
        if (!strcmp(argv[i], "--data")) return argv[i + 1];
    return nullptr;
}

// Sets defaults, reads the configuration file, applies the command line, then checks the options
// against each other. Returns 0, or 2 with the reason in error. The later checks rely on what the
// earlier ones have settled, so their order matters.
int parseCommandLine(int argc, char** argv, CommandLine* out, char* error, int errorSize) {
    // Clears the whole struct, so 0 or an empty string means "not given" unless a default follows.
    // Mission, start mission, screenshot tick and metrics port use -1 instead, because 0 is a real
    // value for them.
    memset(out, 0, sizeof *out);
    out->mission = -1;
    out->scale = 0;  // not given: the saved window scale
    out->screenshotTick = -1;
    out->botSkill = 3;
    out->maxPlayersValue = 10;
    out->timeLimitValue = 150;
    out->portValue = 1092;
    out->metricsPort = -1;
    out->startMission = -1;
    out->adminIdleSeconds = 60;
    // The table is static, so line numbers from an earlier parse would otherwise turn up in this
    // one's messages.
    memset(saidOnLine, 0, sizeof saidOnLine);
    int first = 1;
    // Only the first character of the first word counts, as in "ra" or "ar".
    if (argc > 1 && argv[1][0] != '-') {
        char c = argv[1][0];
        if (c == 'a') out->debugMode = 1;
        if (c == 'b') out->debugMode = 2;
        if (c == 'r') out->playback = 1;
        first = 2;
    }
    // For refusals without a line number: writes "what: arg" and returns 2, so a caller can return
    // the call itself.
    auto fail = [&](const char* what, const char* arg) {
        snprintf(error, (size_t)errorSize, "%s: %.200s", what, arg ? arg : "");
        return 2;
    };
    // The file first, so that what the command line says wins over it.
    for (int i = first; i + 1 < argc; i++) {
        // The bound of the loop leaves a --config without a value to the next loop, which reports
        // it. The first --config found is the one read.
        if (strcmp(argv[i], "--config") != 0) continue;
        if (const char* reason = configOption(out, argv[i + 1])) return fail(reason, argv[i + 1]);
        if (readConfigFile(out->configPath, out, error, errorSize) != 0) return 2;
        break;
    }
    for (int i = first; i < argc; i++) {
        const char* a = argv[i];
        // A word without the two dashes gives null and is refused as unknown, so stray words do
        // not pass.
        const Option* o = strncmp(a, "--", 2) == 0 ? findOption(a + 2, false) : nullptr;
        if (!o) return fail("unknown option", a);
        const char* value = "";
        if (o->takesValue) {
            if (i + 1 >= argc) {
                snprintf(reasonText, sizeof reasonText, "--%s needs a value", o->name);
                return fail(reasonText, a);
            }
            // Takes the next word whatever it looks like: in "--name --host" the name is "--host"
            // and no host is asked for.
            value = argv[++i];
        }
        // Its value has been stepped over above. Applying it again could put another name into
        // configPath, which the contradiction messages quote as the file that was read.
        if (o->apply == configOption) continue;  // read above
        if (const char* reason = o->apply(out, value)) return fail(reason, value);
        // The command line now has the last word on this option, so a contradiction must not blame
        // a line of the file for it.
        saidOnLine[o - options] = 0;
    }
    // Options that contradict each other: the reason, after the file's name
    // and the line of the last of them the file said.
    auto contradiction = [&](const char* reason, const char* a, const char* b = "", const char* c = "") {
        int32_t number = lineOfOption(a);
        for (const char* other : {b, c})
            if (other[0] && lineOfOption(other) > number) number = lineOfOption(other);
        if (number > 0)
            snprintf(error, (size_t)errorSize, "%.200s:%d: %s", out->configPath, (int)number, reason);
        else
            snprintf(error, (size_t)errorSize, "%s", reason);
        return 2;
    };
    if (out->hostGiven && out->joinGiven)
        return contradiction("--host and --join exclude each other", "host", "dedicated", "join");
    // Has to run before the practice block below, which sets joinGiven itself and would otherwise
    // trip this check.
    if (out->practice && (out->hostGiven || out->joinGiven || out->headless || out->playback))
        return contradiction("--practice excludes --host, --join, --headless and playback", "practice", "host",
                             "join");
    // Narrower than the 0..12 of botsOption, and applied only to a number that was really given,
    // since the default is filled in afterwards.
    if (out->practice && out->botsGiven && (out->bots < 1 || out->bots > 11))
        return contradiction("--bots with --practice needs 1..11", "bots", "practice");
    if (out->practiceHost && !(out->hostGiven && out->headless))
        return contradiction("--practice-host is for a dedicated host", "practice-host");
    if (out->practice) {
        // The game joins its own host, on a port found when it starts.
        out->joinGiven = 1;
        copyText(out->joinAddress, sizeof out->joinAddress, "127.0.0.1");
        // Practice uses the same field as a host's --bots, so a given number is kept and 5 stands
        // in otherwise.
        if (!out->botsGiven) out->bots = 5;
    }
    if (out->headless && !out->hostGiven && !out->joinGiven && !out->playback)
        return contradiction("--headless needs --host, --join or playback", "headless");
    if (out->mission >= 0 && !out->hostGiven && !out->practice)
        return contradiction("--mission is for a host", "mission");
    // Tests the number, not botsGiven, so a client may say "--bots 0".
    if (out->bots > 0 && !out->hostGiven && !out->practice) return contradiction("--bots is for a host", "bots");
    // Practice passes as well, because the block above has made it a join.
    if (out->teamWish != 0 && !out->joinGiven) return contradiction("--team is for a client", "team");
    if (out->adminSocket[0] && !out->hostGiven) return contradiction("--admin-socket is for a host", "admin-socket");
    if (out->bind[0] && !out->hostGiven) return contradiction("--bind is for a host", "bind");
    if (out->startMission >= 0 && !out->hostGiven) return contradiction("start is for a host", "start");
    if (out->metricsPort >= 0 && !out->hostGiven) return contradiction("--metrics-port is for a host", "metrics-port");
    if (out->metricsAddress[0] && out->metricsPort < 0)
        return contradiction("--metrics-address needs --metrics-port", "metrics-address", "metrics-port");
    if (out->classicHits && !out->hostGiven) return contradiction("--classic-hits is for a host", "classic-hits");
    if (out->recordMatches && !out->hostGiven)
        return contradiction("--record-matches is for a host", "record-matches");
    // Practice counts as a join here and becomes a client. Without a host or join the role is
    // RoleClient too, but applyCommandLine ignores it while skipDialog is 0.
    out->skipDialog = (out->hostGiven || out->joinGiven) ? 1 : 0;
    out->role = out->hostGiven ? RoleHost : RoleClient;
    // These settings go straight to their globals here and not in applyCommandLine, which does not
    // touch them. Without a role they are left as they were.
    if (out->skipDialog) {
        copyText(serverAddress, sizeof serverAddress, out->joinAddress);
        copyText(bindAddress, sizeof bindAddress, out->bind);
        snprintf(serverPortText, sizeof serverPortText, "%d", out->portValue);
        long players = out->maxPlayersValue;
        maxPlayers = (int32_t)(players < 2 ? 2 : (players > 12 ? 12 : players));
        // Lowered before the multiplication below, so the product stays at or under 3600000.
        long seconds = out->timeLimitValue > 3600 ? 3600 : out->timeLimitValue;
        // Converts seconds to ticks of 30 ms, rounding down: the default 150 gives 5000 ticks, the
        // maximum 3600 gives 120000, and 1 gives 33.
        timeLimitTicks = (int32_t)(seconds * 1000 / 30);
    }
    if (out->publicPort && !out->hostGiven) return fail("--public-port is for a host", "");
    if (out->lobby[0] && !setLobbyAddress(out->lobby)) return fail("--lobby needs HOST[:PORT][/PATH]", "");
    // 0 means not given and leaves the global alone.
    if (out->publicPort) publicPort = out->publicPort;
    return 0;
}

// Copies a successfully parsed set into the globals. Part of it applies to every run; the network
// part applies only when a role was given, so the dialog's own choices are not overwritten
// otherwise.
void applyCommandLine(const CommandLine& line) {
    debugMode = line.debugMode;
    replayMode = line.playback ? 2 : 0;
    headlessRun = line.headless;
    tickReportOn = line.tickReport;
    classicHits = line.classicHits;
    if (line.replayPath[0]) copyText(playbackFileName, sizeof playbackFileName, line.replayPath);
    recordEveryMatch = line.recordMatches;
    if (line.name[0]) {
        // Clears from the start of the name to the end of the image, so no tail of a longer
        // configured name is left behind the new one. This precedes the default server title
        // below, which therefore shows the name given for this run.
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
            // Runs over a given title and the default one alike, since a player name can contain
            // the character too: "Red&Blue" is announced as "Red Blue".
            for (char* p = serverTitle; *p; p++)
                if (*p == '&') *p = ' ';
        }
        if (line.role == RoleHost) {
            // Cut to what rotationList can hold, so the copy below stays inside it. Entries beyond
            // that are dropped without a message.
            rotationLength = line.rotationCount < rotationListMax ? line.rotationCount : rotationListMax;
            for (int32_t i = 0; i < rotationLength; i++) rotationList[i] = line.rotation[i];
        }
        // Set first, with -1 for none; the next step replaces it only for a headless host that has
        // bots and no mission of its own. With "rotation 3 5" that host begins with mission 3,
        // without a rotation with mission 0.
        if (line.role == RoleHost) autoStartMission = line.mission;
        // A host without a window and with bots has nobody to pick a
        // mission: its rotation begins with its first mission once the bots are in.
        if (line.role == RoleHost && line.headless && line.bots > 0 && line.mission < 0)
            autoStartMission = rotationLength > 0 ? rotationList[0] : 0;
        // Reached for a real host only. A practice game has the client role, so its bots go to
        // practiceBots below and not to this target.
        if (line.role == RoleHost) hostBotTarget = line.bots;
        if (line.role == RoleHost) deferredStartMission = line.startMission;
        if (line.role == RoleHost) practiceHost = line.practiceHost;
        if (line.practice) {
            // These four describe the host that the practice game starts for itself; a
            // practiceMission of -1 means none was chosen.
            practiceGame = 1;
            practiceBots = line.bots;
            practiceSkill = line.botSkill;
            practiceMission = line.mission;
        }
        if (line.role == RoleClient) joinTeamWish = line.teamWish;
    }
    // Outside the role check, so the skill, 3 unless given, and the log format also hold for runs
    // that go through the dialog.
    hostBotSkill = line.botSkill;
    logFormatJson = line.logJson;
}
