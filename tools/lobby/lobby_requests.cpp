/*
 * Turns one request to the lobby into a parsed form, and that form into a complete CGI answer,
 * headers included. Parsing touches no database: it sorts the query into listing, announcing or
 * removing and checks the ranges, so the answering functions take their numbers as given. A
 * listing is two reads with one cut-off time. A write first probes a server that is not yet
 * listed, then expires, counts and changes entries in one transaction. Entries older than
 * staleSeconds are passed over by the reads and deleted by the next write.
 */
#include "tools/lobby/lobby_requests.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "tools/lobby/port_probe.h"

namespace {

constexpr size_t nameMax = 100;  // bytes of a decoded server name
constexpr int maximumMax = 64;   // players a server may say it holds

// A variable that is set but empty counts as unset.
std::string setting(const char* name, const char* fallback) {
    const char* value = getenv(name);
    return value && value[0] ? value : fallback;
}

// The fallback serves only an unset or empty variable. Other text goes through strtol and is then
// clamped: with limits 0 to 600, "900" gives 600, and text without a leading number reads as 0.
int numberSetting(const char* name, int fallback, int low, int high) {
    const char* value = getenv(name);
    if (!value || !value[0]) return fallback;
    long n = strtol(value, nullptr, 10);
    return n < low ? low : n > high ? high : (int)n;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decodes text; false on a broken escape, a NUL or a name too long.
bool decodeName(const std::string& text, std::string& name) {
    name.clear();
    for (size_t i = 0; i < text.size(); i++) {
        // Read as unsigned, so that bytes above 0x7f stay positive and cannot be mistaken for
        // anything else.
        int byte = (unsigned char)text[i];
        if (byte == '%') {
            // Both digits must lie inside the text: "%4" has size 2 and fails at i = 0, while
            // "%41" has size 3 and gives 4 * 16 + 1 = 65, the letter A.
            if (i + 2 >= text.size()) return false;
            int high = hexValue(text[i + 1]);
            int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0) return false;
            byte = high * 16 + low;
            // The loop's own step adds the third character of the escape.
            i += 2;
        } else if (byte == '+') {
            byte = ' ';
        }
        // The limit counts decoded bytes, so a name of 100 escapes, 300 characters long, still
        // fits.
        if (byte == 0 || name.size() >= nameMax) return false;
        name.push_back((char)byte);
    }
    return !name.empty();
}

// A decimal number of 1..digits digits within low..high.
bool parseNumber(const std::string& text, size_t digits, int low, int high, int& out) {
    // The digit limit also keeps value from overflowing: the callers pass at most 5, so it stays
    // within 99999. Signs and spaces are refused below.
    if (text.empty() || text.size() > digits) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) return false;
    out = value;
    return true;
}

// Gives at least one field, even for an empty query, so fields[0] can be read without a check.
// Empty fields are kept: "a&&b" gives three, the middle one empty.
std::vector<std::string> splitFields(const std::string& query) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t end = query.find('&', start);
        fields.push_back(query.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return fields;
        start = end + 1;
    }
}

// A line of the list must stay one line: control characters become spaces.
void appendListText(std::string& out, const std::string& text) {
    // Unsigned again: as a negative char, a UTF-8 byte would compare below 0x20 and become a
    // space.
    for (unsigned char c : text) out.push_back(c < 0x20 || c == 0x7f ? ' ' : (char)c);
}

// Works byte by byte on the source, so the & of an entity just written is not escaped a second
// time.
void appendHtmlText(std::string& out, const std::string& text) {
    for (unsigned char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out.push_back(c < 0x20 || c == 0x7f ? ' ' : (char)c);
        }
    }
}

// Takes a copy and changes just the kind and the reason, so headOnly and whatever else was parsed
// by then stay as they were.
ParsedRequest unusable(ParsedRequest r, const char* why) {
    r.kind = UnusableRequest;
    r.why = why;
    return r;
}

