#pragma once
// TCP transport: connection slots, message queues, background threads.
//
// The tick appends messages to a slot's outgoing queue and takes whole
// received messages out of the slot's incoming queue; a connect/listen
// thread and the input/output path do the socket work: on a host one
// input/output thread serves every open slot, on a client one thread serves
// its connection. The exceptions, never blocking calls: a message wanted on
// the wire at once (see beginSendingBatch) is written by the sending thread
// itself when the socket takes it without waiting, and a host's takeMessage
// reads the socket itself once the queue is empty. A client uses slot 0
// only; a host uses slots 0..maxPlayers-1 for players and slot maxPlayers
// as the overflow slot.
//
// Wire frame: uint16 payload length L (little-endian, 0..2048), uint8 kind,
// then L payload bytes; frames follow each other with nothing in between.
#include <atomic>
#include <cstdint>
#include "common/game_state.h"
#include "net/net_address.h"

constexpr int32_t connectionSlots = 13;
constexpr int32_t queueEntries = 38;
constexpr int32_t maxPayload = 2048;
constexpr int32_t frameHeaderSize = 3;
constexpr int32_t maxFrameSize = maxPayload + frameHeaderSize;  // 2051
constexpr int32_t sendBufferSize = 8192;
// A host's sendMessage waits this long at most for room in a full queue; then
// the message is dropped and the slot is marked for closing as filled up, so
// a client that stops reading cannot stall the host's tick.
constexpr int32_t fullQueueWaitMs = 4;
// When the kernel still takes that client's data and only its thread has not
// run yet (a machine short of cores), the wait may go on this much longer.
constexpr int32_t starvedQueueWaitMs = 12;

// Connection status of a slot.
enum ConnStatus : int32_t {
    ConnFree = 0,
    ConnOpen = 1,
    ConnClosing = 2,  // an error happened or the tick asked for a close
};

extern std::atomic<int32_t> netState;  // a NetState (common/game_state.h)

void resetNetwork();
// role is a NetRole. Does nothing unless netState is NetIdle and no connect
// thread exists.
void startNetwork(int32_t role);
void stopNetwork();
// Empties both queues of slot c and its partial send and receive state.
void resetConnection(int32_t index);
// Host tick: shuts slot c's socket, waits until the input/output thread has
// let go of it, closes it and frees the slot.
void closeConnection(int32_t index);

// Returns 1 when queued, 0 when dropped. sendMessage waits while the queue is
// full (client: while connected; host: fullQueueWaitMs at most, see above);
// postMessage drops at once. A null payload sends length zero bytes.
int32_t sendMessage(const void* payload, int32_t length, uint8_t kind, int32_t index);
int32_t postMessage(const void* payload, int32_t length, uint8_t kind, int32_t index);
// sendMessage to every open slot in slot order except `except` (-1: none);
// while recording (ReplayRecording) the message also goes to the replay.
void broadcastMessage(const void* payload, int32_t length, uint8_t kind, int32_t except);
// Copies out the oldest received message of slot c (payload needs room for
// maxPayload bytes). Returns 1 if one was taken, 0 when none is waiting. On
// a host an empty queue is first filled from the socket: every frame that
// has arrived whole is taken by the tick that asks next.
int32_t takeMessage(int32_t index, void* payload, int32_t* length, uint8_t* kind);
// Puts a message into slot c's incoming queue as though it had arrived from
// the peer; replay playback feeds slot 0 this way. Returns 0, leaving the
// queue as it was, when the queue is full.
int32_t deliverMessage(int32_t index, const void* payload, int32_t length, uint8_t kind);

// What the transport calls above itself: null entries are not called.
struct TransportHooks {
    // Sees every broadcast while recording; the replay recorder sets it
    // when a recording starts and clears it when the recording ends.
    void (*broadcastTap)(const void* payload, int32_t length, uint8_t kind);
};
extern TransportHooks transportHooks;

// Host, before the network starts: every new connection waits in a pool
// of its own, outside the player slots, until its first frame is all there;
// a first frame of joinKind takes the lowest free slot (the overflow slot
// when the players' are taken), any other closes it. At most
// waitingPerAddress wait from one address (see loopbackUnlimited), at most
// prejoinPoolSize in all (the longest waiting goes for a newcomer), each for
// joinRequestWaitMs (net/host_state.h). 0, as at program start: each
// connection takes a slot as it comes.
void holdJoinersInPool(uint8_t joinKind);

// Why the host's listener failed ("cannot listen on port N: reason"), empty
// while it did not. Valid once netState reads 3.
const char* listenFailure();

// Host: what a server browser is told, published by the tick: the admitted
// players, the most there may be and the running mission's short name (""
// between matches). The listener answers a ServerInfoRequest that comes
// first on a connection in the pre-join pool with it, at most
// serverInfoAnswersPerSecond times a second for one address, and closes
// that connection.
void publishServerInfo(int32_t players, int32_t maximum, const char* mission);
constexpr int32_t serverInfoAnswersPerSecond = 4;

// Why a client's connection ended once it was up ("the host closed the
// connection", "the connection failed: reason"), empty before. Valid once
// netState reads 3.
const char* clientConnectionEnd();

// Status words the tick reads. Indexes outside 0..12 read as free / 0.
int32_t connStatus(int32_t index);
// Host tick: marks an open slot for closing (status 2); the tick then calls
// closeConnection.
void markConnectionClosing(int32_t index);
// 1 once sendMessage gave up on this slot's full queue (quit reason "(fill)");
// cleared when the slot is accepted again.
int32_t connectionFilled(int32_t index);
// Messages waiting in the outgoing queue of slot c.
int32_t outgoingCount(int32_t index);
// A tick's sending batch: between begin and end, queued messages are
// written together instead of one by one (a queue that fills up is written
// at once). A client writes at each handOverMessages and at
// endSendingBatch; a host's handOverMessages leaves its messages for
// endSendingBatch, so each connection gets one send a tick. Outside a batch
// every message is written as it is queued. The sending thread writes to
// the socket itself; what the socket refuses goes to the input/output path
// with one wake-up.
void beginSendingBatch();
void handOverMessages();
void endSendingBatch();
// Of the messages waiting for slot c, those queued before this batch: what
// the input/output path has had its chance to send.
int32_t outgoingBacklog(int32_t index);
// 1 when slot c has nothing left to send: outgoing queue empty and the send
// buffer fully written to the socket.
int32_t connectionFlushed(int32_t index);
// The peer's address of slot c in the one form of both families (an IPv4
// peer mapped); unknown (all zero) while the slot is free.
NetAddress peerNetAddress(int32_t index);
// Bytes written to and read from every connection's socket since start-up.
uint64_t bytesSentTotal();
uint64_t bytesReceivedTotal();
int32_t connectThreadRunning();
// 1 while an input/output thread serves slot c (on a host: from the moment
// the listener opens it until that thread has let go of it).
int32_t ioThreadRunning(int32_t index);
