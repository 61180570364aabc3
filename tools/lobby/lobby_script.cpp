// The public lobby, run by a web server as a CGI program.
//
//   GET slsv.cgi                    the list: a message line, the seconds a
//                                   client waits before fetching again, then
//                                   "address&port&name" per server; a browser
//                                   (Accept: text/html) gets an HTML page instead
//   GET slsv.cgi?<name>&<port>      announce: name percent-encoded, the address
//                                   is the requester's
//   GET slsv.cgi?del                remove the requester's entries
//
// Settings, from the environment the web server gives the script:
//   KORVANE_LOBBY_DB       database file (default "lobby.sqlite" in the working directory)
//   KORVANE_LOBBY_MESSAGE  first line of the list
//   KORVANE_LOBBY_WAIT     seconds between fetches (default 30)
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr int staleSeconds = 600;   // an entry not announced for ten minutes is dropped
constexpr int nameMax = 100;        // bytes of a decoded server name
constexpr int busyTimeoutMs = 10000;

const char* setting(const char* name, const char* fallback) {
    const char* value = getenv(name);
    return value && value[0] ? value : fallback;
}

void reply(int status, const char* reason, const char* body) {
    printf("Status: %d %s\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n%s", status, reason, body);
}

void badRequest(const char* why) {
    char body[128];
    snprintf(body, sizeof body, "%s\n", why);
    reply(400, "Bad Request", body);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decodes src[0..length); false on a broken escape or a name too long.
bool decodeName(const char* src, size_t length, char* dst, size_t size) {
    size_t n = 0;
    for (size_t i = 0; i < length; i++) {
        int byte = (unsigned char)src[i];
        if (byte == '%') {
            if (i + 2 >= length) return false;
            int high = hexValue(src[i + 1]);
            int low = hexValue(src[i + 2]);
            if (high < 0 || low < 0) return false;
            byte = high * 16 + low;
            i += 2;
        } else if (byte == '+') {
            byte = ' ';
        }
        if (byte == 0 || n + 1 >= size) return false;
        dst[n++] = (char)byte;
    }
    dst[n] = 0;
    return n > 0;
}

bool parsePort(const char* text, int& port) {
    size_t length = strlen(text);
    if (length == 0 || length > 5) return false;
    int value = 0;
    for (size_t i = 0; i < length; i++) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    if (value < 1 || value > 65535) return false;
    port = value;
    return true;
}

// A line of the list must stay one line: control characters become spaces.
void writeListText(const char* text) {
    for (const unsigned char* p = (const unsigned char*)text; *p; p++)
        putchar(*p < 0x20 || *p == 0x7f ? ' ' : *p);
}

void writeHtmlText(const char* text) {
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        switch (*p) {
            case '&': fputs("&amp;", stdout); break;
            case '<': fputs("&lt;", stdout); break;
            case '>': fputs("&gt;", stdout); break;
            case '"': fputs("&quot;", stdout); break;
            case '\'': fputs("&#39;", stdout); break;
            default: putchar(*p < 0x20 || *p == 0x7f ? ' ' : *p);
        }
    }
}