// The page's servers: those with room first (a host that did not say how
// full it is counts as having room), and among them each address's first
// before any address's second, so that one machine's many servers cannot fill
// a page; then the busier first, so that a player finds company.
const char listSql[] =
    "SELECT address, port, name, players, maximum, seen FROM ("
    " SELECT address, port, name, players, maximum, seen,"
    "  CASE WHEN maximum = 0 OR players < maximum THEN 0 ELSE 1 END AS full_rank,"
    "  ROW_NUMBER() OVER (PARTITION BY address, CASE WHEN maximum = 0 OR players < maximum THEN 0 ELSE 1 END"
    "   ORDER BY players DESC, port) AS spread"
    " FROM lobby_servers WHERE seen >= $1) AS ranked"
    " ORDER BY full_rank, spread, players DESC, address, port LIMIT $2 OFFSET $3";
// How many servers the whole list holds, for the pages a client can offer.
const char countSql[] = "SELECT COUNT(*) FROM lobby_servers WHERE seen >= $1";

}  // namespace

LobbySettings readLobbySettings() {
    LobbySettings s;
    s.database = setting("KORVANE_LOBBY_DB", "lobby.sqlite");
    s.message = setting("KORVANE_LOBBY_MESSAGE", "WELCOME TO THE KORVANE LOBBY");
    s.wait = numberSetting("KORVANE_LOBBY_WAIT", 30, 0, 600);
    // The low limit is 1 because answerWrite refuses once the count reaches perAddress: with 0, a
    // first announcement would already be full.
    s.perAddress = numberSetting("KORVANE_LOBBY_PER_ADDRESS", 16, 1, 100000);
    s.probeMs = numberSetting("KORVANE_LOBBY_PROBE_MS", 1000, 1, 10000);
    return s;
}

// The first field decides, and it is compared before decoding: an empty query is page 0 of the
// list, "page" and "del" are keywords, and other text is a server name. A name sent as p%61ge is
// therefore an announcement.
ParsedRequest parseLobbyRequest(const LobbyRequest& request) {
    ParsedRequest r{ListRequest, false, false, 0, "", "", 0, 0, 0, ""};
    r.headOnly = request.method == "HEAD";
    if (request.method != "GET" && !r.headOnly) return unusable(r, "only GET is understood");
    r.html = request.accept.find("text/html") != std::string::npos;
    std::vector<std::string> fields = splitFields(request.query);
    if (request.query.empty()) return r;
    if (fields[0] == "page") {
        if (fields.size() != 2 || !parseNumber(fields[1], 5, 0, 99999, r.page))
            return unusable(r, "expected ?page&<number>");
        return r;
    }
    // Whoever writes is known by the address it connects from.
    r.address = request.remoteAddress;
    // An IPv4 client on an IPv6 socket shows up in this mapped form. Without the prefix it has the
    // same address, and so the same entries, whichever socket it came through.
    if (r.address.compare(0, 7, "::ffff:") == 0) r.address.erase(0, 7);
    if (r.address.empty() || r.address.size() > 127) return unusable(r, "no usable requester address");
    if (fields[0] == "del") {
        r.kind = RemoveRequest;
        // The port stays 0, which answerWrite takes as a host that did not name its entry.
        if (fields.size() == 1) return r;
        if (fields.size() != 2 || !parseNumber(fields[1], 5, 1, 65535, r.port))
            return unusable(r, "expected ?del&<port>");
        return r;
    }
    r.kind = AnnounceRequest;
    if ((fields.size() != 2 && fields.size() != 4) || !decodeName(fields[0], r.name) ||
        !parseNumber(fields[1], 5, 1, 65535, r.port))
        return unusable(r, "expected ?<encoded name>&<port>&<players>&<maximum>, ?page&<number> or ?del&<port>");
    // The maximum is parsed first because it is the upper limit for players: 10 players of 8 fail
    // here. With two fields both stay 0, and a maximum of 0 means the host did not say.
    if (fields.size() == 4 && (!parseNumber(fields[3], 2, 1, maximumMax, r.maximum) ||
                               !parseNumber(fields[2], 2, 0, r.maximum, r.players)))
        return unusable(r, "players must be 0 to the maximum, the maximum 1 to 64");
    return r;
}

