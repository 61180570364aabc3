#pragma once
// What the lobby answers to each request, whichever way the web server runs it
// (a CGI program per request, or one FastCGI process for many).
//
//   GET slsv.cgi                      the list, first page
//   GET slsv.cgi?page&N               the list, page N (0 is the first)
//       A message line, the seconds a client waits before fetching again,
//       then at most 50 lines "address&port&name (players/maximum)": servers
//       with room first, spread over the addresses; a header says how many
//       servers all the pages hold (common/lobby_answer.h). A browser
//       (Accept: text/html) gets an HTML page of the same servers.
//   GET slsv.cgi?NAME&PORT&PLAYERS&MAXIMUM
//       announce: NAME percent-encoded, the address is the requester's; a new
//       entry is listed only when PORT accepts a TCP connection there
//   GET slsv.cgi?NAME&PORT            an older host's announcement (its NAME
//                                     holds how full it is)
//   GET slsv.cgi?del&PORT             remove the requester's entry of PORT
//   GET slsv.cgi?del                  an older host's removal: the requester's
//                                     entry, when the address holds only one
//
// An entry not announced again within two announce periods is dropped.
#include <string>

#include "common/lobby_answer.h"
#include "tools/lobby/lobby_database.h"

constexpr int lobbyPageMax = 199;                 // pages past it are empty
constexpr int announcePeriodSeconds = 290;        // how often a host announces
constexpr int staleSeconds = 2 * announcePeriodSeconds;

// Settings, from the environment the web server gives the program.
struct LobbySettings {
    std::string database;  // KORVANE_LOBBY_DB: a file (default "lobby.sqlite") or a postgresql:// URL
    std::string message;   // KORVANE_LOBBY_MESSAGE: first line of the list
    int wait;              // KORVANE_LOBBY_WAIT: seconds between fetches (default 30)
    int perAddress;        // KORVANE_LOBBY_PER_ADDRESS: entries one address may hold (default 16)
    int probeMs;           // KORVANE_LOBBY_PROBE_MS: time-out of the port check (default 1000)
};
LobbySettings readLobbySettings();

// One request as the web server describes it.
struct LobbyRequest {
    std::string method;         // REQUEST_METHOD
    std::string query;          // QUERY_STRING
    std::string remoteAddress;  // REMOTE_ADDR
    std::string accept;         // HTTP_ACCEPT
};

enum LobbyRequestKind { ListRequest, AnnounceRequest, RemoveRequest, UnusableRequest };

struct ParsedRequest {
    LobbyRequestKind kind;
    bool headOnly;     // HEAD: the answer without its body
    bool html;         // a browser's list
    int page;          // list page
    std::string address;  // the requester, as clients connect to it
    std::string name;     // announced name, decoded
    int port;          // announced or removed port; 0 for an older host's removal
    int players;       // announced; both 0 when an older host did not say
    int maximum;
    std::string why;   // what is wrong with an unusable request
};

ParsedRequest parseLobbyRequest(const LobbyRequest& request);

// The whole CGI answer ("Status: ..." header lines, blank line, body).
std::string answerList(LobbyDatabase* db, const LobbySettings& settings, int page, bool html);
// Announcement or removal; changed is set when the list may look different.
std::string answerWrite(LobbyDatabase* db, const LobbySettings& settings, const ParsedRequest& request,
                        bool& changed);
std::string answerStatus(int status, const char* reason, const std::string& body);
// The answer without its body, for HEAD.
std::string headOf(const std::string& answer);
