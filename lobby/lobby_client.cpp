#include "lobby/lobby_client.h"

#include <pthread.h>
#include <strings.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "common/game_state.h"
#include "common/network_settings.h"
#include "common/utf8_text.h"
#include "lobby/lobby_connection.h"
#include "lobby/network_dialog.h"
#include "lobby/server_probe.h"
#include "net/host_state.h"

namespace {

constexpr int32_t lineMax = 1024;
constexpr int32_t errorWaitSeconds = 20;
// A countdown from the lobby or from rwt.dat never locks the button for longer;
// the lobby forgets a host after ten minutes anyway.
constexpr int32_t longestWaitSeconds = 600;
constexpr int64_t announceIntervalMs = 290000;

// One connection per lobby operation, each used only by the thread performing it.
LobbyConnection fetchConnection;
LobbyConnection announceConnection;
LobbyConnection withdrawConnection;

pthread_t announcerThread;
bool announcerRunning = false;
// A newer countdown replaces an older one, so two never tick the same counter.
std::atomic<int32_t> countdownGeneration{0};

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}


void copyText(char* dst, int32_t size, const char* src, int32_t length) {
    if (length > size - 1) length = size - 1;
    memcpy(dst, src, (size_t)length);
    dst[length] = 0;
}

void showMessage(const char* text) {
    std::lock_guard<std::mutex> hold(dialogLock);
    copyText(networkDialog.message, dialogTextSize, text, (int32_t)strlen(text));
}

int32_t parseSeconds(const char* text) {
    int32_t value = 0;
    const char* p = text;
    while (*p == ' ') p++;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') p++;
    for (; *p >= '0' && *p <= '9'; p++) {
        value = value * 10 + (*p - '0');
        if (value > longestWaitSeconds) value = longestWaitSeconds;
    }
    return negative ? 0 : value;
}

// Splits "address&port&name" at its first two "&". Over-long fields do not fit
// the list's entries and make the line unusable.
bool splitServerLine(const char* line, int32_t length, ServerEntry& entry) {
    const char* end = line + length;
    const char* first = (const char*)memchr(line, '&', (size_t)length);
    if (!first) return false;
    const char* second = (const char*)memchr(first + 1, '&', (size_t)(end - first - 1));
    if (!second) return false;
    int32_t addressLength = (int32_t)(first - line);
    int32_t portLength = (int32_t)(second - first - 1);
    if (addressLength > 127 || portLength > 5) return false;
    copyText(entry.address, sizeof entry.address, line, addressLength);
    copyText(entry.port, sizeof entry.port, first + 1, portLength);
    copyText(entry.name, sizeof entry.name, second + 1, (int32_t)(end - second - 1));
    return true;
}

void addServer(const ServerEntry& entry) {
    std::lock_guard<std::mutex> hold(dialogLock);
    if (listCount >= serverListSize) return;
    serverList[listCount] = entry;
    serverProbes[listCount] = ServerProbe{};  // not asked yet
    listCount++;
}

// True for "HTTP/1.x nnn" with a status the list can be read from.
bool acceptableStatus(const char* line) {
    if (strncmp(line, "HTTP/1.0 ", 9) != 0 && strncmp(line, "HTTP/1.1 ", 9) != 0) return false;
    for (int i = 9; i < 12; i++)
        if (line[i] < '0' || line[i] > '9') return false;
    return line[9] != '4' && line[9] != '5';
}

// A header line that reports an error status: a proxy or gateway in front of
// the lobby passes the script's failure on this way.
bool errorInHeader(const char* line) {
    for (const char* error : {"HTTP/1.0 4", "HTTP/1.0 5", "HTTP/1.1 4", "HTTP/1.1 5"})
        if (strstr(line, error)) return true;
    return false;
}