// The web server turns the Status line into the HTTP status. The body is added outside the fixed
// buffer, so its length is not bound by it.
std::string answerStatus(int status, const char* reason, const std::string& body) {
    char head[160];
    snprintf(head, sizeof head, "Status: %d %s\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n", status, reason);
    return head + body;
}

// The first blank line ends the headers; the 4 keeps its \r\n\r\n, which a HEAD answer needs as
// well.
std::string headOf(const std::string& answer) {
    size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? answer : answer.substr(0, end + 4);
}

std::string answerList(LobbyDatabase* db, const LobbySettings& settings, int page, bool html) {
    SqlRows rows, counted;
    // One time for both queries, so that the rows and the count use the same cut-off.
    time_t now = time(nullptr);
    // A page past lobbyPageMax skips the list query but is no error: the answer has no rows and
    // still carries the count.
    if (page <= lobbyPageMax &&
        !runStatement(db, listSql,
                      {sqlNumber((int64_t)now - staleSeconds), sqlNumber(lobbyPageSize),
                       sqlNumber((int64_t)page * lobbyPageSize)},
                      &rows))
        return answerStatus(500, "Internal Server Error", "lobby database unavailable\n");
    if (!runStatement(db, countSql, {sqlNumber((int64_t)now - staleSeconds)}, &counted) || counted.size() != 1 ||
        counted[0].size() != 1)
        return answerStatus(500, "Internal Server Error", "lobby database unavailable\n");
    // The columns of listSql: a database that answers otherwise is not one to list from.
    for (const std::vector<std::string>& row : rows)
        if (row.size() != 6) return answerStatus(500, "Internal Server Error", "lobby database unavailable\n");
    // Past the last page nothing is listed, however many there are.
    long long listed = atoll(counted[0][0].c_str());
    // Pages are numbered from 0, hence the + 1: a lobbyPageMax of 9 would mean ten pages.
    const long long most = (long long)(lobbyPageMax + 1) * lobbyPageSize;
    if (listed < 0) listed = 0;
    if (listed > most) listed = most;
    std::string out = "Status: 200 OK\r\nContent-Type: ";
    out += html ? "text/html" : "text/plain";
    out += "; charset=utf-8\r\nCache-Control: no-store\r\n";
    out += std::string(lobbyServersHeader) + ": " + std::to_string(listed) + "\r\n\r\n";
    if (html) {
        out += "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Korvane public servers</title></head>\n"
               "<body><h1>Korvane public servers</h1>\n<table border=\"1\">\n"
               "<tr><th>Server</th><th>Players</th><th>Address</th><th>Port</th><th>Last seen</th></tr>\n";
        for (const std::vector<std::string>& row : rows) {
            out += "<tr class=\"server\"><td>";
            appendHtmlText(out, row[2]);
            out += "</td><td>";
            // A maximum of 0 leaves the cell empty instead of showing 0/0.
            if (row[4] != "0") out += row[3] + "/" + row[4];
            out += "</td><td>";
            appendHtmlText(out, row[0]);
            char tail[96];
            // Port and time are numbers where answerWrite stores them, so they go in without
            // escaping and fit the fixed buffer.
            snprintf(tail, sizeof tail, "</td><td>%s</td><td>%lld s ago</td></tr>\n", row[1].c_str(),
                     (long long)(now - atoll(row[5].c_str())));
            out += tail;
        }
        char count[96];
        // Counts the rows of this page; the total is in the header.
        snprintf(count, sizeof count, "</table>\n<p>%zu server%s on page %d</p>\n</body></html>\n", rows.size(),
                 rows.size() == 1 ? "" : "s", page);
        out += count;
        return out;
    }
    // The plain form has the message on its first line, the wait on its second, and then one
    // server a line.
    appendListText(out, settings.message);
    out += "\n" + std::to_string(settings.wait) + "\n";
    for (const std::vector<std::string>& row : rows) {
        // The name comes last because it may itself hold an &, decoded from %26: a reader that
        // splits at the first two gets address and port intact. A line ends in " (3/16)" when the
        // host gave its numbers.
        appendListText(out, row[0]);
        out += "&" + row[1] + "&";
        appendListText(out, row[2]);
        if (row[4] != "0") out += " (" + row[3] + "/" + row[4] + ")";
        out += "\n";
    }
    return out;
}

