// The public lobby, run by a web server: as a CGI program (one request per
// process) or as a FastCGI program that the web server starts once and hands
// every request. As FastCGI it keeps each page of the list for up to a second,
// so that a thousand fetches in that second cost one query; a change it makes
// itself is seen at once. The requests and settings are in lobby_requests.h.
#include <fcgiapp.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "tools/lobby/lobby_database.h"
#include "tools/lobby/lobby_requests.h"

namespace {

constexpr int64_t listKeptMs = 1000;

struct KeptList {
    std::string answer;
    int64_t madeMs;
};

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The database stays open between requests; a broken connection is opened again.
LobbyDatabase* database(const LobbySettings& settings, LobbyDatabase*& db) {
    if (db && lobbyDatabaseBroken(db)) {
        closeLobbyDatabase(db);
        db = nullptr;
    }
    if (!db) {
        std::string error;
        db = openLobbyDatabase(settings.database.c_str(), error);
        if (!db) fprintf(stderr, "lobby: cannot open the database: %s\n", error.c_str());
    }
    return db;
}

std::string answer(const LobbySettings& settings, const LobbyRequest& request, LobbyDatabase*& db,
                   std::map<int, KeptList>* kept) {
    ParsedRequest parsed = parseLobbyRequest(request);
    if (parsed.kind == UnusableRequest) return answerStatus(400, "Bad Request", parsed.why + "\n");
    std::string whole;
    if (parsed.kind == ListRequest) {
        int key = parsed.page * 2 + (parsed.html ? 1 : 0);
        auto found = kept ? kept->find(key) : std::map<int, KeptList>::iterator();
        if (kept && found != kept->end() && nowMs() - found->second.madeMs < listKeptMs) {
            whole = found->second.answer;
        } else if (!database(settings, db)) {
            whole = answerStatus(500, "Internal Server Error", "lobby database unavailable\n");
        } else {
            whole = answerList(db, settings, parsed.page, parsed.html);
            // Pages past the last hold nothing and are not kept.
            if (kept && parsed.page <= lobbyPageMax && whole.compare(0, 11, "Status: 200") == 0)
                (*kept)[key] = KeptList{whole, nowMs()};
        }
    } else if (!database(settings, db)) {
        whole = answerStatus(500, "Internal Server Error", "lobby database unavailable\n");
    } else {
        bool changed = false;
        whole = answerWrite(db, settings, parsed, changed);
        if (changed && kept) kept->clear();
    }
    return parsed.headOnly ? headOf(whole) : whole;
}

std::string param(const char* name, FCGX_ParamArray environment) {
    const char* value = environment ? FCGX_GetParam(name, environment) : getenv(name);
    return value ? value : "";
}

LobbyRequest requestFrom(FCGX_ParamArray environment) {
    return LobbyRequest{param("REQUEST_METHOD", environment), param("QUERY_STRING", environment),
                        param("REMOTE_ADDR", environment), param("HTTP_ACCEPT", environment)};
}

}  // namespace

int main() {
    LobbySettings settings = readLobbySettings();
    LobbyDatabase* db = nullptr;
    if (FCGX_IsCGI()) {
        std::string whole = answer(settings, requestFrom(nullptr), db, nullptr);
        fwrite(whole.data(), 1, whole.size(), stdout);
        closeLobbyDatabase(db);
        return fflush(stdout) == 0 ? 0 : 1;
    }
    // A web server that hung up on one answer must not end the process.
    signal(SIGPIPE, SIG_IGN);
    std::map<int, KeptList> kept;
    FCGX_Stream* in;
    FCGX_Stream* out;
    FCGX_Stream* errors;
    FCGX_ParamArray environment;
    while (FCGX_Accept(&in, &out, &errors, &environment) >= 0) {
        std::string whole = answer(settings, requestFrom(environment), db, &kept);
        FCGX_PutStr(whole.data(), (int)whole.size(), out);
    }
    closeLobbyDatabase(db);
    return 0;
}