// The count a header line "NAME: 120" gives, the name's case aside; -1 for
// another header or a value that is no count (the most a lobby can list is
// far below a million).
int32_t headerCount(const char* line, const char* name) {
    size_t n = strlen(name);
    if (strncasecmp(line, name, n) != 0 || line[n] != ':') return -1;
    const char* v = line + n + 1;
    while (*v == ' ' || *v == '\t') v++;
    if (*v < '0' || *v > '9') return -1;
    int32_t value = 0;
    for (; *v >= '0' && *v <= '9'; v++) {
        value = value * 10 + (*v - '0');
        if (value > 1000000) return -1;
    }
    while (*v == ' ' || *v == '\t') v++;
    return *v ? -1 : value;
}

// Sends the queued request and reads the answer's headers and its first body
// byte, as the announcement and the removal need no more.
bool exchangeRequest(LobbyConnection& c) {
    char line[lineMax + 1];
    bool headersDone = false;
    int64_t deadline = nowMs() + lobbyExchangeMs;
    while ((c.lobbyState == LobbyConnected || c.receiveLength > 0) && nowMs() < deadline) {
        lobbyPump(c);
        if (!headersDone) {
            int32_t n;
            while ((n = lobbyReadLine(c, line, lineMax)) > 0) {
            }
            if (n == 0) {
                headersDone = true;
            } else if (c.lobbyState != LobbyConnected || lobbyStalled(c)) {
                break;
            }
        }
        if (headersDone) {
            char first;
            if (lobbyReadRaw(c, &first, 1) > 0 || c.lobbyState != LobbyConnected) break;
        }
    }
    return headersDone;
}

// "GET <path><query> HTTP/1.0" with the Host header a virtual host or a
// proxy in front of the lobby needs ("host:port" when not the usual 80; an
// IPv6 literal in brackets, as in a URL).
int32_t formatRequest(char* dst, int32_t size, const char* query) {
    char host[128];
    char port[8];
    splitLobbyHost(host, sizeof host, port, sizeof port);
    bool usualPort = strcmp(port, "80") == 0;
    bool literalV6 = strchr(host, ':') != nullptr;
    int32_t n = snprintf(dst, (size_t)size, "GET %s%s HTTP/1.0\r\nHost: %s%s%s%s%s\r\n\r\n", lobbyPath, query,
                         literalV6 ? "[" : "", host, literalV6 ? "]" : "", usualPort ? "" : ":", usualPort ? "" : port);
    return n < size ? n : -1;
}

bool openLobby(LobbyConnection& c) {
    char host[128];
    char port[8];
    splitLobbyHost(host, sizeof host, port, sizeof port);
    lobbyReset(c);
    if (lobbyOpen(c, host, port)) return true;
    lobbyClose(c);
    return false;
}

void* runThreadBody(void* argument) {
    ((void (*)())argument)();
    return nullptr;
}

void* runLowPriorityBody(void* argument) {
    // Threads have their own nice value on Linux.
    setpriority(PRIO_PROCESS, (id_t)gettid(), 5);
    ((void (*)())argument)();
    return nullptr;
}

void startAnnouncerThread() {
    if (announcerRunning) return;
    announcerRunning =
        pthread_create(&announcerThread, nullptr, runLowPriorityBody, (void*)&announceLoop) == 0;
}

}  // namespace

void percentEncode(const char* text, char* dst, int32_t size) {
    static const char hex[] = "0123456789abcdef";
    int32_t n = 0;
    for (const unsigned char* p = (const unsigned char*)text; *p && n + 3 < size; p++) {
        dst[n++] = '%';
        dst[n++] = hex[*p >> 4];
        dst[n++] = hex[*p & 15];
    }
    if (size > 0) dst[n] = 0;
}

void splitLobbyHost(char* host, int32_t hostSize, char* port, int32_t portSize) {
    const char* setting = lobbyHost;
    // An IPv6 literal is bracketed so that its colons are not taken for the port's.
    const char* close = setting[0] == '[' ? strchr(setting, ']') : nullptr;
    const char* colon = close ? (close[1] == ':' ? close + 1 : nullptr) : strrchr(setting, ':');
    if (close)
        copyText(host, hostSize, setting + 1, (int32_t)(close - setting - 1));
    else
        copyText(host, hostSize, setting, (int32_t)(colon ? colon - setting : strlen(setting)));
    if (colon)
        copyText(port, portSize, colon + 1, (int32_t)strlen(colon + 1));
    else
        copyText(port, portSize, "80", 2);
}

