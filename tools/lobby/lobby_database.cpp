/*
 * Runs the same SQL text on an SQLite file or a PostgreSQL connection. Opening picks the engine
 * from how the target begins; from then on a non-null remote pointer sends a statement to libpq,
 * and a null one sends it to SQLite. Both runners hand back rows of strings and a bare success
 * flag, so callers need not know the engine. A transaction is made of plain statements on the same
 * handle, so begin, the work, and commit or rollback must follow in that order.
 */
#include "tools/lobby/lobby_database.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

// One of the two pointers is set after a successful open; the handle owns it until
// closeLobbyDatabase.
struct LobbyDatabase {
    sqlite3* lite;   // the SQLite file, or
    PGconn* remote;  // the PostgreSQL connection
};

namespace {

constexpr int busyTimeoutMs = 10000;

// The same table on both: BIGINT is an integer to SQLite as well.
const char* const schema[] = {
    "CREATE TABLE IF NOT EXISTS lobby_servers ("
    " address TEXT NOT NULL, port INTEGER NOT NULL, name TEXT NOT NULL,"
    " players INTEGER NOT NULL, maximum INTEGER NOT NULL, seen BIGINT NOT NULL,"
    " PRIMARY KEY (address, port))",
    "CREATE INDEX IF NOT EXISTS lobby_servers_seen ON lobby_servers (seen)",
};

// 13 and 11 are the lengths of the prefixes; a target such as lobby.sqlite matches neither and is
// taken as a file name.
bool remoteTarget(const char* target) {
    return strncmp(target, "postgresql://", 13) == 0 || strncmp(target, "postgres://", 11) == 0;
}

// Rows read before a failure stay in rows, so their presence does not mean success.
bool runLite(sqlite3* db, const char* sql, const std::vector<SqlValue>& values, SqlRows* rows) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) return false;
    bool ok = true;
    for (size_t i = 0; i < values.size() && ok; i++) {
        char name[24];
        // SQLite takes $1 as a name, not a position: in "seen >= $2 AND port = $1" the index of $2
        // is 1. Looking the name up gives $1 the meaning it has in PostgreSQL.
        snprintf(name, sizeof name, "$%zu", i + 1);
        int index = sqlite3_bind_parameter_index(statement, name);
        if (index == 0) continue;
        ok = (values[i].text ? sqlite3_bind_text(statement, index, values[i].text, -1, SQLITE_TRANSIENT)
                             : sqlite3_bind_int64(statement, index, values[i].number)) == SQLITE_OK;
    }
    int step = SQLITE_DONE;
    while (ok && (step = sqlite3_step(statement)) == SQLITE_ROW) {
        if (!rows) continue;
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(statement); c++) {
            const unsigned char* text = sqlite3_column_text(statement, c);
            row.emplace_back(text ? (const char*)text : "");
        }
        rows->push_back(std::move(row));
    }
    // A lock timeout or a constraint error ends the loop with another code than SQLITE_DONE.
    ok = ok && step == SQLITE_DONE;
    sqlite3_finalize(statement);
    return ok;
}

bool runRemote(PGconn* db, const char* sql, const std::vector<SqlValue>& values, SqlRows* rows) {
    // Sized before the loop, so the strings do not move and the pointers taken from them hold
    // until the call.
    std::vector<std::string> texts(values.size());
    std::vector<const char*> pointers(values.size());
    for (size_t i = 0; i < values.size(); i++) {
        if (values[i].text) {
            pointers[i] = values[i].text;
        } else {
            char number[24];
            snprintf(number, sizeof number, "%" PRId64, values[i].number);
            texts[i] = number;
            pointers[i] = texts[i].c_str();
        }
    }
    PGresult* result =
        PQexecParams(db, sql, (int)values.size(), nullptr, pointers.data(), nullptr, nullptr, 0);
    ExecStatusType status = PQresultStatus(result);
    // A statement without a result set, such as INSERT, gives COMMAND_OK; a SELECT gives TUPLES_OK
    // even with no rows.
    bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (ok && rows && status == PGRES_TUPLES_OK) {
        for (int r = 0; r < PQntuples(result); r++) {
            std::vector<std::string> row;
            for (int c = 0; c < PQnfields(result); c++) row.emplace_back(PQgetvalue(result, r, c));
            rows->push_back(std::move(row));
        }
    }
    PQclear(result);
    return ok;
}

}  // namespace

LobbyDatabase* openLobbyDatabase(const char* target, std::string& error) {
    LobbyDatabase* db = new LobbyDatabase{nullptr, nullptr};
    if (remoteTarget(target)) {
        db->remote = PQconnectdb(target);
        if (PQstatus(db->remote) != CONNECTION_OK) {
            // The message belongs to the connection, so it is copied before closing frees it.
            error = PQerrorMessage(db->remote);
            closeLobbyDatabase(db);
            return nullptr;
        }
        // Only the server's own warnings would come here; they are not answers.
        PQsetNoticeProcessor(db->remote, [](void*, const char*) {}, nullptr);
    } else {
        if (sqlite3_open_v2(target, &db->lite, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK) {
            // SQLite usually leaves a handle even when opening fails; it carries the reason and
            // still has to be closed.
            error = db->lite ? sqlite3_errmsg(db->lite) : "cannot open the database file";
            closeLobbyDatabase(db);
            return nullptr;
        }
        // Set before the first statement, so that making the table also waits for another lobby's
        // lock.
        sqlite3_busy_timeout(db->lite, busyTimeoutMs);
        // Readers never wait for the one writer.
        sqlite3_exec(db->lite, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    }
    for (const char* sql : schema) {
        // Two lobbies making the table at the same moment: one of them fails
        // and finds it made on its second try.
        if (!runStatement(db, sql, {}) && !runStatement(db, sql, {})) {
            error = db->remote ? PQerrorMessage(db->remote) : sqlite3_errmsg(db->lite);
            closeLobbyDatabase(db);
            return nullptr;
        }
    }
    return db;
}

void closeLobbyDatabase(LobbyDatabase* db) {
    if (!db) return;
    if (db->lite) sqlite3_close(db->lite);
    if (db->remote) PQfinish(db->remote);
    delete db;
}

bool runStatement(LobbyDatabase* db, const char* sql, const std::vector<SqlValue>& values, SqlRows* rows) {
    return db->remote ? runRemote(db->remote, sql, values, rows) : runLite(db->lite, sql, values, rows);
}

// IMMEDIATE is SQLite's own form, which PostgreSQL would reject.
bool beginWrite(LobbyDatabase* db) { return runStatement(db, db->remote ? "BEGIN" : "BEGIN IMMEDIATE", {}); }

bool commitWrite(LobbyDatabase* db) { return runStatement(db, "COMMIT", {}); }

void rollBack(LobbyDatabase* db) { runStatement(db, "ROLLBACK", {}); }

// Reads the state libpq noted at its last use of the connection; nothing is sent to the server.
bool lobbyDatabaseBroken(LobbyDatabase* db) { return db->remote && PQstatus(db->remote) != CONNECTION_OK; }