sqlite3* openDatabase() {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(setting("KORVANE_LOBBY_DB", "lobby.sqlite"), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    // Readers never wait for the one writer.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (sqlite3_exec(db,
                     "CREATE TABLE IF NOT EXISTS servers ("
                     " address TEXT NOT NULL, port INTEGER NOT NULL, name TEXT NOT NULL,"
                     " seen INTEGER NOT NULL, PRIMARY KEY (address, port))",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// Entries one address may hold at once: one announcement replaces the entry
// of its address and port, and a fifth port replaces that address's oldest,
// so that one machine cannot push the real servers off the list.
constexpr int entriesPerAddress = 4;

// Drops the address's entries beyond the newest entriesPerAddress.
bool trimAddress(sqlite3* db, const char* address) {
    sqlite3_stmt* statement = nullptr;
    bool ok = sqlite3_prepare_v2(db,
                                 "DELETE FROM servers WHERE address = ?1 AND rowid NOT IN"
                                 " (SELECT rowid FROM servers WHERE address = ?1"
                                 "  ORDER BY seen DESC, rowid DESC LIMIT ?2)",
                                 -1, &statement, nullptr) == SQLITE_OK &&
              sqlite3_bind_text(statement, 1, address, -1, SQLITE_TRANSIENT) == SQLITE_OK &&
              sqlite3_bind_int(statement, 2, entriesPerAddress) == SQLITE_OK &&
              sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    return ok;
}

// Runs one statement with up to three bound values (text, int, text) inside
// its own write transaction, dropping stale entries first and, after an
// announcement, the address's entries beyond its share.
bool writeEntry(sqlite3* db, const char* sql, const char* address, int port, const char* name) {
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    bool ok = true;
    sqlite3_stmt* prune = nullptr;
    ok = sqlite3_prepare_v2(db, "DELETE FROM servers WHERE seen < ?1", -1, &prune, nullptr) == SQLITE_OK &&
         sqlite3_bind_int64(prune, 1, (sqlite3_int64)time(nullptr) - staleSeconds) == SQLITE_OK &&
         sqlite3_step(prune) == SQLITE_DONE;
    sqlite3_finalize(prune);
    sqlite3_stmt* statement = nullptr;
    if (ok && sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(statement, 1, address, -1, SQLITE_TRANSIENT);
        if (name) {
            sqlite3_bind_int(statement, 2, port);
            sqlite3_bind_text(statement, 3, name, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(statement, 4, (sqlite3_int64)time(nullptr));
        }
        ok = sqlite3_step(statement) == SQLITE_DONE;
    } else {
        ok = false;
    }
    sqlite3_finalize(statement);
    if (ok && name) ok = trimAddress(db, address);
    if (ok) ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return ok;
}

bool wantsHtml() {
    const char* accept = getenv("HTTP_ACCEPT");
    return accept && strstr(accept, "text/html");
}

int listServers(sqlite3* db, bool headOnly) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT address, port, name, seen FROM servers WHERE seen >= ?1"
                           " ORDER BY seen DESC, address, port",
                           -1, &statement, nullptr) != SQLITE_OK) {
        reply(500, "Internal Server Error", "lobby database unavailable\n");
        return 0;
    }
    time_t now = time(nullptr);
    sqlite3_bind_int64(statement, 1, (sqlite3_int64)now - staleSeconds);
    bool html = wantsHtml();
    printf("Status: 200 OK\r\nContent-Type: %s; charset=utf-8\r\nCache-Control: no-store\r\n\r\n",
           html ? "text/html" : "text/plain");
    if (headOnly) {
        sqlite3_finalize(statement);
        return 0;
    }
    if (html) {
        fputs("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Korvane public servers</title></head>\n"
              "<body><h1>Korvane public servers</h1>\n<table border=\"1\">\n"
              "<tr><th>Server</th><th>Address</th><th>Port</th><th>Last seen</th></tr>\n",
              stdout);
        int count = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            fputs("<tr class=\"server\"><td>", stdout);
            writeHtmlText((const char*)sqlite3_column_text(statement, 2));
            fputs("</td><td>", stdout);
            writeHtmlText((const char*)sqlite3_column_text(statement, 0));
            printf("</td><td>%d</td><td>%lld s ago</td></tr>\n", sqlite3_column_int(statement, 1),
                   (long long)(now - sqlite3_column_int64(statement, 3)));
            count++;
        }
        printf("</table>\n<p>%d server%s</p>\n</body></html>\n", count, count == 1 ? "" : "s");
    } else {
        char fallback[64];
        snprintf(fallback, sizeof fallback, "WELCOME TO THE KORVANE LOBBY");
        writeListText(setting("KORVANE_LOBBY_MESSAGE", fallback));
        int wait = atoi(setting("KORVANE_LOBBY_WAIT", "30"));
        printf("\n%d\n", wait < 0 ? 0 : wait > 600 ? 600 : wait);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            writeListText((const char*)sqlite3_column_text(statement, 0));
            printf("&%d&", sqlite3_column_int(statement, 1));
            writeListText((const char*)sqlite3_column_text(statement, 2));
            putchar('\n');
        }
    }
    sqlite3_finalize(statement);
    return 0;
}

// The requester's IPv4 address as clients will connect to it.
const char* requesterAddress() {
    const char* address = getenv("REMOTE_ADDR");
    if (!address) return "";
    if (strncmp(address, "::ffff:", 7) == 0) address += 7;
    return address;
}

}  // namespace

int main() {
    const char* method = setting("REQUEST_METHOD", "");
    bool headOnly = strcmp(method, "HEAD") == 0;
    if (strcmp(method, "GET") != 0 && !headOnly) {
        badRequest("only GET is understood");
        return 0;
    }
    const char* query = setting("QUERY_STRING", "");
    const char* address = requesterAddress();
    if (query[0] && (address[0] == 0 || strlen(address) > 127)) {
        badRequest("no usable requester address");
        return 0;
    }

    char name[nameMax + 1];
    int port = 0;
    bool announce = false;
    if (query[0] && strcmp(query, "del") != 0) {
        const char* separator = strchr(query, '&');
        if (!separator || !decodeName(query, (size_t)(separator - query), name, sizeof name) ||
            !parsePort(separator + 1, port)) {
            badRequest("expected ?del or ?<encoded name>&<port>");
            return 0;
        }
        announce = true;
    }

    sqlite3* db = openDatabase();
    if (!db) {
        reply(500, "Internal Server Error", "lobby database unavailable\n");
        return 0;
    }
    if (query[0] == 0) {
        listServers(db, headOnly);
    } else {
        bool ok = announce
                      ? writeEntry(db,
                                   "INSERT INTO servers (address, port, name, seen) VALUES (?1, ?2, ?3, ?4)"
                                   " ON CONFLICT (address, port) DO UPDATE SET name = ?3, seen = ?4",
                                   address, port, name)
                      : writeEntry(db, "DELETE FROM servers WHERE address = ?1", address, 0, nullptr);
        if (ok)
            reply(200, "OK", "OK\n");
        else
            reply(500, "Internal Server Error", "lobby database unavailable\n");
    }
    sqlite3_close(db);
    return 0;
}