std::string answerWrite(LobbyDatabase* db, const LobbySettings& settings, const ParsedRequest& request,
                        bool& changed) {
    // Stays false on each early return, so the caller sees a change only after a commit.
    changed = false;
    const char* address = request.address.c_str();
    time_t now = time(nullptr);
    if (request.kind == AnnounceRequest) {
        // Looks for a live entry with this address and port. Finding one makes this a refresh,
        // which skips the probe; an entry that has gone stale counts as new and is probed again.
        SqlRows held;
        if (!runStatement(db, "SELECT port FROM lobby_servers WHERE address = $1 AND port = $2 AND seen >= $3",
                          {sqlText(address), sqlNumber(request.port), sqlNumber((int64_t)now - staleSeconds)},
                          &held))
            return answerStatus(500, "Internal Server Error", "lobby database unavailable\n");
        // Only a new entry is checked, before any lock is taken: a list of
        // servers nobody can reach is no use to a player.
        if (held.empty() && !portAccepts(address, request.port, settings.probeMs))
            return answerStatus(403, "Forbidden",
                                "nothing accepts connections at " + request.address + " port " +
                                    std::to_string(request.port) + "\n");
    }
    if (!beginWrite(db)) return answerStatus(500, "Internal Server Error", "lobby database unavailable\n");
    // Expiry comes first in the transaction, so that servers long gone do not use up the address's
    // allowance in the count below.
    bool ok = runStatement(db, "DELETE FROM lobby_servers WHERE seen < $1", {sqlNumber((int64_t)now - staleSeconds)});
    bool full = false;
    if (ok && request.kind == AnnounceRequest) {
        SqlRows count;
        // The entry's own port is left out, so that a refresh is not refused at the limit. With
        // perAddress 16, an address refreshing one of its 16 counts 15 and passes, while a
        // seventeenth port counts 16 and is full.
        ok = runStatement(db,
                          "SELECT COUNT(*) FROM lobby_servers WHERE address = $1 AND port <> $2",
                          {sqlText(address), sqlNumber(request.port)}, &count) &&
             count.size() == 1 && count[0].size() == 1;
        full = ok && atoll(count[0][0].c_str()) >= settings.perAddress;
        if (ok && !full)
            ok = runStatement(db,
                              "INSERT INTO lobby_servers (address, port, name, players, maximum, seen)"
                              " VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (address, port) DO UPDATE SET"
                              " name = excluded.name, players = excluded.players, maximum = excluded.maximum,"
                              " seen = excluded.seen",
                              {sqlText(address), sqlNumber(request.port), sqlText(request.name.c_str()),
                               sqlNumber(request.players), sqlNumber(request.maximum), sqlNumber((int64_t)now)});
    } else if (ok && request.port > 0) {
        // Deleting an entry that is not there succeeds too, so a repeated removal still answers
        // OK.
        ok = runStatement(db, "DELETE FROM lobby_servers WHERE address = $1 AND port = $2",
                          {sqlText(address), sqlNumber(request.port)});
    } else if (ok) {
        // An older host does not say which of its address's entries is its
        // own: that is known only while the address holds one.
        ok = runStatement(db,
                          "DELETE FROM lobby_servers WHERE address = $1 AND"
                          " (SELECT COUNT(*) FROM lobby_servers WHERE address = $1) = 1",
                          {sqlText(address)});
    }
    // A full address commits as well, which keeps the expiry done above.
    if (ok) ok = commitWrite(db);
    if (!ok) {
        // Ends the transaction after a failed statement or commit; left open, it would make the
        // next beginWrite on this handle fail in SQLite.
        rollBack(db);
        return answerStatus(500, "Internal Server Error", "lobby database unavailable\n");
    }
    // True for a removal even when no row matched; false for a full address, whose announcement
    // was not stored.
    changed = !full;
    if (full)
        return answerStatus(403, "Forbidden",
                            "this address holds " + std::to_string(settings.perAddress) + " servers already\n");
    return answerStatus(200, "OK", "OK\n");
}
