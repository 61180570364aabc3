/*
 * Gives the lobby tests listening ports, connections from chosen loopback addresses, and a
 * database of their own for each test. The first request for a PostgreSQL database settles for the
 * whole process which server is used: one named in the environment, or one started here in a
 * temporary directory. The outcome, a reason for failure included, is kept in a single shared
 * record, so later requests only create another database on it. Callers drop each database
 * themselves, while a server started here is stopped when the process exits.
 */
#include "tests/lobby/lobby_test_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <glob.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_wait.h"
#include "tests/support/loopback.h"

// Listens on a port the kernel picks and stores its number in port. Nothing has to accept: the
// kernel completes waiting connections itself, up to the backlog. An earlier socket is closed
// first, so an object can be opened again.
bool PortListener::open(const char* address) {
    close();
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    socklen_t length = sizeof a;
    // The order matters: the port in the zeroed address is 0, so bind chooses a free one, and only
    // after that can getsockname report which.
    if (fd < 0 || inet_pton(AF_INET, address, &a.sin_addr) != 1 || bind(fd, (sockaddr*)&a, sizeof a) != 0 ||
        listen(fd, 64) != 0 || getsockname(fd, (sockaddr*)&a, &length) != 0) {
        close();
        return false;
    }
    port = ntohs(a.sin_port);
    return true;
}

// The descriptor is reset to -1, so closing twice does nothing. The port number stays, and tests
// still use it after closing. The "::" is needed to reach the system call instead of this method.
void PortListener::close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Binding before connecting fixes the source address, which the server sees as the requester's;
// the source port is left to the kernel. The caller owns the descriptor, and -1 means that nothing
// was left open.
int connectFrom(const char* from, int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    sockaddr_in remote = loopbackAddress(port);
    if (fd < 0 || inet_pton(AF_INET, from, &local.sin_addr) != 1 || bind(fd, (sockaddr*)&local, sizeof local) != 0 ||
        connect(fd, (sockaddr*)&remote, sizeof remote) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

struct LocalPostgres {
    // Set on the first attempt, whatever comes of it, so a failed start is not repeated for each
    // test.
    bool tried = false;
    std::string adminUrl;  // its postgres database, where new ones are made
    std::string why;
    std::string dataDir;   // a server started here, stopped at exit
    std::string binDir;
    uid_t uid = 0;
    gid_t gid = 0;
    // Counts the databases made, to give each its own name.
    int databases = 0;
};

LocalPostgres server;

// The directory of the installed pg_ctl (and initdb beside it), or "".
std::string postgresBinDir() {
    const char* path = getenv("PATH");
    // Goes through PATH entry by entry, skipping empty ones. A directory counts only if it has
    // both programs, since initdb is run from the same place as pg_ctl.
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((dir + "/pg_ctl").c_str(), X_OK) == 0 && access((dir + "/initdb").c_str(), X_OK) == 0)
            return dir;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    glob_t found;
    std::string dir;
    // Debian keeps these programs outside PATH, in a directory for each version. The matches come
    // sorted, so of 14 and 16 the last one, 16, is taken.
    if (glob("/usr/lib/postgresql/*/bin/pg_ctl", 0, nullptr, &found) == 0 && found.gl_pathc > 0)
        dir = std::filesystem::path(found.gl_pathv[found.gl_pathc - 1]).parent_path().string();
    globfree(&found);
    return dir;
}

// Runs argv as the server's user (PostgreSQL refuses to run as root); its exit status.
int runAsServerUser(const std::vector<std::string>& argv, int timeoutMs) {
    pid_t pid = fork();
    if (pid == 0) {
        // The group is changed first, because after setuid the process no longer has the right to
        // do so.
        if (getuid() == 0 && (setgid(server.gid) != 0 || setuid(server.uid) != 0)) _exit(126);
        // Its progress lines are not the test's; its errors stay on stderr.
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 1);
        // The pointers refer to the strings in argv, which stay alive until execv replaces the
        // process. execv does not search PATH, so the first must be a full path.
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back((char*)a.c_str());
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only if execv failed. _exit keeps the child from running the parent's exit
        // handlers, among them the one that stops the server.
        _exit(127);
    }
    int status = waitChildWithin(pid, timeoutMs);
    // -1 stands for a time-out or an end by a signal, so callers need only compare with 0.
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void stopLocalServer() {
    // Without a directory there is nothing to stop. It is cleared at the end, so a second call
    // returns here.
    if (server.dataDir.empty()) return;
    // The data is thrown away, so the server may stop without tidying up. -w waits until it has
    // ended, before its files are removed.
    runAsServerUser({server.binDir + "/pg_ctl", "-D", server.dataDir, "-m", "immediate", "-w", "stop"}, 30000);
    std::error_code ignored;
    std::filesystem::remove_all(server.dataDir, ignored);
    server.dataDir.clear();
}

// Each failure leaves a reason in why and adminUrl empty, by which freshPostgresDatabase sees that
// there is no server.
void startLocalServer() {
    server.binDir = postgresBinDir();
    if (server.binDir.empty()) {
        server.why = "PostgreSQL is not installed (pg_ctl, Debian package postgresql) and "
                     "KORVANE_LOBBY_TEST_POSTGRES names no server: the PostgreSQL cases are skipped";
        return;
    }
    if (getuid() == 0) {
        passwd* user = getpwnam("postgres");
        if (!user) {
            server.why = "running as root without a postgres user to run PostgreSQL as";
            return;
        }
        server.uid = user->pw_uid;
        server.gid = user->pw_gid;
    }
    // mkdtemp writes the chosen name over the X characters, so this must be an array that can be
    // changed.
    char pattern[] = "/tmp/korvane-postgres-XXXXXX";
    if (!mkdtemp(pattern)) {
        server.why = "no temporary directory for PostgreSQL";
        return;
    }
    server.dataDir = pattern;
    // initdb and the server run as the postgres user and must be able to write here, so the owner
    // changes before either starts.
    if (getuid() == 0 && chown(pattern, server.uid, server.gid) != 0) {
        server.why = "cannot give the data directory to the postgres user";
        return;
    }
    std::string data = server.dataDir + "/data";
    // With "trust" the server asks for no password, which is why adminUrl can do without one.
    if (runAsServerUser({server.binDir + "/initdb", "-D", data, "-U", "postgres", "-A", "trust", "-E", "UTF8",
                         "--no-sync", "--no-instructions"},
                        60000) != 0) {
        server.why = "initdb failed";
        return;
    }
    int port = freeLoopbackPort();
    // The socket goes into the temporary directory, as the usual place may not be writable for
    // this user. Writing safely to disk is switched off for speed; the data need not survive a
    // crash.
    std::string options = "-p " + std::to_string(port) + " -k " + server.dataDir +
                          " -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off";
    // pg_ctl waits up to 30 seconds for the server to be ready. The outer limit of 40 is longer,
    // so that pg_ctl gives up first and reports it.
    if (runAsServerUser({server.binDir + "/pg_ctl", "-D", data, "-o", options, "-l", server.dataDir + "/log", "-w",
                         "-t", "30", "start"},
                        40000) != 0) {
        server.why = "pg_ctl could not start PostgreSQL";
        return;
    }
    server.dataDir = data;  // what stop needs; the log goes with it
    server.adminUrl = "postgresql://postgres@127.0.0.1:" + std::to_string(port) + "/postgres";
    atexit(stopLocalServer);
}

// url with its database replaced by name.
std::string withDatabase(const std::string& url, const std::string& name) {
    // Looks for the path behind "://", whose own slashes must not count. "host/postgres?opt=1"
    // with the name x gives "host/x?opt=1"; an address without a path gets "/x" added.
    size_t scheme = url.find("://");
    size_t path = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    std::string base = path == std::string::npos ? url : url.substr(0, path);
    size_t query = url.find('?', path == std::string::npos ? url.size() : path);
    return base + "/" + name + (query == std::string::npos ? "" : url.substr(query));
}

}  // namespace