namespace {

// "name", "name:port", "[v6]" or "[v6]:port"; a bare IPv6 literal is refused,
// as its last group could not be told from a port.
bool validLobbyHost(const char* text, size_t length) {
    if (text[0] != '[') {
        const char* colon = (const char*)memchr(text, ':', length);
        return !colon || !memchr(colon + 1, ':', length - (size_t)(colon + 1 - text));
    }
    const char* close = (const char*)memchr(text, ']', length);
    if (!close || close == text + 1) return false;
    for (const char* p = text + 1; p < close; p++)
        if (!isxdigit((unsigned char)*p) && *p != ':' && *p != '.') return false;
    size_t rest = length - (size_t)(close + 1 - text);
    if (rest == 0) return true;
    if (close[1] != ':' || rest < 2 || rest > 6) return false;
    for (const char* p = close + 2; p < text + length; p++)
        if (*p < '0' || *p > '9') return false;
    return true;
}

}  // namespace

bool setLobbyAddress(const char* text) {
    const char* slash = strchr(text, '/');
    size_t hostLength = slash ? (size_t)(slash - text) : strlen(text);
    if (hostLength == 0 || hostLength >= sizeof lobbyHost || !validLobbyHost(text, hostLength)) return false;
    if (slash && (strlen(slash) >= sizeof lobbyPath || strpbrk(slash, " ?#\r\n"))) return false;
    copyText(lobbyHost, sizeof lobbyHost, text, (int32_t)hostLength);
    if (slash) copyText(lobbyPath, sizeof lobbyPath, slash, (int32_t)strlen(slash));
    return true;
}

int32_t announcedPort() { return publicPort > 0 ? publicPort : serverPort(); }

void startLobbyThread(void (*body)(), bool lowPriority) {
    pthread_t thread;
    if (pthread_create(&thread, nullptr, lowPriority ? runLowPriorityBody : runThreadBody,
                       (void*)body) == 0)
        pthread_detach(thread);
}

namespace {

// The lobby as the user knows it: "host:port".
void lobbyName(char* dst, int32_t size) {
    char host[128];
    char port[8];
    splitLobbyHost(host, sizeof host, port, sizeof port);
    snprintf(dst, (size_t)size, "%s:%s", host, port);
}

// A line from the lobby said back in the message field: printable ASCII
// only, short enough to fit.
void quoteLine(char* dst, int32_t size, const char* line) {
    int32_t n = 0;
    for (const char* p = line; *p && n < size - 1 && n < 60; p++)
        dst[n++] = (*p >= ' ' && *p < 127) ? *p : '?';
    dst[n] = 0;
}

// What went wrong goes into the message field, and the button waits.
void fetchFailed(const char* format, const char* detail = "") {
    char lobby[160];
    lobbyName(lobby, sizeof lobby);
    char text[dialogTextSize];
    snprintf(text, sizeof text, format, lobby, detail);
    showMessage(text);
    fetchCountdown = errorWaitSeconds;
}

}  // namespace

