#pragma once
// The pieces of the transport that touch no socket: the message queue ring,
// packing queued messages into wire frames, and reassembling received frames.
// The input/output threads run them; tests and fuzz targets call them directly.
#include <cstdint>

#include "net/transport.h"

struct QueuedMessage {
    uint8_t kind;
    uint16_t length;
    uint8_t payload[maxPayload];
};

// A ring of 38 entries; the next to take is head, the next free entry is
// (head + count) mod 38. The lock guarding it lives with its owner.
struct MessageQueue {
    QueuedMessage entries[queueEntries];
    int32_t head;
    int32_t count;
};

void clearQueue(MessageQueue& queue);
// Appends a message; 0 when the queue is full. A null payload appends zeros;
// length is cut to 0..maxPayload.
int32_t pushMessage(MessageQueue& queue, const void* payload, int32_t length, uint8_t kind);
// Copies the oldest message out and frees its entry; 0 when empty.
int32_t popMessage(MessageQueue& queue, void* payload, int32_t* length, uint8_t* kind);

// Writes the wire frames of queued messages, oldest first, from the start of
// `buffer` until the next frame would not fit in `capacity` bytes; a frame is
// never split. Packed messages leave the queue. Returns the bytes written.
int32_t packFrames(MessageQueue& queue, uint8_t* buffer, int32_t capacity);

// The frame being read from a stream: receiveState 0 waiting for the length,
// 1 reading, 2 a whole frame waits to be handed to the incoming queue.
struct FrameReader {
    uint8_t buffer[maxFrameSize];
    int32_t receiveCount;
    uint8_t receiveState;
};

void clearFrameReader(FrameReader& reader);
// How many bytes the next read may place at buffer + receiveCount: never more
// than the frame still needs; 0 while a whole frame waits; -1 when the frame
// announces more than maxPayload bytes (the connection has failed).
int32_t frameBytesWanted(const FrameReader& reader);
// Accounts for n bytes read at buffer + receiveCount. Returns 1 when the
// frame is now whole, -1 when it is oversized, else 0.
int32_t frameBytesArrived(FrameReader& reader, int32_t n);
// Moves a whole frame into the queue and starts the next one; 0 when the
// queue is full (the frame keeps waiting) or no frame is whole.
int32_t handOverFrame(FrameReader& reader, MessageQueue& queue);
