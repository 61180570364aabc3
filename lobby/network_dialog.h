#pragma once
// The start-up network dialog: host or join, and its settings.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "common/lobby_answer.h"

void saveFetchCountdown();

constexpr int32_t dialogTextSize = 256;  // edit buffers; values are read with smaller maxima
constexpr int32_t serverListSize = lobbyPageSize;  // one page of the lobby's list
constexpr int32_t serverNameMax = 511;

// One server of the lobby's list; name is what the list box shows at its index.
struct ServerEntry {
    char address[128];
    char port[6];
    char name[serverNameMax + 1];
};

// The dialog's controls as the user and the lobby threads see them.
struct NetworkDialog {
    char address[dialogTextSize];         // ADDRESS
    char port[dialogTextSize];            // PORT
    char playerName[dialogTextSize];      // NAME: the player's name, kept in config.dat when changed
    int32_t serverTicked;                 // SERVER: host when ticked
    int32_t publicTicked;                 // PUBLIC: announce on the lobby
    char serverName[dialogTextSize];      // SERVER NAME
    char maxPlayersText[dialogTextSize];  // MAX PLAYERS
    char timeLimitText[dialogTextSize];   // TIME LIMIT, seconds
    char botsText[dialogTextSize];        // BOTS: people plus bots kept at this many
    int32_t practiceTicked;               // PRACTICE: play against bots on a host of our own
    char practiceBotsText[dialogTextSize];   // its BOTS, 1..11
    char practiceSkillText[dialogTextSize];  // its SKILL, 1..5
    int32_t practiceMission;              // its first MISSION, -1: the rotation's first
    char message[dialogTextSize];         // the lobby's message, or what the fetch is doing or why it failed
    char fetchLabel[32];                  // GET SERVER LIST button text
    int32_t fetchEnabled;
    int32_t listPage;                     // the lobby's page the list shows, 0 the first
    int32_t listServers;                  // servers on all the lobby's pages, -1 when it did not say
    int32_t selected;                     // list box selection, -1 none
    int32_t closed;                       // set once START, EXIT or closing ends the dialog
    int32_t nameChanged;                  // START took a NAME other than the one shown at first
    int32_t retryOffered;                 // RETRY is shown: the last game's connection ended
};

extern NetworkDialog networkDialog;
extern ServerEntry serverList[serverListSize];
extern int32_t listCount;
// Seconds until GET SERVER LIST may be pressed again; the lobby threads count it down.
extern std::atomic<int32_t> fetchCountdown;
// Held by whoever reads or writes the message, the button and the server list
// while lobby threads may run.
extern std::mutex dialogLock;

// A game whose connection ended comes back to the dialog: the next time it
// opens it shows the host's last notice ("" none) and why the connection
// ended, keeps the game's address, port and practice settings, and offers
// RETRY, which joins that game again.
void offerRetry(const char* notice, const char* why);

// The dialog's logic, apart from its drawing.
void openNetworkDialog();
void pressStart();
void pressRetry();
void pressExit();
void closeNetworkDialog();
void pressGetServerList();
// The lobby's next (step 1) or previous (step -1) page, as GET SERVER LIST
// fetches the first: after its countdown, and only a page there can be (a
// next one after a full page).
void pressListPage(int32_t step);
// With dialogLock held: whether the lobby's list goes on after the page shown
// (after a full page, unless the lobby said there are no more), and the page
// as the dialog names it beside its page buttons: "page 2 of 5", "page 2"
// when the lobby did not say how many servers it lists, "" when the list is
// all on one page.
bool listHasNextPage();
void formatListPage(char* out, int32_t size);
void selectServer(int32_t index);
// The port text START accepts: 1..65535, at most five digits, blanks around
// it allowed. Writes the digits alone to digits (6 bytes) when given.
bool dialogPortValid(const char* text, char* digits = nullptr);
// What the dialog says next to the port field: "" for a port START takes.
const char* dialogPortProblem(const char* text);
// Reads ./data/rwt.dat into fetchCountdown: 10 when missing, 0 when negative.
void loadFetchCountdown();
// "%s's korvane online test%s server%s" for the configured player name.
void formatDefaultServerName(char* dst, int32_t size);
// The NAME as START takes it: blanks around it dropped, at most 20 bytes
// cut at a whole character; "" when nothing is left.
void dialogPlayerName(const char* typed, char out[21]);