void fetchServerList(int32_t page) {
    {
        char lobby[160];
        lobbyName(lobby, sizeof lobby);
        std::lock_guard<std::mutex> hold(dialogLock);
        snprintf(networkDialog.message, dialogTextSize, "server list: asking %s", lobby);
        listCount = 0;
        networkDialog.listServers = -1;
        networkDialog.selected = -1;
    }
    LobbyConnection& c = fetchConnection;
    if (!openLobby(c)) {
        fetchFailed("server list: cannot reach %s (%s)", lobbyFailureText(c.failure));
        return;
    }
    // The first page is asked for as older lobbies understand it.
    char query[32] = "";
    if (page > 0) snprintf(query, sizeof query, "?page&%d", (int)page);
    char request[512];
    int32_t length = formatRequest(request, sizeof request, query);
    if (length < 0 || !lobbyQueue(c, request, length)) {
        lobbyClose(c);
        fetchFailed("server list: the request to %s does not fit%s");
        return;
    }

    char line[lineMax + 1];
    char said[72] = "";
    int32_t phase = 0;
    bool statusRead = false;
    bool failed = false;
    int64_t deadline = nowMs() + lobbyExchangeMs;
    while ((c.lobbyState == LobbyConnected || c.receiveLength > 0) && nowMs() < deadline) {
        lobbyPump(c);
        int32_t n = lobbyReadLine(c, line, lineMax);
        if (n < 0) {
            // Closed by the lobby with no complete line left: the rest is discarded.
            if (c.lobbyState != LobbyConnected || lobbyStalled(c)) break;
            continue;
        }
        line[n] = 0;
        if (phase > 0 && n > 0 && line[n - 1] == '\r') line[--n] = 0;
        if (phase == 0) {
            if (!statusRead) {
                statusRead = true;
                if (!acceptableStatus(line)) {
                    quoteLine(said, sizeof said, line);
                    failed = true;
                    break;
                }
            } else if (n == 0) {
                lobbySetLineEnd(c, "\n");
                phase = 1;
            } else if (errorInHeader(line)) {
                quoteLine(said, sizeof said, line);
                failed = true;
                break;
            } else if (int32_t servers = headerCount(line, lobbyServersHeader); servers >= 0) {
                std::lock_guard<std::mutex> hold(dialogLock);
                networkDialog.listServers = servers;
            }
        } else if (phase == 1) {
            showMessage(line);
            phase = 2;
        } else if (phase == 2) {
            fetchCountdown = parseSeconds(line);
            phase = 3;
        } else {
            ServerEntry entry;
            if (!splitServerLine(line, n, entry)) break;
            addServer(entry);
        }
    }
    bool timedOut = nowMs() >= deadline;
    lobbyClose(c);
    // An answer that never reached its body is as useless as an error status.
    if (failed && strncmp(said, "HTTP/", 5) != 0 && !strstr(said, "HTTP/1."))
        fetchFailed("server list: %s gave no HTTP answer (%s)", said);
    else if (failed)
        fetchFailed("server list: %s answered %s", said);
    else if (phase < 2 && timedOut) {
        char seconds[16];
        snprintf(seconds, sizeof seconds, "%d s", (int)(lobbyExchangeMs / 1000));
        fetchFailed("server list: no list from %s within %s", seconds);
    }
    else if (phase < 2)
        fetchFailed("server list: %s closed before sending the list%s");
    saveListFile();
}

void countdownLoop() {
    int32_t mine = ++countdownGeneration;
    while (countdownGeneration == mine && fetchCountdown.fetch_sub(1) > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(980));
        if (countdownGeneration != mine) return;
        std::lock_guard<std::mutex> hold(dialogLock);
        snprintf(networkDialog.fetchLabel, sizeof networkDialog.fetchLabel, "GET SERVER LIST %d",
                 (int)fetchCountdown.load());
    }
    if (countdownGeneration != mine) return;
    std::lock_guard<std::mutex> hold(dialogLock);
    snprintf(networkDialog.fetchLabel, sizeof networkDialog.fetchLabel, "GET SERVER LIST");
    networkDialog.fetchEnabled = 1;
}

bool announceServer() {
    LobbyConnection& c = announceConnection;
    if (!openLobby(c)) return false;
    char encoded[3 * sizeof serverTitle + 1];
    percentEncode(serverTitle, encoded, sizeof encoded);
    // How full the host is goes in fields of its own, for the lobby to put
    // the servers with room first. The port is a number: the typed text may
    // hold anything.
    char query[3 * sizeof serverTitle + 64];
    snprintf(query, sizeof query, "?%s&%d&%d&%d", encoded, (int)announcedPort(), (int)connectedPlayers.load(),
             (int)maxPlayers.load());
    char request[sizeof query + 512];
    int32_t length = formatRequest(request, sizeof request, query);
    bool answered = length > 0 && lobbyQueue(c, request, length) && exchangeRequest(c);
    lobbyClose(c);
    return answered;
}

