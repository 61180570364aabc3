/*
 * Moves messages between a fixed ring and a byte stream. For sending, pushMessage fills entries
 * and packFrames turns them into length-prefixed frames. For receiving, the caller alternates
 * frameBytesWanted and frameBytesArrived until a frame is whole, then handOverFrame puts it into a
 * queue. Nothing here takes a lock, so the caller must keep other threads away from the queue or
 * reader during a call.
 */
#include "net/transport_frames.h"

#include <cstring>

#include "common/byte_packer.h"

void clearQueue(MessageQueue& queue) {
    queue.head = 0;
    queue.count = 0;
}

int32_t pushMessage(MessageQueue& queue, const void* payload, int32_t length, uint8_t kind) {
    if (queue.count >= queueEntries) return 0;
    if (length < 0) length = 0;
    if (length > maxPayload) length = maxPayload;
    // Wraps past the end of the array: with 38 entries, head 36 and count 5, the new message lands
    // in entry 3.
    QueuedMessage& entry = queue.entries[(queue.head + queue.count) % queueEntries];
    entry.kind = kind;
    entry.length = static_cast<uint16_t>(length);
    // A null payload sends zeros rather than whatever an earlier message left.
    if (payload)
        memcpy(entry.payload, payload, static_cast<size_t>(length));
    else
        memset(entry.payload, 0, static_cast<size_t>(length));
    queue.count++;
    return 1;
}

int32_t popMessage(MessageQueue& queue, void* payload, int32_t* length, uint8_t* kind) {
    if (queue.count <= 0) return 0;
    const QueuedMessage& entry = queue.entries[queue.head];
    if (payload) memcpy(payload, entry.payload, entry.length);
    if (length) *length = entry.length;
    if (kind) *kind = entry.kind;
    queue.head = (queue.head + 1) % queueEntries;
    queue.count--;
    return 1;
}

int32_t packFrames(MessageQueue& queue, uint8_t* buffer, int32_t capacity) {
    int32_t offset = 0;
    while (queue.count > 0) {
        const QueuedMessage& entry = queue.entries[queue.head];
        int32_t frame = entry.length + frameHeaderSize;
        // Tested before anything is written, so a message that does not fit stays at the head for
        // a later call.
        if (offset + frame > capacity) break;
        putU16(buffer + offset, entry.length);
        buffer[offset + 2] = entry.kind;
        memcpy(buffer + offset + frameHeaderSize, entry.payload, entry.length);
        offset += frame;
        queue.head = (queue.head + 1) % queueEntries;
        queue.count--;
    }
    return offset;
}

void clearFrameReader(FrameReader& reader) {
    reader.receiveCount = 0;
    reader.receiveState = 0;
}

static int32_t announcedLength(const FrameReader& reader) {
    return getU16(reader.buffer);
}

int32_t frameBytesWanted(const FrameReader& reader) {
    if (reader.receiveState == 2) return 0;
    // The length cannot be read until both its bytes are in, so only those are asked for first;
    // for a 10-byte payload the next answer is then 10 + frameHeaderSize - 2.
    if (reader.receiveCount < 2) return 2 - reader.receiveCount;
    int32_t length = announcedLength(reader);
    if (length > maxPayload) return -1;
    return length + frameHeaderSize - reader.receiveCount;
}

int32_t frameBytesArrived(FrameReader& reader, int32_t n) {
    if (n <= 0 || reader.receiveState == 2) return 0;
    int32_t wanted = frameBytesWanted(reader);
    if (wanted < 0) return -1;
    if (n > wanted) n = wanted;  // callers never read more than wanted
    reader.receiveCount += n;
    reader.receiveState = 1;
    if (reader.receiveCount < 2) return 0;
    int32_t length = announcedLength(reader);
    if (length > maxPayload) return -1;
    if (reader.receiveCount == length + frameHeaderSize) {
        reader.receiveState = 2;
        return 1;
    }
    return 0;
}

int32_t handOverFrame(FrameReader& reader, MessageQueue& queue) {
    if (reader.receiveState != 2) return 0;
    int32_t length = announcedLength(reader);
    if (!pushMessage(queue, reader.buffer + frameHeaderSize, length, reader.buffer[2])) return 0;
    // Reset only after the push succeeded: with a full queue, state 2 stays and frameBytesWanted
    // keeps answering 0, so the waiting frame is not overwritten.
    clearFrameReader(reader);
    return 1;
}
