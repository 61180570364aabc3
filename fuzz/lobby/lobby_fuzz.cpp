// The lobby on arbitrary bytes, by the first byte:
//   0  the answer to a server list fetch, served over real loopback TCP
//   1  list.dat as the dialog reads it at start-up
//   2  a request to the lobby script (method, Accept, requester, query
//      string) against a SQLite file, followed by a list request whose
//      answer must still be one line per server, at most a page of them
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "common/network_settings.h"
#include "lobby/lobby_client.h"
#include "lobby/network_dialog.h"
#include "tools/lobby/lobby_database.h"
#include "tools/lobby/lobby_requests.h"

namespace {

char workDir[] = "/tmp/korvane_fuzz_lobby_XXXXXX";
int listener = -1;
LobbyDatabase* lobbyDb = nullptr;
LobbySettings lobbySettings;

void removeWorkDir() {
    const char* names[] = {"list.dat", "list.dat.tmp", "lobby.sqlite", "lobby.sqlite-wal",
                           "lobby.sqlite-shm", "lobby.sqlite-journal", "answer.txt"};
    char path[256];
    for (const char* n : names) {
        snprintf(path, sizeof path, "%s/%s", workDir, n);
        unlink(path);
    }
    rmdir(workDir);
}

void checkServerList() {
    if (listCount < 0 || listCount > serverListSize) __builtin_trap();
    for (int32_t i = 0; i < listCount; i++) {
        const ServerEntry& e = serverList[i];
        if (strnlen(e.address, sizeof e.address) >= sizeof e.address) __builtin_trap();
        if (strnlen(e.port, sizeof e.port) >= sizeof e.port) __builtin_trap();
        if (strnlen(e.name, sizeof e.name) >= sizeof e.name) __builtin_trap();
    }
}

// The lobby web server of one fetch: reads the request line, sends the
// bytes as they are and closes.
void serveAnswer(const uint8_t* data, size_t size) {
    int peer = accept(listener, nullptr, nullptr);
    if (peer < 0) return;
    char request[512];
    (void)recv(peer, request, sizeof request, 0);
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = send(peer, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += (size_t)n;
    }
    close(peer);
}

void fetchAnswer(const uint8_t* data, size_t size) {
    std::thread server(serveAnswer, data, size);
    fetchServerList();
    server.join();
    checkServerList();
    // What was kept must read back as no more than it was.
    int32_t fetched = listCount;
    loadListFile();
    checkServerList();
    if (listCount > fetched) __builtin_trap();
}

void readListFile(const uint8_t* data, size_t size) {
    FILE* f = fopen("list.dat", "wb");
    if (!f) abort();
    if (size > 0 && fwrite(data, 1, size, f) != size) abort();
    fclose(f);
    loadListFile();
    checkServerList();
}

// One request as the lobby program answers it, the HEAD case included.
std::string runScript(const LobbyRequest& request) {
    ParsedRequest parsed = parseLobbyRequest(request);
    if (parsed.kind == UnusableRequest) return answerStatus(400, "Bad Request", parsed.why + "\n");
    bool changed = false;
    std::string whole = parsed.kind == ListRequest ? answerList(lobbyDb, lobbySettings, parsed.page, parsed.html)
                                                   : answerWrite(lobbyDb, lobbySettings, parsed, changed);
    return parsed.headOnly ? headOf(whole) : whole;
}

void scriptRequest(const uint8_t* data, size_t size) {
    if (size < 1) return;
    static const char* const methods[] = {"GET", "HEAD", "POST", ""};
    // Announcements are checked by connecting back: loopback addresses only.
    static const char* const addresses[] = {"127.0.0.1", "::ffff:127.0.0.2", "", "::1"};
    uint8_t how = data[0];
    std::string query((const char*)data + 1, size - 1);
    query = query.substr(0, query.find('\0'));
    LobbyRequest request{methods[how & 3], query, addresses[(how >> 2) & 3], how & 16 ? "text/html" : ""};
    std::string answer = runScript(request);
    if (answer.compare(0, 8, "Status: ") != 0) __builtin_trap();

    answer = runScript(LobbyRequest{"GET", "", "127.0.0.1", ""});
    if (answer.compare(0, 15, "Status: 200 OK\r") != 0) __builtin_trap();
    size_t body = answer.find("\r\n\r\n");
    if (body == std::string::npos) __builtin_trap();
    // After the message and the wait, every line is address&port&name
    // without control characters.
    size_t at = body + 4;
    for (int line = 0; at < answer.size(); line++) {
        size_t end = answer.find('\n', at);
        if (end == std::string::npos) __builtin_trap();
        std::string text = answer.substr(at, end - at);
        for (unsigned char c : text)
            if (c < 0x20 || c == 0x7f) __builtin_trap();
        if (line >= 2) {
            size_t first = text.find('&');
            if (first == std::string::npos || text.find('&', first + 1) == std::string::npos)
                __builtin_trap();
        }
        at = end + 1;
        if (line >= 2 + lobbyPageSize) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!mkdtemp(workDir) || chdir(workDir) != 0) abort();
    atexit(removeWorkDir);
    listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (listener < 0 || bind(listener, (sockaddr*)&a, sizeof a) != 0 || listen(listener, 4) != 0 ||
        getsockname(listener, (sockaddr*)&a, &length) != 0)
        abort();
    snprintf(lobbyHost, sizeof lobbyHost, "127.0.0.1:%d", (int)ntohs(a.sin_port));
    setenv("KORVANE_LOBBY_DB", "lobby.sqlite", 1);
    setenv("KORVANE_LOBBY_PROBE_MS", "50", 1);
    lobbySettings = readLobbySettings();
    std::string error;
    lobbyDb = openLobbyDatabase(lobbySettings.database.c_str(), error);
    if (!lobbyDb) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    switch (data[0] % 3) {
    case 0: fetchAnswer(data + 1, size - 1); break;
    case 1: readListFile(data + 1, size - 1); break;
    default: scriptRequest(data + 1, size - 1); break;
    }
    return 0;
}