void announceLoop() {
    // The lobby lists a new entry only when its port accepts a connection:
    // the first announcement waits until the host listens.
    while (announceOn.load() == 1 && seenNetState.load() != NetUp) {
        if (seenNetState.load() == NetDown) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    while (announceOn.load() == 1) {
        announceServer();
        int64_t closedAt = nowMs();
        while (nowMs() - closedAt < announceIntervalMs) {
            // Shutdown waits for this thread before it withdraws the entry.
            if (announceOn.load() != 1) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(900));
        }
        if (seenNetState.load() == NetDown) return;
    }
}

void withdrawServer() {
    LobbyConnection& c = withdrawConnection;
    if (!openLobby(c)) return;
    // Only this host's entry: the address may hold other servers' too.
    char query[32];
    snprintf(query, sizeof query, "?del&%d", (int)announcedPort());
    char request[512];
    int32_t length = formatRequest(request, sizeof request, query);
    if (length > 0 && lobbyQueue(c, request, length)) exchangeRequest(c);
    lobbyClose(c);
}

void startAnnouncer() {
    if (serverTitle[0] == 0) formatDefaultServerName(serverTitle, 60);
    serverTitle[59] = 0;
    // Cut to its field, a name in any language must not end in half a character.
    dropCutCharacter(serverTitle);
    for (char* p = serverTitle; *p; p++)
        if (*p == '&') *p = ' ';
    seenNetState.store(NetIdle);
    announceOn.store(1);
    startAnnouncerThread();
}

namespace {

pthread_t withdrawThread;
bool withdrawRunning = false;

void* withdrawBody(void*) {
    if (announcerRunning) {
        pthread_join(announcerThread, nullptr);
        announcerRunning = false;
    }
    withdrawServer();
    return nullptr;
}

}  // namespace

void withdrawFromLobbySoon() {
    if (announceOn.load() == 0 || withdrawRunning) return;
    announceOn.store(0);
    // The tick does not wait for the lobby: a thread of its own withdraws.
    withdrawRunning = pthread_create(&withdrawThread, nullptr, withdrawBody, nullptr) == 0;
    if (!withdrawRunning) withdrawBody(nullptr);
}

void removeFromLobby() {
    // A withdrawal under way is seen to its end before the program ends.
    if (withdrawRunning) {
        pthread_join(withdrawThread, nullptr);
        withdrawRunning = false;
        return;
    }
    if (announceOn.load() == 0) return;
    announceOn.store(0);
    // An announcement still under way would put the entry back after its removal.
    if (announcerRunning) {
        pthread_join(announcerThread, nullptr);
        announcerRunning = false;
    }
    withdrawServer();
}

void saveListFile() {
    // Written whole under another name first, so a crash never leaves half a list.
    const char* temporary = "./list.dat.tmp";
    FILE* f = fopen(temporary, "wb");
    if (!f) return;
    {
        std::lock_guard<std::mutex> hold(dialogLock);
        for (int32_t i = 0; i < listCount; i++)
            fprintf(f, "%s&%s&%s\n", serverList[i].address, serverList[i].port, serverList[i].name);
    }
    bool written = fflush(f) == 0 && !ferror(f);
    if (fclose(f) != 0) written = false;
    if (!written || rename(temporary, "./list.dat") != 0) remove(temporary);
}

void loadListFile() {
    std::lock_guard<std::mutex> hold(dialogLock);
    listCount = 0;
    networkDialog.selected = -1;
    FILE* f = fopen("./list.dat", "rb");
    if (!f) return;
    // Room for the longest entry a fetch can store (address, port and name
    // fields with their separators), so that a saved list always loads back.
    char line[1024];
    while (listCount < serverListSize && fgets(line, sizeof line, f)) {
        if (line[0] == '\n') break;
        int32_t n = (int32_t)strlen(line);
        if (n > 0 && line[n - 1] == '\n') {
            line[--n] = 0;
        } else if (!feof(f)) {
            // Longer than a line may be: skip it and its rest.
            int ch;
            while ((ch = fgetc(f)) != EOF && ch != '\n') {
            }
            continue;
        }
        ServerEntry entry;
        if (!splitServerLine(line, n, entry)) continue;
        serverList[listCount++] = entry;
    }
    fclose(f);
}
