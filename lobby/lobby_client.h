#pragma once
// The public lobby: server list, announcement and removal.
#include <cstdint>

// Shutdown: if the host was announced, clear the flag and send the removal request.
void removeFromLobby();
// A server that drains: the announcements stop and the entry is withdrawn
// by a thread of its own, which removeFromLobby waits for.
void withdrawFromLobbySoon();
// A host started with the public option: announce serverTitle for the whole run.
void startAnnouncer();

constexpr int32_t lobbyExchangeMs = 10000;  // longest one request may take

// Fetches a page of the list (0 the first) into the dialog's server list and
// list.dat; sets fetchCountdown.
void fetchServerList(int32_t page = 0);
// Counts fetchCountdown down once a second on the button, then enables it.
void countdownLoop();
// One announcement of serverTitle with the fill of the host; true when the lobby answered.
bool announceServer();
void announceLoop();
void withdrawServer();
void loadListFile();
void saveListFile();

// Every byte as "%" and two lower-case hex digits; dst needs 3 * strlen(text) + 1 bytes.
void percentEncode(const char* text, char* dst, int32_t size);
// Splits lobbyHost into a host name and a port text ("80" when none is given).
void splitLobbyHost(char* host, int32_t hostSize, char* port, int32_t portSize);
// Splits "HOST[:PORT][/PATH]" into lobbyHost and, when a path is given, lobbyPath.
// False (nothing changed) when a part does not fit.
bool setLobbyAddress(const char* text);
// The port the lobby is told: publicPort, else the one the host listens on.
int32_t announcedPort();
// Starts a detached lobby thread; below-normal priority when lowPriority.
void startLobbyThread(void (*body)(), bool lowPriority);
