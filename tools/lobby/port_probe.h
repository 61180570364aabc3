#pragma once
// Whether a game server can be reached where it says it listens.

// True when address (dotted IPv4 or IPv6 text) accepts a TCP connection on
// port within timeoutMs; the connection is closed at once.
bool portAccepts(const char* address, int port, int timeoutMs);
