#pragma once
// The command line: the first character of its first word selects a debug
// pacing ("a", "b") or replay playback ("r"); options replace the network dialog.
#include <cstdint>

struct CommandLine {
    int32_t debugMode;      // 0, 1 ("a") or 2 ("b")
    int32_t playback;       // 1 when the first character is "r"
    int32_t skipDialog;     // a role was given on the command line
    int32_t role;           // a NetRole (when skipDialog)
    int32_t headless;
    int32_t bot;            // the bot drives the human
    int32_t botSkill;       // its skill, 1..5
    int32_t simpleBot;      // the simple automatic player drives it
    int32_t publicServer;
    int32_t mission;        // -1 none
    int32_t scale;          // window scale, 1..8
    int32_t screenshotTick; // -1 none
    int32_t help;
    int32_t version;        // print the version and end
    int32_t tickReport;     // tell the match ticks' work on stderr at the end
    char screenshotPath[256];
    char name[21];          // empty: keep the configured name
    char serverName[64];    // empty: the default
};

// Parses argv[1..argc-1]. Returns 0 when the line is good, else writes the
// reason into error (at most errorSize bytes) and returns 2.
int parseCommandLine(int argc, char** argv, CommandLine* out, char* error, int errorSize);
// Puts the parsed options into the game-wide settings.
void applyCommandLine(const CommandLine& line);
extern const char* const usageText;
