#pragma once
// The command line: the first character of its first word selects a debug
// pacing ("a", "b") or replay playback ("r"); options replace the network dialog.
#include <cstdint>

constexpr int32_t execFilesMax = 8;
constexpr int32_t rotationMax = 64;

struct CommandLine {
    int32_t debugMode;      // 0, 1 ("a") or 2 ("b")
    int32_t playback;       // 1 when the first character is "r"
    int32_t skipDialog;     // a role was given on the command line
    int32_t role;           // a NetRole (when skipDialog)
    int32_t headless;
    int32_t bot;            // the bot drives the human
    int32_t botSkill;       // its skill, 1..5
    int32_t simpleBot;      // the simple automatic player drives it
    int32_t bots;           // host: people plus bots kept at this many; practice: the bots
    int32_t botsGiven;
    int32_t practice;       // start a host of our own with bots and join it
    int32_t practiceHost;   // host: started by a practice game
    int32_t teamWish;       // client: 0 none, 1 RED, 2 BLUE
    int32_t publicServer;
    int32_t mission;        // -1 none
    int32_t scale;          // window scale, 1..8; 0 when not given
    int32_t screenshotTick; // -1 none
    int32_t help;
    int32_t version;        // print the version and end
    int32_t tickReport;     // tell the match ticks' work on stderr at the end
    int32_t emptyFrames;    // draw the frames of a match empty
    int32_t classicHits;    // host: bullets meet the bodies as they are now, never as the shooter saw them
    char screenshotPath[256];
    char replayPath[256];   // --replay FILE, empty: replay.dat
    int32_t recordMatches;  // host: every match is recorded
    char name[21];          // empty: keep the configured name
    char serverName[64];    // empty: the default
    // What the options said so far, the configuration file's first and the
    // command line's after it, so that the command line wins.
    int32_t hostGiven;
    int32_t joinGiven;
    int32_t portValue;
    int32_t maxPlayersValue;
    int32_t timeLimitValue;
    char joinAddress[128];
    char lobby[128];        // HOST[:PORT][/PATH], empty: the default
    int32_t publicPort;     // host: port announced on the lobby, 0 the one it listens on
    char bind[64];          // --bind ADDRESS, empty: every IPv4 address
    int32_t adminIdleSeconds;  // --admin-idle-timeout SECONDS: a silent admin connection is closed
    int32_t metricsPort;    // host: --metrics-port N, -1 none (0: the kernel picks one)
    char metricsAddress[64];  // --metrics-address ADDRESS, empty: 127.0.0.1
    int32_t logJson;        // --log-format json
    char configPath[256];   // --config FILE, empty none
    char logFile[256];      // --log-file PATH, empty none
    char adminSocket[108];  // --admin-socket PATH, empty none
    char dataDir[256];      // --data DIR, empty: ./data or the installed tree
    // Console files run once the server is up ("exec FILE" lines).
    int32_t execCount;
    char execFiles[execFilesMax][256];
    // The missions the automatic rotation goes through ("rotation 0 3 5");
    // 0 entries: every mission in order.
    int32_t rotationCount;
    int32_t startMission;   // "start N" in the file: mission N starts once the server listens, -1 none
    int16_t rotation[rotationMax];
};

// Parses argv[1..argc-1], and first the configuration file of --config FILE:
// one option a line as on the command line without the leading dashes
// ("max-players 6", "server-name Night Shift", "public"), '#' starting a
// comment, plus "exec FILE" and "rotation N N ..." lines. Returns 0 when
// everything is good, else writes the reason (for the file "FILE:LINE:
// reason") into error (at most errorSize bytes) and returns 2.
int parseCommandLine(int argc, char** argv, CommandLine* out, char* error, int errorSize);
// The value of --data on the command line, or null: the data tree is chosen
// before anything else, since the mission list the options are checked
// against is read from it.
const char* dataDirectoryArgument(int argc, char** argv);
// Puts the parsed options into the game-wide settings.
void applyCommandLine(const CommandLine& line);
extern const char* const usageText;
