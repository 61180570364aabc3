#pragma once
// One HTTP exchange with the lobby web server over a plain TCP socket.
#include <cstdint>

constexpr int32_t lobbyBufferSize = 32768;

enum LobbyState : int32_t {
    LobbyIdle = 0,
    LobbyConnecting = 1,
    LobbyConnected = 2,
    LobbyClosedByPeer = 3,
    LobbyFailed = 4,
};

struct LobbyConnection {
    int socket;
    int32_t lobbyState;
    char sendBuffer[lobbyBufferSize];
    int32_t sendLength;
    char receiveBuffer[lobbyBufferSize];
    int32_t receiveLength;
    char lineEnd[2];
    int32_t lineEndLength;
    int32_t failure;  // why lobbyOpen failed: an errno value, or lobbyNoSuchHost; 0 none
};

constexpr int32_t lobbyNoSuchHost = -1;
// What failure says, in words ("connection refused", "no such host").
const char* lobbyFailureText(int32_t failure);

// Fresh record: idle, no socket, line end CR LF.
void lobbyReset(LobbyConnection& c);
// Connects to host (dotted address or name) at the decimal port text; only from LobbyIdle.
bool lobbyOpen(LobbyConnection& c, const char* host, const char* portText);
void lobbyClose(LobbyConnection& c);
// Appends to the send buffer; false and nothing appended when it would overflow.
bool lobbyQueue(LobbyConnection& c, const char* bytes, int32_t n);
void lobbySetLineEnd(LobbyConnection& c, const char* text);
// Sends what is queued once, then waits at most 100 us for bytes to receive.
void lobbyPump(LobbyConnection& c);
// Length of the next complete line copied to dst (not terminated), or -1 when
// there is none yet or it is longer than max.
int32_t lobbyReadLine(LobbyConnection& c, char* dst, int32_t max);
int32_t lobbyReadRaw(LobbyConnection& c, char* dst, int32_t max);
// True when the receive buffer is full and holds no complete line: nothing
// more can arrive and no line can be read.
bool lobbyStalled(const LobbyConnection& c);
