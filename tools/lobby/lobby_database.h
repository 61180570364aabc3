#pragma once
// The lobby's table of public servers, in SQLite (a file, the default) or in
// PostgreSQL (a postgresql:// URL), so that several lobby machines can serve
// one list. Both run the same statements, written with $1, $2, ... values.
#include <cstdint>
#include <string>
#include <vector>

struct LobbyDatabase;

// One value of a statement: a number, or a text when text is given.
struct SqlValue {
    const char* text;
    int64_t number;
};
inline SqlValue sqlText(const char* text) { return SqlValue{text, 0}; }
inline SqlValue sqlNumber(int64_t number) { return SqlValue{nullptr, number}; }

using SqlRows = std::vector<std::vector<std::string>>;

// Opens target (a file name, or a postgresql:// or postgres:// URL) and makes
// the table when it is missing; nullptr and the reason in error on failure.
LobbyDatabase* openLobbyDatabase(const char* target, std::string& error);
void closeLobbyDatabase(LobbyDatabase* db);
// Runs one statement; each result row, its columns as text (NULL as ""), is
// appended to rows when given. False on any failure.
bool runStatement(LobbyDatabase* db, const char* sql, const std::vector<SqlValue>& values, SqlRows* rows = nullptr);
// A write transaction: the SQLite one takes its lock at once, so that two
// writers never both read and then both write.
bool beginWrite(LobbyDatabase* db);
bool commitWrite(LobbyDatabase* db);
void rollBack(LobbyDatabase* db);
// True when the connection is gone (the PostgreSQL server went away): the
// caller opens a new one.
bool lobbyDatabaseBroken(LobbyDatabase* db);
