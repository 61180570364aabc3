#pragma once
// A host session running in this process on a real listening socket, driven
// tick by tick, and scripted clients that speak the protocol over real TCP.
#include <cstdint>
#include <string>
#include <vector>

struct Frame {
    uint8_t kind;
    std::vector<uint8_t> payload;
};

// One scripted player: a blocking-free socket to the host and what it read.
struct ScriptedClient {
    int fd = -1;
    std::vector<uint8_t> pending;  // bytes of a frame not yet complete
    std::vector<Frame> frames;     // every whole frame received
    bool closedByPeer = false;

    bool connectTo(int port, int receiveBuffer = 0);
    void send(uint8_t kind, const void* payload, int32_t length);
    void sendJoin(const char* name, const char* version = "1.8", int wrongChecksum = 0,
                  bool wrongIdByte = false, uint8_t idByte0 = 0x11);
    // Reads whatever has arrived, without waiting.
    void poll();
    // Notice texts received so far.
    std::vector<std::string> notices() const;
    bool sawNotice(const std::string& text) const;
    int32_t count(uint8_t kind) const;
    const Frame* last(uint8_t kind) const;
    void close();
    ~ScriptedClient() { close(); }
};

// Starts the host network on a free port in the test's process; false when
// no port could be bound.
bool startTestHost(int32_t maxPlayerCount, int32_t timeLimit);
void stopTestHost();
int testHostPort();
// One host tick of the network step (and the deaths and wipe-out test while
// Playing), then a short sleep so the transport threads move the bytes.
void hostTick();
// Runs host ticks, polling the clients, until done() holds or ticks run out.
bool runUntil(const std::vector<ScriptedClient*>& clients, int32_t ticks, bool (*done)(void*),
              void* context);
// Ticks and polls for a fixed number of ticks.
void runTicks(const std::vector<ScriptedClient*>& clients, int32_t ticks);

// A match without mission files: humans spawned at the given places, entry i
// seated in human i, everybody inMatch and Playing.
struct TestSeat {
    float x, y, z, yaw;
    int team;
};
void startTestMatch(const TestSeat* seats, int32_t count);