bool runPostgres(const std::string& url, const std::string& sql, std::string* error) {
    // A connection object comes back even when connecting fails. It holds the error text, so it is
    // read before PQfinish, which is called in either case.
    PGconn* db = PQconnectdb(url.c_str());
    bool ok = PQstatus(db) == CONNECTION_OK;
    if (ok) {
        PGresult* result = PQexec(db, sql.c_str());
        // Statements without rows end with the first result, queries with the second; both count
        // as success.
        ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
        PQclear(result);
    }
    if (!ok && error) *error = PQerrorMessage(db);
    PQfinish(db);
    return ok;
}

std::string freshPostgresDatabase(std::string& why) {
    if (!server.tried) {
        server.tried = true;
        const char* given = getenv("KORVANE_LOBBY_TEST_POSTGRES");
        if (given && given[0])
            server.adminUrl = given;
        else
            startLocalServer();
    }
    if (server.adminUrl.empty()) {
        why = server.why;
        return "";
    }
    // The process id keeps test programs that share a server apart, the counter the databases of
    // one process.
    std::string name = "korvane_lobby_test_" + std::to_string(getpid()) + "_" + std::to_string(++server.databases);
    std::string error;
    if (!runPostgres(server.adminUrl, "CREATE DATABASE " + name, &error)) {
        why = "cannot make a database on " + server.adminUrl + ": " + error;
        return "";
    }
    return withDatabase(server.adminUrl, name);
}

void dropPostgresDatabase(const std::string& url) {
    size_t scheme = url.find("://");
    size_t path = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (path == std::string::npos || server.adminUrl.empty()) return;
    // Takes what lies between the slash and the "?", in "host/db?opt=1" the two characters "db".
    // Without a "?" the length becomes huge and substr stops at the end of the text.
    std::string name = url.substr(path + 1, url.find('?', path) - path - 1);
    // Sent over the server's own postgres database, since PostgreSQL does not drop the one a
    // connection is using. FORCE ends connections that are still open to it.
    runPostgres(server.adminUrl, "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
}

void runLobbySql(const std::string& database, bool postgres, const std::string& sql) {
    if (postgres) {
        std::string error;
        EXPECT_TRUE(runPostgres(database, sql, &error)) << error;
        return;
    }
    sqlite3* db = nullptr;
    // ASSERT leaves only this function, which must return void for it; the calling test goes on
    // with the failure recorded.
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}
