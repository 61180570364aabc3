#pragma once
// What the lobby's tests put behind the lobby: game ports that accept
// connections on any loopback address, and a real PostgreSQL server.
#include <string>

// A TCP listener on address (127.x.y.z) at a port the kernel picks; it
// accepts connections into its backlog, as a game server's port does.
struct PortListener {
    int fd = -1;
    int port = 0;
    bool open(const char* address);
    void close();
    ~PortListener() { close(); }
};

// A socket connected from the loopback address `from` to 127.0.0.1:port,
// so that the web server sees that address as the requester; -1 on failure.
int connectFrom(const char* from, int port);

// The PostgreSQL server of this test program: the one KORVANE_LOBBY_TEST_POSTGRES
// names, else one started here once (initdb and pg_ctl of the Debian package,
// as the postgres user when run as root) and stopped at the program's end.
// Returns the postgresql:// URL of a new empty database on it, or "" with the
// reason in why when there is none to be had.
std::string freshPostgresDatabase(std::string& why);
// Drops a database freshPostgresDatabase made.
void dropPostgresDatabase(const std::string& url);
// Runs one SQL statement on the database of url; false with the reason on failure.
bool runPostgres(const std::string& url, const std::string& sql, std::string* error = nullptr);
// Runs one SQL statement on the lobby's database: the PostgreSQL one of url
// when postgres, else the SQLite file at that path; a failure fails the test.
void runLobbySql(const std::string& database, bool postgres, const std::string& sql);
