#pragma once
// Remote administration of a server: a Unix domain socket, mode 0600, so
// only the server's own user can connect (the file permissions are the
// access control). Every line received runs as a console command at the next
// tick; the lines it prints and logs go back on that connection, followed by
// the outcome's line ("#status 0 done", formatOutcomeLine) and an empty line
// that ends the answer. The socket is non-blocking and every
// buffer is bounded, so no admin client can stall the tick.
#include <cstdint>

constexpr int32_t adminClientsMax = 8;
constexpr int32_t adminLineMax = 511;          // longer lines close the connection
constexpr int32_t adminAnswerMax = 16 * 1024;  // one command's answer, cut beyond
constexpr int32_t adminOutputMax = 64 * 1024;  // unsent answers; a client that lets it fill is closed
// A connection silent this long (and with nothing left to send) is closed.
constexpr int32_t adminIdleDefaultSeconds = 60;

// Creates the socket at path with mode 0600. A socket file nobody answers on
// (left by a killed server) is replaced; one a running server answers on, or
// a path that is no socket, is refused. False, with the reason on stderr,
// when it cannot be opened.
bool openAdminSocket(const char* path);
// Once per tick: accepts, reads, runs complete lines, writes answers.
void pollAdminSocket();
// The silence after which a connection is closed (--admin-idle-timeout).
void setAdminIdleSeconds(int32_t seconds);
// Closes every connection and removes the socket file this server made.
void closeAdminSocket();
